/*
 * Tests the drawer feature settings command, exchanged as command 17. A set with CommandType 18
 * writes the feature geometry to the calibration file and the detection switch to the image
 * processing settings, and a CheckDrawerCommand built afterwards uses them. Other command types,
 * malformed requests and failed writes must leave every file of the bench as it was. The tests
 * check this against a snapshot of the bench root tree taken before the exchange. settingsRequest
 * builds a complete request around a fixed centre and deviation, and discFrame renders the
 * instrument scene with a chosen disc radius for the check to look at.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QSettings>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_image_processing.h"
#include "imageprocessingworkflow/calibration/checkdrawercommand.h"
#include "tests/imageprocessingworkflow/calibration/drawerframe.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

QJsonObject settingsRequest(int commandType, bool enabled, double radius, double tolerance)
{
    return QJsonObject{{"V", "1.0.0"},
                       {"CommandType", commandType},
                       {"DrawerDetectionEnabled", enabled},
                       {"FeatureCenterX", 2158.5},
                       {"FeatureCenterY", 1760},
                       {"Radius", radius},
                       {"RadiusAbsoluteTolerance", tolerance},
                       {"FeatureReferencePositionMaxAbsoluteDeviation", 12}};
}

// The instrument scene with only the disc radius changed: 70 matches the radius the tests store,
// and 60 lies outside its tolerance of 5.
cv::Mat discFrame(double radius)
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    scene.discRadius = radius;
    return drawerFrame(scene);
}

} // namespace

class TestSetGetDrawerFeatureSettingsCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storesTheSettingsForTheNextCheck();
    void otherCommandTypesWriteNothing_data();
    void otherCommandTypesWriteNothing();
    void refusesRequests_data();
    void refusesRequests();
    void failedWriteFailsTheCommand();
    void refusesWhatTheFrameCannotHold_data();
    void refusesWhatTheFrameCannotHold();

private:
    std::unique_ptr<CameraBench> m_bench;
};

void TestSetGetDrawerFeatureSettingsCommand::init()
{
    m_bench = std::make_unique<CameraBench>();
    QVERIFY(m_bench->isValid());
}

void TestSetGetDrawerFeatureSettingsCommand::cleanup()
{
    m_bench.reset();
}

void TestSetGetDrawerFeatureSettingsCommand::storesTheSettingsForTheNextCheck()
{
    const CommandAnswer answer = exchange(17, settingsRequest(18, true, 70, 5));
    // The reply carries tag 17 and holds just V and Success.
    QCOMPARE(answer.tag, 17);
    QCOMPARE(answer.reply, (QJsonObject{{"V", 1}, {"Success", true}}));

    QSettings calibrationFile(m_bench->calibration().filePath(), QSettings::IniFormat);
    QCOMPARE(calibrationFile.value("Drawer/FeatureCenterX").toDouble(), 2158.5);
    QCOMPARE(calibrationFile.value("Drawer/FeatureCenterY").toDouble(), 1760.0);
    // Radius and its tolerance are stored under the FeatureWidth keys.
    QCOMPARE(calibrationFile.value("Drawer/FeatureWidth").toDouble(), 70.0);
    QCOMPARE(calibrationFile.value("Drawer/FeatureWidthAbsoluteTolerance").toDouble(), 5.0);
    QCOMPARE(calibrationFile.value("Drawer/FeatureReferencePositionMaxAbsoluteDeviation").toDouble(), 12.0);
    const SettingsImageProcessing* imageProcessing = SettingsController::instance()->imageProcessingSettings();
    // The switch goes to the image processing file, not the calibration file, and the settings
    // object in memory follows it.
    QSettings systemFile(imageProcessing->filePath(), QSettings::IniFormat);
    QCOMPARE(systemFile.value("Drawer/DrawerDetectionEnabled").toBool(), true);
    QVERIFY(imageProcessing->drawerDetectionEnabled());

    // A check built after the set sees the new values. The centre 2158.5 becomes 2158, and the
    // window spans 140 on either side: 2018 to 2298 in x, starting at 1620 in y.
    CheckDrawerCommand check;
    QCOMPARE(check.xPosDrawerFeatureStart(), 2158 - 140);
    QCOMPARE(check.xPosDrawerFeatureEnd(), 2158 + 140);
    QCOMPARE(check.yPosDrawerFeatureStart(), 1760 - 140);
    // A disc of radius 70 lies within 70 ± 5 and counts as a drawer; 60 does not.
    QVERIFY(check.drawerIsInserted(discFrame(70)));
    QVERIFY(!check.drawerIsInserted(discFrame(60)));

    // With detection switched off, a new check reports a drawer even for an empty frame.
    QCOMPARE(exchange(17, settingsRequest(18, false, 70, 5)).tag, 17);
    CheckDrawerCommand off;
    QVERIFY(off.drawerIsInserted(cv::Mat()));
}

void TestSetGetDrawerFeatureSettingsCommand::otherCommandTypesWriteNothing_data()
{
    QTest::addColumn<QJsonValue>("commandType");
    QTest::addColumn<QString>("named");
    QTest::newRow("get") << QJsonValue(19) << "CommandType 19";
    // A string type converts to 0, and the error message names that number.
    QTest::newRow("not a number") << QJsonValue("set") << "CommandType 0";
}

void TestSetGetDrawerFeatureSettingsCommand::otherCommandTypesWriteNothing()
{
    QFETCH(QJsonValue, commandType);
    QFETCH(QString, named);
    // Snapshot of every file under the bench root; equality afterwards shows that no file was
    // written or created.
    const QMap<QString, QByteArray> before = m_bench->root().tree();
    QJsonObject request = settingsRequest(18, true, 70, 5);
    request.insert("CommandType", commandType);
    const CommandAnswer answer = exchange(17, request);
    QCOMPARE(answer.errorCode(), 51);
    QVERIFY(answer.reply.value("ErrorMessage").toString().contains(named));
    QCOMPARE(m_bench->root().tree(), before);
}

void TestSetGetDrawerFeatureSettingsCommand::refusesRequests_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QJsonValue>("replacement");
    QTest::newRow("wrong version") << "V" << QJsonValue("1.0.1");
    QTest::newRow("command type missing") << "CommandType" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("switch missing") << "DrawerDetectionEnabled" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("tolerance missing") << "RadiusAbsoluteTolerance" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("radius not a number") << "Radius" << QJsonValue("wide");
}

void TestSetGetDrawerFeatureSettingsCommand::refusesRequests()
{
    QFETCH(QString, removed);
    QFETCH(QJsonValue, replacement);
    const QMap<QString, QByteArray> before = m_bench->root().tree();
    QJsonObject request = settingsRequest(18, true, 70, 5);
    // The key is removed first; rows with a replacement put a bad value back under the same key,
    // and rows without one leave it missing.
    request.remove(removed);
    if (!replacement.isUndefined())
        request.insert(removed, replacement);
    QVERIFY(exchange(17, request).refused());
    QCOMPARE(m_bench->root().tree(), before);
}

QTEST_GUILESS_MAIN(TestSetGetDrawerFeatureSettingsCommand)
void TestSetGetDrawerFeatureSettingsCommand::failedWriteFailsTheCommand()
{
    CommandAnswer answer;
    {
        KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        answer = exchange(17, settingsRequest(18, true, 70, 5));
    }
    // With writes refused, the command answers error 57 with Success false.
    QCOMPARE(answer.errorCode(), 57);
    QVERIFY(!answer.reply.value("Success").toBool());
}

void TestSetGetDrawerFeatureSettingsCommand::refusesWhatTheFrameCannotHold_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");
    // The right edge itself, 2592, is still accepted as a centre.
    QTest::newRow("centre on the right edge") << "FeatureCenterX" << 2592.0 << true;
    QTest::newRow("centre far right") << "FeatureCenterX" << 1e30 << false;
    // -1 in x and 1944.5 in y lie outside the frame and are refused.
    QTest::newRow("centre left of the frame") << "FeatureCenterX" << -1.0 << false;
    QTest::newRow("centre below the frame") << "FeatureCenterY" << 1944.5 << false;
    QTest::newRow("radius past the frame") << "Radius" << 3e9 << false;
    // A negative tolerance is refused even though it fits every numeric type.
    QTest::newRow("negative tolerance") << "RadiusAbsoluteTolerance" << -5.0 << false;
    // 1e300 lies beyond the largest float, about 3.4e38.
    QTest::newRow("deviation past a float") << "FeatureReferencePositionMaxAbsoluteDeviation" << 1e300 << false;
}

// Stored, such values made every later drawer check convert them to int
// out of range; refused, the check goes on with the settings before.
void TestSetGetDrawerFeatureSettingsCommand::refusesWhatTheFrameCannotHold()
{
    QFETCH(QString, key);
    QFETCH(double, value);
    QFETCH(bool, accepted);
    // A valid set goes first, so the settings in force are known before the rejected request is
    // tried.
    QCOMPARE(exchange(17, settingsRequest(18, true, 70, 5)).tag, 17);
    const QMap<QString, QByteArray> before = m_bench->root().tree();
    QJsonObject request = settingsRequest(18, true, 70, 5);
    request.insert(key, value);
    // A refused request shows as refused(); an accepted one does not.
    QCOMPARE(exchange(17, request).refused(), !accepted);
    if (accepted)
        return;
    QCOMPARE(m_bench->root().tree(), before);
    CheckDrawerCommand check;
    QVERIFY(check.drawerIsInserted(discFrame(70)));
}

#include "tst_setgetdrawerfeaturesettingscommand.moc"
