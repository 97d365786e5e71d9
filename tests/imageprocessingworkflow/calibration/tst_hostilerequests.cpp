#include <memory>

#include <QtTest>

#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/hostilerequests.h"

// Every request a peer can send that must be refused: refused, and nothing
// below the instrument's file system touched, on a working instrument.
class TestHostileRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWithoutATrace_data();
    void refusedWithoutATrace();

private:
    std::unique_ptr<KT7Test::InstrumentBench> m_bench;
};

void TestHostileRequests::initTestCase()
{
    m_bench = std::make_unique<KT7Test::InstrumentBench>();
    QVERIFY(m_bench->isValid());
}

void TestHostileRequests::cleanupTestCase()
{
    KT7Test::studioPipeline().clear();
    m_bench.reset();
}

void TestHostileRequests::refusedWithoutATrace_data()
{
    QTest::addColumn<int>("index");
    const QVector<KT7Test::HostileRequest> requests = KT7Test::hostileRequests();
    for (int i = 0; i < requests.size(); ++i)
        QTest::addRow("tag %d, %s", int(requests[i].tag), qPrintable(requests[i].name)) << i;
}

void TestHostileRequests::refusedWithoutATrace()
{
    QFETCH(int, index);
    const QString problem = KT7Test::refusalProblem(KT7Test::hostileRequests().at(index), m_bench->root());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_GUILESS_MAIN(TestHostileRequests)
#include "tst_hostilerequests.moc"
