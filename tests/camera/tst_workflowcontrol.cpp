#include <QtTest>

#include <atomic>
#include <thread>

#include "camera/workflowcontrol.h"

using KT7ImgProcWorkflow::WorkflowControl;

class TestWorkflowControl : public QObject
{
    Q_OBJECT
private slots:
    void cancelAndReset();
    void cancelFromAnotherThreadIsSeenAtTheNextPoll();
};

void TestWorkflowControl::cancelAndReset()
{
    WorkflowControl control;
    QVERIFY(control.continueWithTask());
    control.cancelTask();
    QVERIFY(!control.continueWithTask());
    QVERIFY(!control.continueWithTask());
    control.reset();
    QVERIFY(control.continueWithTask());
}

void TestWorkflowControl::cancelFromAnotherThreadIsSeenAtTheNextPoll()
{
    // The poller runs like a search loop; the canceller flags once the poller
    // is running and records that its cancel has returned. Every poll that
    // starts after that must see the cancel.
    for (int round = 0; round < 200; ++round) {
        WorkflowControl control;
        std::atomic<bool> polling{false};
        std::atomic<bool> cancelled{false};
        bool continuedAfterCancel = false;
        std::thread poller([&] {
            polling = true;
            for (;;) {
                const bool cancelDone = cancelled.load();
                const bool goOn = control.continueWithTask();
                if (cancelDone && goOn)
                    continuedAfterCancel = true;
                if (!goOn)
                    break;
            }
        });
        while (!polling)
            std::this_thread::yield();
        control.cancelTask();
        cancelled = true;
        poller.join();
        QVERIFY2(!continuedAfterCancel, qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

QTEST_GUILESS_MAIN(TestWorkflowControl)
#include "tst_workflowcontrol.moc"
