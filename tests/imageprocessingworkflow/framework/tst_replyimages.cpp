/*
 * Checks ReplyImages: add keeps a PNG's bytes and returns a token text, and splice swaps each of
 * its own tokens in a byte text for the base64 of those bytes, leaving all other text as it is.
 * Creating a ReplyImages makes it current() for its thread until it is destroyed, and collectors
 * nest, with the outer one current again once the inner is gone.
 */
#include <QtTest>

#include <vector>

#include "imageprocessingworkflow/framework/replyimages.h"

using namespace KT7ImgProcWorkflow;

namespace {

// Deterministic test bytes: each value is first + 97·i modulo 256, so bytes(4) is 0, 97, 194, 35,
// and 300 bytes wrap many times.
std::vector<unsigned char> bytes(int count, int first = 0)
{
    std::vector<unsigned char> png;
    for (int i = 0; i < count; ++i)
        png.push_back(static_cast<unsigned char>((first + i * 97) & 0xFF));
    return png;
}

QByteArray base64(const std::vector<unsigned char>& png)
{
    return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<int>(png.size())).toBase64();
}

} // namespace

class TestReplyImages : public QObject
{
    Q_OBJECT
private slots:
    void standInsBecomeTheirBase64_data();
    void standInsBecomeTheirBase64();
    void imagesInAnyOrderOfTheText();
    void textOfAPeerStaysAsItIs();
    void collectorsNestPerThread();
};

void TestReplyImages::standInsBecomeTheirBase64_data()
{
    QTest::addColumn<int>("size");
    // Every remainder of three, and a size that wraps the byte values.
    for (int size : {1, 2, 3, 4, 5, 300})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestReplyImages::standInsBecomeTheirBase64()
{
    QFETCH(int, size);
    const ReplyImages images;
    // images is current for this thread, so add through current() stores into it.
    const QString standIn = images.current()->add(bytes(size));
    QVERIFY(!standIn.isEmpty());
    // The token sits inside an escaped JSON string, as in a reply envelope, and splice replaces it
    // there too.
    const QByteArray text = R"({"JI":"{\"PngImageBase64\":\")" + standIn.toLatin1() + R"(\"}","Tag":0})";
    QCOMPARE(images.splice(text), R"({"JI":"{\"PngImageBase64\":\")" + base64(bytes(size)) + R"(\"}","Tag":0})");
}

void TestReplyImages::imagesInAnyOrderOfTheText()
{
    ReplyImages images;
    const QString first = images.add(bytes(10, 1));
    const QString second = images.add(bytes(11, 2));
    // No bytes, no stand-in: an empty image is "".
    QCOMPARE(images.add({}), QString());
    // Tokens appear in reverse order of adding, and the empty string between them is left alone.
    const QByteArray text = "[\"" + second.toLatin1() + "\",\"\",\"" + first.toLatin1() + "\"]";
    QCOMPARE(images.splice(text), "[\"" + base64(bytes(11, 2)) + "\",\"\",\"" + base64(bytes(10, 1)) + "\"]");
}

void TestReplyImages::textOfAPeerStaysAsItIs()
{
    QString otherReplys;
    {
        ReplyImages earlier;
        otherReplys = earlier.add(bytes(4));
    }
    ReplyImages images;
    const QString own = images.add(bytes(5));
    // Each collector hands out distinct tokens, so one from a destroyed collector is not replaced.
    QVERIFY(own != otherReplys);
    const QByteArray text = "{\"ID\":\"" + otherReplys.toLatin1() + "\",\"Png\":\"" + own.toLatin1() + "\"}";
    QCOMPARE(images.splice(text), "{\"ID\":\"" + otherReplys.toLatin1() + "\",\"Png\":\"" + base64(bytes(5)) + "\"}");
    QCOMPARE(images.splice("no images here"), QByteArray("no images here"));
}

void TestReplyImages::collectorsNestPerThread()
{
    QCOMPARE(ReplyImages::current(), nullptr);
    {
        ReplyImages outer;
        QCOMPARE(ReplyImages::current(), &outer);
        {
            ReplyImages inner;
            QCOMPARE(ReplyImages::current(), &inner);
            ReplyImages* seenByOtherThread = &inner;
            // The lambda runs on another thread that has no collector of its own, so current()
            // there is null while inner stays current here.
            QThread* thread = QThread::create([&seenByOtherThread] { seenByOtherThread = ReplyImages::current(); });
            thread->start();
            thread->wait();
            delete thread;
            QCOMPARE(seenByOtherThread, nullptr);
        }
        QCOMPARE(ReplyImages::current(), &outer);
    }
    QCOMPARE(ReplyImages::current(), nullptr);
}

QTEST_GUILESS_MAIN(TestReplyImages)
#include "tst_replyimages.moc"
