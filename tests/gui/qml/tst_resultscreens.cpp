#include <QtTest>

#include <memory>

#include <QQuickItem>
#include <QQuickWindow>

#include "common/servicecollectionbase.h"
#include "context/kt7context.h"
#include "datahandling/database/databaseresult.h"
#include "tests/support/chartpaths.h"
#include "tests/support/contextbench/contextbench.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/shellscene/shellscene.h"

using KT7Test::ShellScene;
using KT7Test::pathTo;

// The review and data transfer screens in the shell over the whole back end.
class TestResultScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void reviewStates_data();
    void reviewStates();
    void selectionByLongPress();
    void searchOnTheKeyboard();
    void transferWaitsForAStick();

private:
    QString text(const QString& objectName) const
    {
        QQuickItem* item = m_scene->find(objectName);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    std::unique_ptr<KT7Test::ContextBench> m_bench;
    std::unique_ptr<KT7Context> m_context;
    std::unique_ptr<ShellScene> m_scene;
};

void TestResultScreens::initTestCase()
{
    qputenv("KT7_PLATFORM", "desktop");
    m_bench.reset(new KT7Test::ContextBench);
    QVERIFY(m_bench->isValid());
    m_context = m_bench->create();
    QVERIFY(m_bench->init(*m_context));
    for (int runNo = 1; runNo <= 3; ++runNo)
        QVERIFY(m_context->services()->databaseResult()->resultToDb(KT7Test::fixtureRun(runNo)));
}

void TestResultScreens::cleanupTestCase()
{
    m_context.reset();
    m_bench.reset();
}

void TestResultScreens::init()
{
    m_scene = std::make_unique<ShellScene>(*m_context);
    QVERIFY(m_scene->waitForScreen("Initialize"));
}

void TestResultScreens::cleanup()
{
    const QString warnings = m_scene->warningText();
    m_scene.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void TestResultScreens::reviewStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("title");
    QTest::newRow("results") << "reviewResult" << "SAMPLE RESULTS";
    QTest::newRow("delete") << "deleteResults" << "SAMPLE RESULTS";
    QTest::newRow("unsent") << "unsentResults" << "Unsent RESULTS";
}

void TestResultScreens::reviewStates()
{
    QFETCH(QString, state);
    QFETCH(QString, title);
    m_scene->submit(pathTo(state));
    QVERIFY2(m_scene->waitForScreen("ReviewResult"), qPrintable(m_scene->screenName()));
    QCOMPARE(text("title"), title);
    QTRY_VERIFY(m_scene->find("resultTile2"));
    QVERIFY(!m_scene->find("selectAllButton")->isVisible());
    m_scene->grab("review-" + state);
}

void TestResultScreens::selectionByLongPress()
{
    m_scene->submit(pathTo("reviewResult"));
    QVERIFY(m_scene->waitForScreen("ReviewResult"));
    QTRY_VERIFY(m_scene->find("resultTile0"));
    QQuickItem* print = m_scene->find("printButton");
    QQuickItem* save = m_scene->find("saveButton");
    QVERIFY(!print->isEnabled() && !save->isEnabled());
    QQuickItem* tile = m_scene->find("resultTile0");
    QTest::mousePress(m_scene->window(), Qt::LeftButton, Qt::NoModifier, tile->mapToScene(QPointF(20, 20)).toPoint());
    QTest::qWait(1300);
    QTest::mouseRelease(m_scene->window(), Qt::LeftButton, Qt::NoModifier, tile->mapToScene(QPointF(20, 20)).toPoint());
    QTRY_VERIFY(print->isVisible());
    QTRY_VERIFY(print->isEnabled() && save->isEnabled());
    QVERIFY(!m_scene->find("deleteButton")->isVisible());
    QVERIFY(!m_scene->find("title")->isVisible());
    m_scene->tap(m_scene->find("resultTile1"));
    m_scene->grab("review-two-selected");
    m_scene->tap(m_scene->find("selectAllButton"));
    QTRY_COMPARE(m_scene->find("selectAllButton")->property("text").toString(), QStringLiteral("Unselect All"));
    m_scene->tap(m_scene->find("selectAllButton"));
    QTRY_VERIFY(!print->isEnabled());
}

void TestResultScreens::searchOnTheKeyboard()
{
    m_scene->submit(pathTo("reviewResult"));
    QVERIFY(m_scene->waitForScreen("ReviewResult"));
    m_scene->tap(m_scene->find("searchField"));
    QTRY_VERIFY(m_scene->find("keyboard")->isVisible());
    QVERIFY(!m_scene->find("resultGrid")->isVisible());
    for (const char key : QByteArray("pat-2"))
        QTest::keyClick(m_scene->window(), key);
    m_scene->grab("review-search");
    m_scene->tap(m_scene->find("continueButton"));
    QTRY_VERIFY(m_scene->find("resultGrid")->isVisible());
    QTRY_VERIFY(m_scene->find("resultTile0"));
    QVERIFY(!m_scene->find("resultTile1"));
    m_scene->grab("review-search-result");
}

void TestResultScreens::transferWaitsForAStick()
{
    m_scene->submit(pathTo("connectstatus"));
    QVERIFY(m_scene->waitForScreen("ConnectStatus"));
    QCOMPARE(text("line1"), QStringLiteral("INSERT"));
    QCOMPARE(text("line2"), QStringLiteral("USB memory stick"));
    m_scene->grab("transfer-insert");
}

KT7_SHELL_TEST_MAIN(TestResultScreens)
#include "tst_resultscreens.moc"
