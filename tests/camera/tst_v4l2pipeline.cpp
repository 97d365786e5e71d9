/*
 * Exercises the media-controller side of V4l2Dev against a fake video device. devInitCtls resets
 * every link, enables the chain from the sensor entity to the capture entity, and opens the
 * capture and sensor nodes. devSetFormatIpuCSI crops and formats pads along that chain, and
 * MediaText parses link text and pad-format text. Each test gets a fresh V4l2Fixture from init,
 * holding the device under test (dev), the fake kernel side (fake) and the text the device wrote
 * (out, err). Failures are injected by call name and occurrence, and the fake's recorded call log
 * and graph state are compared with what is expected.
 */
#include <memory>

#include <QtTest>

#include <linux/media-bus-format.h>
#include <linux/media.h>

#include "camera/mediatext.h"
#include "camera/v4l2dev.h"
#include "tests/support/videodevice/fakevideodevice.h"
#include "tests/support/videodevice/v4l2fixture.h"

using Camera::MediaText;
using Camera::V4l2Dev;
using KT7Test::FakeVideoDevice;
using KT7Test::V4l2Fixture;

namespace {

// Entity names as QStrings for the fake's link and pad queries, while the device calls take the
// raw char strings.
const QString sensor = QString::fromLatin1(FakeVideoDevice::sensorEntity);
const QString mux = QString::fromLatin1(FakeVideoDevice::muxEntity);
const QString csi = QString::fromLatin1(FakeVideoDevice::csiEntity);
const QString capture = QString::fromLatin1(FakeVideoDevice::captureEntity);
// The three links of the chain, each as 'source':pad->'sink':pad[flags] with flag 1 enabling it;
// devInitCtls prints this after "mctl_links: ", and linkTexts parses it back into three entries.
const char linkText[] = "'mt9p031 2-0048':0->'ipu1_csi0_mux':4[1], 'ipu1_csi0_mux':5->'ipu1_csi0':0[1], "
                        "'ipu1_csi0':2->'ipu1_csi0 capture':0[1]";

// Drops every line that begins with name, so a log comparison can keep only the calls it checks,
// such as open, close, selection and set-format.
QStringList without(const QStringList& lines, const QString& name)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.startsWith(name))
            kept.append(line);
    }
    return kept;
}

} // namespace

// Each _data slot supplies the rows that its same-named test reads back with QFETCH.
class TestV4l2Pipeline : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initCtlsLinksAndOpensNodes();
    void initCtlsMissingEntityLeavesLinks_data();
    void initCtlsMissingEntityLeavesLinks();
    void initCtlsRefusedLinkText();
    void initCtlsFailures_data();
    void initCtlsFailures();
    void initCtlsSensorNodeFailureClosesCaptureNode();

    void formatsThroughPipeline();
    void formatsFollowDriverAdjustment();
    void formatsRefused_data();
    void formatsRefused();

    void linkTexts_data();
    void linkTexts();
    void padFormatTexts_data();
    void padFormatTexts();

private:
    // Recreated in init and reset in cleanup, so no open descriptor or changed link carries from
    // one test to the next.
    std::unique_ptr<V4l2Fixture> f;
};

void TestV4l2Pipeline::init()
{
    f = std::make_unique<V4l2Fixture>();
    // A fixture that fails to set up fails the test before its body runs.
    QVERIFY(f->isValid());
}

void TestV4l2Pipeline::cleanup()
{
    f.reset();
}

void TestV4l2Pipeline::initCtlsLinksAndOpensNodes()
{
    // Zero means success; the failure paths return V4l2Dev enum values instead.
    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), 0);

    // Every link of the graph is disabled first, then the three links are set in order.
    QCOMPARE(f->fake.lines(QStringLiteral("MEDIA_IOC_SETUP_LINK")),
             QStringList({
                 QStringLiteral("MEDIA_IOC_SETUP_LINK 'mt9p031 2-0048':0->'ipu1_csi0_mux':4[0]"),
                 QStringLiteral("MEDIA_IOC_SETUP_LINK 'ipu1_csi0_mux':5->'ipu1_csi0':0[0]"),
                 QStringLiteral("MEDIA_IOC_SETUP_LINK 'ipu1_csi0':2->'ipu1_csi0 capture':0[0]"),
                 QStringLiteral("MEDIA_IOC_SETUP_LINK 'mt9p031 2-0048':0->'ipu1_csi0_mux':4[1]"),
                 QStringLiteral("MEDIA_IOC_SETUP_LINK 'ipu1_csi0_mux':5->'ipu1_csi0':0[1]"),
                 QStringLiteral("MEDIA_IOC_SETUP_LINK 'ipu1_csi0':2->'ipu1_csi0 capture':0[1]"),
             }));
    // The media device is released after the capture node and the sensor node are open.
    QStringList opens;
    // Only open and close calls are kept, to check the order in which the nodes are taken and the
    // media device is let go.
    for (const FakeVideoDevice::Call& call : f->fake.calls()) {
        if (call.name == QLatin1String("open") || call.name == QLatin1String("close"))
            opens.append(call.name + QLatin1Char(' ') + call.node);
    }
    QCOMPARE(opens, QStringList({QStringLiteral("open media0"), QStringLiteral("open video0"),
                                 QStringLiteral("open v4l-subdev0"), QStringLiteral("close media0")}));
    // Beyond the call log, the fake's graph itself must show the links enabled.
    QCOMPARE(f->fake.linkFlags(mux, 5, csi, 0), uint32_t(MEDIA_LNK_FL_ENABLED));
    QCOMPARE(f->fake.linkFlags(csi, 2, capture, 0), uint32_t(MEDIA_LNK_FL_ENABLED));
    QCOMPARE(f->out(), QStringLiteral("mctl_links: ") + QLatin1String(linkText));
    // Two descriptors remain, the capture node and the sensor node; the media device is no longer
    // counted.
    QCOMPARE(f->fake.openDescriptors(), 2);

    // The nodes are taken: a second set-up cannot open them again.
    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), int(V4l2Dev::NodesFailed));
    QVERIFY(f->err().contains(QLatin1String("video device is currently in use\n")));
}

void TestV4l2Pipeline::initCtlsMissingEntityLeavesLinks_data()
{
    // Each row gives the entity passed to devInitCtls and a new name for the capture entity, so
    // that one end of the chain is absent from the graph.
    QTest::addColumn<QByteArray>("entity");
    QTest::addColumn<QString>("captureName");

    QTest::newRow("sensor not in the graph") << QByteArray("mt9p031 3-0048") << capture;
    QTest::newRow("no capture entity") << QByteArray(FakeVideoDevice::sensorEntity)
                                       << QStringLiteral("ipu1_csi1 capture");
}

void TestV4l2Pipeline::initCtlsMissingEntityLeavesLinks()
{
    QFETCH(QByteArray, entity);
    QFETCH(QString, captureName);
    // In the first row capture is renamed to its own name, so only the unknown sensor makes the
    // lookup fail.
    f->fake.renameEntity(capture, captureName);

    QCOMPARE(f->dev.devInitCtls(entity.constData()), int(V4l2Dev::EntityMissing));

    // EntityMissing comes before any link is touched: there is no SETUP_LINK call, the sensor link
    // keeps its enabled flag, nothing is printed and the media device is closed again.
    QVERIFY(!f->fake.names().contains(QStringLiteral("MEDIA_IOC_SETUP_LINK")));
    QCOMPARE(f->fake.linkFlags(sensor, 0, mux, 4), uint32_t(MEDIA_LNK_FL_ENABLED));
    QVERIFY(f->out().isEmpty());
    QCOMPARE(f->fake.openDescriptors(), 0);
}

void TestV4l2Pipeline::initCtlsRefusedLinkText()
{
    // With the mux-to-CSI link gone from the graph, the link text still names it, but setting it
    // up fails with LinksRefused.
    f->fake.removeLink(mux, 5, csi, 0);

    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), int(V4l2Dev::LinksRefused));

    QCOMPARE(f->out(), QStringLiteral("mctl_links: ") + QLatin1String(linkText));
    // No capability query takes place, so the nodes are opened only after all links are set.
    QVERIFY(!f->fake.names().contains(QStringLiteral("VIDIOC_QUERYCAP")));
    QCOMPARE(f->fake.openDescriptors(), 0);
}

void TestV4l2Pipeline::initCtlsFailures_data()
{
    // occurrence counts the calls of that name from the start of devInitCtls, so a failure can be
    // aimed past the calls that succeed.
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("linksPrinted");

    // The first open is the media device and the second is the capture node. SETUP_LINK calls 1 to
    // 3 disable the links and calls 4 to 6 enable them, so occurrence 2 fails during the reset and
    // occurrence 5 fails during set-up, after the text has been printed.
    QTest::newRow("media device") << "open" << 1 << int(V4l2Dev::MediaMissing) << false;
    QTest::newRow("enumeration") << "MEDIA_IOC_ENUM_ENTITIES" << 2 << int(V4l2Dev::EnumerateFailed) << false;
    QTest::newRow("links of an entity") << "MEDIA_IOC_ENUM_LINKS" << 3 << int(V4l2Dev::EnumerateFailed) << false;
    QTest::newRow("reset") << "MEDIA_IOC_SETUP_LINK" << 2 << int(V4l2Dev::ResetLinksFailed) << false;
    QTest::newRow("set-up") << "MEDIA_IOC_SETUP_LINK" << 5 << int(V4l2Dev::LinksRefused) << true;
    QTest::newRow("capture node") << "open" << 2 << int(V4l2Dev::NodesFailed) << true;
}

void TestV4l2Pipeline::initCtlsFailures()
{
    QFETCH(QString, call);
    QFETCH(int, occurrence);
    QFETCH(int, expected);
    QFETCH(bool, linksPrinted);
    // EIO is only the injected errno; the return value checked is the V4l2Dev code.
    f->fake.failAt(call, occurrence, EIO);

    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), expected);

    // The link text is printed only once set-up begins, so only for the set-up and capture-node
    // rows.
    QCOMPARE(f->out().startsWith(QLatin1String("mctl_links: ")), linksPrinted);
    // Whatever failed, the media device and any node opened are released.
    QCOMPARE(f->fake.openDescriptors(), 0);
}

void TestV4l2Pipeline::initCtlsSensorNodeFailureClosesCaptureNode()
{
    // The third open is the sensor node, which comes after the media device and the capture node.
    f->fake.failAt(QStringLiteral("open"), 3, EACCES);

    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), int(V4l2Dev::NodesFailed));
    // A value of -1 shows that the capture node was closed and its descriptor cleared, and not
    // just left open.
    QCOMPARE(f->dev.videoDescriptor(), -1);
    QCOMPARE(f->fake.openDescriptors(), 0);

    // Nothing stays half open, so the next attempt succeeds.
    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), 0);
}

void TestV4l2Pipeline::formatsThroughPipeline()
{
    // Set-up leaves two nodes open; clearing the log limits the check to the format pass.
    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), 0);
    f->fake.clearCalls();

    // Requests a crop at offset (16,54) of size 2592x1944 in format Y8 on the sensor; the pass
    // then follows the enabled links to the CSI's source pad.
    QCOMPARE(f->dev.devSetFormatIpuCSI(FakeVideoDevice::sensorEntity, 16, 54, 2592, 1944, "Y8"), 0);

    const QStringList padCalls = without(without(f->fake.lines(), QStringLiteral("MEDIA_IOC_ENUM")),
                                         QStringLiteral("VIDIOC_SUBDEV_G_FMT"));
    // The sensor pad is cropped before it is formatted; a source pad's format
    // reaches the sink pad its enabled link leads to.
    QCOMPARE(padCalls, QStringList({
                           QStringLiteral("open /dev/media0"),
                           QStringLiteral("open /dev/v4l-subdev0"),
                           QStringLiteral("VIDIOC_SUBDEV_S_SELECTION pad 0 crop (16,54)/2592x1944"),
                           QStringLiteral("VIDIOC_SUBDEV_S_FMT pad 0 2592x1944 0x2001"),
                           QStringLiteral("open /dev/v4l-subdev1"),
                           QStringLiteral("VIDIOC_SUBDEV_S_FMT pad 4 2592x1944 0x2001"),
                           QStringLiteral("VIDIOC_SUBDEV_S_FMT pad 5 2592x1944 0x2001"),
                           QStringLiteral("open /dev/v4l-subdev2"),
                           QStringLiteral("VIDIOC_SUBDEV_S_FMT pad 0 2592x1944 0x2001"),
                           QStringLiteral("VIDIOC_SUBDEV_S_FMT pad 2 2592x1944 0x2001"),
                           QStringLiteral("close /dev/v4l-subdev0"),
                           QStringLiteral("close /dev/v4l-subdev1"),
                           QStringLiteral("close /dev/v4l-subdev2"),
                           QStringLiteral("close /dev/media0"),
                       }));
    // The CSI source pad at the end of the chain holds the requested code and width, so the format
    // reached the whole chain.
    const v4l2_mbus_framefmt format = f->fake.padFormat(csi, 2);
    QCOMPARE(format.code, uint32_t(MEDIA_BUS_FMT_Y8_1X8));
    QCOMPARE(format.width, 2592u);
    QCOMPARE(f->fake.padCrop(sensor, 0).top, 54);
    // Each subdevice and media open of this pass was closed; the two descriptors left are those
    // from devInitCtls.
    QCOMPARE(f->fake.openDescriptors(), 2);
}

void TestV4l2Pipeline::formatsFollowDriverAdjustment()
{
    QCOMPARE(f->dev.devInitCtls(FakeVideoDevice::sensorEntity), 0);
    // The sensor rounds its output width down to a multiple of 32.
    f->fake.setFormatAdjust([](const QString& entity, unsigned, v4l2_mbus_framefmt* format) {
        if (entity == QLatin1String(FakeVideoDevice::sensorEntity))
            format->width &= ~31u;
    });

    // The requested 1000 rounds down to 992 on the sensor pad.
    QCOMPARE(f->dev.devSetFormatIpuCSI(FakeVideoDevice::sensorEntity, 0, 0, 1000, 800, "SGRBG10"), 0);

    // What the sensor delivers is what the mux receives.
    QCOMPARE(f->fake.padFormat(mux, 4).width, 992u);
    QCOMPARE(f->fake.padFormat(mux, 4).code, uint32_t(MEDIA_BUS_FMT_SGRBG10_1X10));
    // The mux source pad is set to the requested 1000, so the adjusted width crosses the link but
    // does not pass through the mux.
    QCOMPARE(f->fake.padFormat(mux, 5).width, 1000u);
}

void TestV4l2Pipeline::formatsRefused_data()
{
    QTest::addColumn<QByteArray>("entity");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<unsigned>("width");
    QTest::addColumn<unsigned>("height");
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<int>("expected");

    // Rows without a failingCall fail on their input: a zero width or height gives EINVAL, and an
    // unknown format name or entity gives SizeChanged. The other rows inject EINVAL at the first
    // call of the named kind.
    const QByteArray camera(FakeVideoDevice::sensorEntity);
    QTest::newRow("zero width") << camera << QByteArray("Y8") << 0u << 1944u << QString() << EINVAL;
    QTest::newRow("zero height") << camera << QByteArray("Y8") << 2592u << 0u << QString() << EINVAL;
    QTest::newRow("unknown format name") << camera << QByteArray("Y16") << 2592u << 1944u << QString()
                                         << int(V4l2Dev::SizeChanged);
    QTest::newRow("unknown entity") << QByteArray("mt9p031 2-0049") << QByteArray("Y8") << 2592u << 1944u
                                    << QString() << int(V4l2Dev::SizeChanged);
    QTest::newRow("media device") << camera << QByteArray("Y8") << 2592u << 1944u << "open"
                                  << int(V4l2Dev::FormatMediaMissing);
    QTest::newRow("enumeration") << camera << QByteArray("Y8") << 2592u << 1944u << "MEDIA_IOC_ENUM_LINKS"
                                 << int(V4l2Dev::EnumerateFailed);
    QTest::newRow("format refused") << camera << QByteArray("Y8") << 2592u << 1944u << "VIDIOC_SUBDEV_S_FMT"
                                    << int(V4l2Dev::SizeChanged);
    QTest::newRow("crop refused") << camera << QByteArray("Y8") << 2592u << 1944u << "VIDIOC_SUBDEV_S_SELECTION"
                                  << int(V4l2Dev::SizeChanged);
}

void TestV4l2Pipeline::formatsRefused()
{
    QFETCH(QByteArray, entity);
    QFETCH(QByteArray, format);
    QFETCH(unsigned, width);
    QFETCH(unsigned, height);
    QFETCH(QString, failingCall);
    QFETCH(int, expected);
    if (!failingCall.isEmpty())
        f->fake.failAt(failingCall, 1, EINVAL);

    QCOMPARE(f->dev.devSetFormatIpuCSI(entity.constData(), 16, 54, width, height, format.constData()), expected);
    // Every way out, including the input checks, leaves no descriptor open.
    QCOMPARE(f->fake.openDescriptors(), 0);
}

void TestV4l2Pipeline::linkTexts_data()
{
    // links is the expected number of entries, or -1 where parseLinks must refuse the text.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("links");

    QTest::newRow("the pipeline") << QByteArray(linkText) << 3;
    // A quoted name may contain a space, and the [0] flag still parses.
    QTest::newRow("one link, disabled") << QByteArray("'a b':1->'c':0[0]") << 1;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("unquoted name") << QByteArray("a:0->'b':1[1]") << -1;
    QTest::newRow("no flags") << QByteArray("'a':0->'b':1") << -1;
    QTest::newRow("no pad") << QByteArray("'a'->'b':1[1]") << -1;
    QTest::newRow("trailing comma") << QByteArray("'a':0->'b':1[1],") << -1;
    QTest::newRow("trailing text") << QByteArray("'a':0->'b':1[1] x") << -1;
    // A pad number too large for its field is refused.
    QTest::newRow("pad out of range") << QByteArray("'a':99999999999->'b':1[1]") << -1;
}

void TestV4l2Pipeline::linkTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, links);

    QVector<Camera::LinkText> parsed;
    // On refusal parsed stays empty, hence the comparison with qMax(links, 0).
    QCOMPARE(MediaText::parseLinks(text, &parsed), links >= 0);
    QCOMPARE(parsed.size(), qMax(links, 0));
    // Only the full pipeline row also checks names, pads and flags; flags 1 is the [1] of the
    // middle link.
    if (links == 3) {
        QCOMPARE(parsed.at(0).source, QByteArray(FakeVideoDevice::sensorEntity));
        QCOMPARE(parsed.at(2).sink, QByteArray(FakeVideoDevice::captureEntity));
        QCOMPARE(parsed.at(1).sourcePad, 5u);
        QCOMPARE(parsed.at(1).sinkPad, 0u);
        QCOMPARE(parsed.at(1).flags, 1u);
    }
}

void TestV4l2Pipeline::padFormatTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    // crop tells whether the single parsed entry must carry a crop rectangle.
    QTest::addColumn<bool>("crop");

    // The form is 'entity':pad [fmt:NAME/WxH], with an optional crop (left,top)/WxH.
    QTest::newRow("with crop") << QByteArray("'mt9p031 2-0048':0 [fmt:Y8/2592x1944 (16,54)/2592x1944]") << true
                               << true;
    QTest::newRow("format only") << QByteArray("'ipu1_csi0_mux':5 [fmt:SGRBG12/640x480]") << true << false;
    QTest::newRow("no fmt key") << QByteArray("'ipu1_csi0':2 [Y8/640x480]") << false << false;
    QTest::newRow("no size") << QByteArray("'ipu1_csi0':2 [fmt:Y8]") << false << false;
    // A crop needs both its offset and its size, and a negative offset is refused.
    QTest::newRow("half a crop") << QByteArray("'ipu1_csi0':2 [fmt:Y8/640x480 (1,2)]") << false << false;
    QTest::newRow("negative crop") << QByteArray("'ipu1_csi0':2 [fmt:Y8/640x480 (-1,2)/8x8]") << false << false;
    QTest::newRow("unclosed") << QByteArray("'ipu1_csi0':2 [fmt:Y8/640x480") << false << false;
}

void TestV4l2Pipeline::padFormatTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(bool, crop);

    QVector<Camera::PadFormatText> parsed;
    QCOMPARE(MediaText::parsePadFormats(text, &parsed), valid);
    // The entries of refused text are not examined.
    if (!valid)
        return;
    QCOMPARE(parsed.size(), 1);
    QCOMPARE(parsed.at(0).hasCrop, crop);
    // Only the crop row checks field values: format name, offsets and crop height.
    if (crop) {
        QCOMPARE(parsed.at(0).entity, QByteArray(FakeVideoDevice::sensorEntity));
        QCOMPARE(parsed.at(0).formatName, QByteArray("Y8"));
        QCOMPARE(parsed.at(0).cropLeft, 16u);
        QCOMPARE(parsed.at(0).cropTop, 54u);
        QCOMPARE(parsed.at(0).cropHeight, 1944u);
    }
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestV4l2Pipeline)
#include "tst_v4l2pipeline.moc"
