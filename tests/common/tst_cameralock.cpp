#include <mutex>

#include <QtTest>

#include "common/cameralock.h"
#include "tests/support/cameraholder.h"

using Kt7Util::CameraLock;
using KT7Test::CameraHolder;

Q_DECLARE_METATYPE(CameraHolder::As)

// The camera lock as a command of the main thread meets it: the try that
// never waits.
class TestCameraLock : public QObject
{
    Q_OBJECT

private slots:
    void refusedTryKeepsItsHolder_data();
    void refusedTryKeepsItsHolder();
};

void TestCameraLock::refusedTryKeepsItsHolder_data()
{
    QTest::addColumn<CameraHolder::As>("holder");
    QTest::addColumn<bool>("handedOver");
    QTest::addColumn<CameraHolder::As>("next");

    const CameraHolder::As studio = CameraHolder::As::StudioMessage;
    const CameraHolder::As step = CameraHolder::As::Instrument;
    QTest::newRow("studio message holds") << studio << false << step;
    QTest::newRow("measurement step holds") << step << false << studio;
    QTest::newRow("studio message hands over to a measurement step") << studio << true << step;
    QTest::newRow("measurement step hands over to a studio message") << step << true << studio;
}

// The holder that refused is named, also when it hands the camera over
// right after the try: a waiting step or message takes it at once.
void TestCameraLock::refusedTryKeepsItsHolder()
{
    QFETCH(CameraHolder::As, holder);
    QFETCH(bool, handedOver);
    QFETCH(CameraHolder::As, next);

    CameraHolder first(holder);
    QVERIFY(first.hold());
    const CameraLock refused(std::try_to_lock);
    QVERIFY(!refused.ownsLock());
    CameraHolder second(next);
    if (handedOver) {
        first.release();
        QVERIFY(second.hold());
    }
    QCOMPARE(refused.refusedByStudio(), holder == CameraHolder::As::StudioMessage);
}

QTEST_GUILESS_MAIN(TestCameraLock)
#include "tst_cameralock.moc"
