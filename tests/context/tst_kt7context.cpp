#include <memory>

#include <QtTest>

#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "context/kt7context.h"
#include "network/commandhandlerfactory.h"
#include "tests/support/contextbench/contextbench.h"

using namespace KT7Test;

// The application context as main builds it, over the whole back end.
class TestKT7Context : public QObject
{
    Q_OBJECT
private slots:
    void constructed();
    void initOnThisMachine();
};

void TestKT7Context::constructed()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = bench.create();
    QCOMPARE(context->metaObject()->className(), "KT7Context");
    QCOMPARE(context->lastError()->moduleId(), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(context->lastError()->number(), 1);
    QCOMPARE(context->lastError()->text(), QStringLiteral("Creation"));
    QVERIFY(!context->error());
    QVERIFY(context->doShutdownSystem());
    QCOMPARE(context->services(), context->businessLogic()->services());
    QCOMPARE(context->studioServer().serverPort(), quint16(0));
    QVERIFY(!KT7Connectivity::CommandHandlerFactory::instance().jsonCommandHandlerFactory());
}

void TestKT7Context::initOnThisMachine()
{
    ContextBench bench;
    QVERIFY(bench.isValid());
    std::unique_ptr<KT7Context> context = bench.create();
    QVERIFY(!bench.init(*context));
    const KT7ErrorInfo services = *context->services()->lastError();
    QCOMPARE(context->lastError()->moduleId(), services.moduleId());
    QCOMPARE(context->lastError()->number(), services.number());
    QCOMPARE(context->lastError()->text(), services.text());
    QVERIFY(context->error());

    auto* camera = dynamic_cast<KT7ImgProcWorkflow::DummyCameraInterface*>(
        KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface());
    QVERIFY(camera);
    QCOMPARE(camera->dummyImageFolder(), bench.replayFolder());
    const KT7Connectivity::CommandHandlerFactory& factories = KT7Connectivity::CommandHandlerFactory::instance();
    QVERIFY(factories.jsonCommandHandlerFactory());
    QVERIFY(factories.scpiHandlerFactory());
    QVERIFY(context->studioServer().serverPort() != 0);

    context.reset();
    QVERIFY(!factories.jsonCommandHandlerFactory());
    QVERIFY(!factories.scpiHandlerFactory());
    QVERIFY(!KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface());
}

QTEST_MAIN(TestKT7Context)
#include "tst_kt7context.moc"
