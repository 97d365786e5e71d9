/*
 * Tests the cassette ID command, sent with tag 34, against a fresh camera bench in every test: IDs
 * are first stored through the calibration settings, then the whole JSON reply is compared.
 * Subcommand 19 lists the stored IDs, while 18 answers with Success false and no ID list; requests
 * with a wrong version or a bad SubcommandType are refused.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "common/settings_calibration.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7Test;

class TestCassetteIDCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsTheIds_data();
    void listsTheIds();
    void refusesRequests_data();
    void refusesRequests();

private:
    std::unique_ptr<CameraBench> m_bench;
};

void TestCassetteIDCommand::init()
{
    // Each test gets a new bench, so IDs added in one test never appear in the next.
    m_bench = std::make_unique<CameraBench>();
    QVERIFY(m_bench->isValid());
}

void TestCassetteIDCommand::cleanup()
{
    m_bench.reset();
}

void TestCassetteIDCommand::listsTheIds_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("subcommand");
    QTest::addColumn<QJsonObject>("reply");

    // The reply carries this message even when Success is true, so every row compares it.
    const QString message = QStringLiteral("Could not execute command!");
    // The order B, A, C checks that the list comes back in the order it was stored, not sorted.
    QTest::newRow("stored order") << QStringList{"KT7-B", "KT7-A", "KT7-C"} << 19
                                  << QJsonObject{{"V", 1}, {"CassetteIDs", QJsonArray{"KT7-B", "KT7-A", "KT7-C"}},
                                                 {"Success", true}, {"ErrorMessage", message}};
    QTest::newRow("none stored") << QStringList() << 19
                                 << QJsonObject{{"V", 1}, {"CassetteIDs", QJsonArray()}, {"Success", true},
                                                {"ErrorMessage", message}};
    // Subcommand 18 gets no CassetteIDs key in its reply, and Success is false even though one ID
    // is stored.
    QTest::newRow("set") << QStringList{"KT7-A"} << 18
                         << QJsonObject{{"V", 1}, {"Success", false}, {"ErrorMessage", message}};
}

void TestCassetteIDCommand::listsTheIds()
{
    QFETCH(QStringList, stored);
    QFETCH(int, subcommand);
    QFETCH(QJsonObject, reply);
    for (const QString& id : stored)
        QVERIFY(m_bench->calibration().addCassetteID(id));
    // The request sends the version as the text "1.0.0", while the reply's V is the integer 1.
    const CommandAnswer answer = exchange(34, QJsonObject{{"V", "1.0.0"}, {"SubcommandType", subcommand}});
    QCOMPARE(answer.tag, 34);
    QCOMPARE(answer.reply, reply);
}

void TestCassetteIDCommand::refusesRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    // Each row breaks one rule: a version other than 1.0.0, a missing SubcommandType, or a
    // SubcommandType given as text instead of a number.
    QTest::newRow("wrong version") << QByteArray(R"({"V":"2.0.0","SubcommandType":19})");
    QTest::newRow("type missing") << QByteArray(R"({"V":"1.0.0"})");
    QTest::newRow("type not a number") << QByteArray(R"({"V":"1.0.0","SubcommandType":"get"})");
}

void TestCassetteIDCommand::refusesRequests()
{
    QFETCH(QByteArray, request);
    QVERIFY(exchange(34, QJsonDocument::fromJson(request).object()).refused());
}

QTEST_GUILESS_MAIN(TestCassetteIDCommand)
#include "tst_cassetteidcommand.moc"
