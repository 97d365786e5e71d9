/*
 * Tests the SQLite-backed method store against a fresh file for each test. init creates a
 * temporary folder, a connection name that is new for every test and a new DataBaseMethod. Each
 * test then calls open() and stores methods built by makeMethod. Results are checked two ways:
 * through the store's own read-back calls, compared field by field by compareMethods, and through
 * raw SQL on the same named connection via rows, exec and storedLots. cleanup releases these in
 * reverse order: first the object, then the named connection, then the folder.
 */
#include <QtTest>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "common/test.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/protocol/protocolhandling.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/statewait.h"

namespace {

// The nine tables the schema must create. freshFileHasTablesAndViews looks for a CREATE TABLE of
// each, and deleteAll requires each to be empty afterwards.
const char* const kTables[] = {"methodlist",      "protocollist",   "methodadddatalist",
                               "methodsamplelist", "methodscanlist", "methodparamlist",
                               "methodparambin",   "methodevaluation", "evaluationcondition"};

// Builds a method with two headers, samples, scans, parameters and final-evaluation rows. Each
// parameter has two bins and each row has two conditions. With additional data there are three
// items. Row checks elsewhere follow from this shape: 2 parameters × 2 bins give 4 methodparambin
// rows, 2 rows × 2 conditions give 4 evaluationcondition rows, and the tests expect 2 methodlist
// rows and 3 protocollist rows per stored method.
Method makeMethod(const QString& lot, const QString& product, const QString& name, bool withAdditionalData = true)
{
    Method method;
    MethodInfo& info = method.methodInfo();
    info.setMethodName(name);
    info.setLotId(lot);
    info.setProductId(product);
    info.setMethodVersion(QStringLiteral("3"));
    info.setExpiryDate(QStringLiteral("2099-12-31"));
    info.setSampleCount(2);
    info.setScanCount(2);
    info.setParaCount(2);
    info.setEvalCount(2);

    // For i = 1 and 2, header numbers are 12 and 13, versions 1 and 2, and storage locations 0 and
    // 1, so every stored column differs between the two entries.
    for (int i = 1; i <= 2; ++i) {
        ProtocolBase header;
        header.setNumber(11 + i);
        header.setVersion(i);
        header.setStorageLocation(i - 1);
        // Single and double quotes in the text must come back unchanged, so the store has to keep
        // them as data.
        header.setText(QStringLiteral("code %1 with 'quote' and \"double\"").arg(i));
        method.protocolInfoList().append(header);

        MethodSampleList sample;
        sample.setSampleNo(i);
        sample.setSampleName(QStringLiteral("Sample %1").arg(i));
        // The two flags are set opposite ways for i = 1 and i = 2, so each boolean column is
        // checked both true and false.
        sample.setDilutionAllowed(i == 1);
        sample.setIncubationSwitchOffAllowed(i == 2);
        // Multiples of 1.25, 12.5, 0.75 and 0.125 are exact in binary floating point, so they can
        // round-trip without rounding.
        sample.setDilutionFactor(1.25 * i);
        sample.setIncuTime(300 * i);
        sample.setIpmText(QStringLiteral("{\"cmd\":%1}").arg(i));
        method.sampleList().append(sample);

        MethodScanList scan;
        scan.setScanNo(i);
        scan.setNoise(3 + i);
        scan.setXStart(10 * i);
        scan.setXEnd(10 * i + 50);
        scan.setRoiId(QStringLiteral("roi-%1").arg(i));
        scan.setSampleNo(i);
        scan.setPlaceHolder(QStringLiteral("ph%1").arg(i));
        method.scanList().append(scan);

        ParameterData parameter;
        parameter.setName(QStringLiteral("P%1").arg(i));
        parameter.setNumber(i);
        parameter.setReport(i == 1);
        parameter.setApplyDilutionFactor(i == 2);
        parameter.info().setScanNo(i);
        parameter.info().setPosition(12.5 * i);
        parameter.info().setRelativeTo(i - 1);
        parameter.info().setTol(0.75);
        parameter.info().setHighestPeak(i == 2);
        parameter.evalInfo().setEvalFct(i);
        parameter.evalInfo().setBase(2);
        parameter.evalInfo().setLeft(1.5);
        parameter.evalInfo().setRight(2.5);
        parameter.evalInfo().setSlope(0.125);
        parameter.evalRatioBC().setFct(1);
        parameter.evalRatioBC().setRatioWith(2);
        parameter.evalRatioBC().setPar(QStringLiteral("1;0.5"));
        parameter.evalRatioAC().setFct(2);
        parameter.evalRatioAC().setRatioWith(1);
        parameter.evalRatioAC().setPar(QStringLiteral("2;0.25"));
        parameter.evalCal().setFct(4);
        parameter.evalCal().setName(QStringLiteral("CRP"));
        parameter.evalCal().setUnit(QStringLiteral("mg/l"));
        parameter.evalCal().setFormat(2);
        parameter.evalCal().setMin(0.1);
        parameter.evalCal().setMax(99.5);
        parameter.evalCal().setFunctionParameter(QStringLiteral("1e-3;2"));
        // Bin limits are 0.5 * b + i: 1.5 and 2.0 for the first parameter, 2.5 and 3.0 for the
        // second.
        for (int b = 1; b <= 2; ++b) {
            ParaBinData bin;
            bin.setNo(b);
            bin.setLimit(0.5 * b + i);
            bin.setResult(QStringLiteral("bin %1.%2").arg(i).arg(b));
            parameter.binList().append(bin);
        }
        method.parameterList().append(parameter);

        FinalEvalResultRow row;
        row.setNo(i);
        row.setResult(QStringLiteral("result %1").arg(i));
        // The condition pairs are (1, 1), (2, 2) for the first row and (1, 2), (2, 3) for the
        // second. compareMethods compares the whole list, so order matters.
        row.condition().append(qMakePair(1, i));
        row.condition().append(qMakePair(2, i + 1));
        method.finalEvaluationMatrix().append(row);
    }

    // With false, additional data stays default-built; methodWithoutAdditionalData relies on this
    // to expect no item rows.
    if (withAdditionalData) {
        MethodAdditionalData& data = method.additionalData();
        data.setNumber(16);
        data.setVersion(1);
        data.setStorageLocation(0);
        data.setText(QStringLiteral("16:1:..."));
        // Copies the method's own info so compareInfo on the additional data's info matches the
        // expected method.
        data.methodInfo() = info;
        for (int i = 1; i <= 3; ++i) {
            AdditionalDataItem item;
            item.number = i;
            item.name = QStringLiteral("name%1").arg(i);
            item.value = QStringLiteral("value%1").arg(i);
            item.unit = QStringLiteral("unit%1").arg(i);
            item.option = QStringLiteral("option%1").arg(i);
            item.text = QStringLiteral("text%1").arg(i);
            item.type = QStringLiteral("METHOD");
            item.reference = QStringLiteral("Sample %1").arg(i);
            data.additionalData().items().append(item);
        }
    }
    return method;
}

// Compares every MethodInfo field the store writes; QCOMPARE returns only from this helper, hence
// COMPARE_METHODS.
void compareInfo(const MethodInfo& actual, const MethodInfo& expected)
{
    QCOMPARE(actual.methodName(), expected.methodName());
    QCOMPARE(actual.lotId(), expected.lotId());
    QCOMPARE(actual.productId(), expected.productId());
    QCOMPARE(actual.methodVersion(), expected.methodVersion());
    QCOMPARE(actual.expiryDate(), expected.expiryDate());
    QCOMPARE(actual.sampleCount(), expected.sampleCount());
    QCOMPARE(actual.scanCount(), expected.scanCount());
    QCOMPARE(actual.paraCount(), expected.paraCount());
    QCOMPARE(actual.evalCount(), expected.evalCount());
}

// The checksum of a header is not stored: it reads back as 0.
void compareHeader(const ProtocolBase& actual, const ProtocolBase& expected)
{
    QCOMPARE(actual.number(), expected.number());
    QCOMPARE(actual.version(), expected.version());
    QCOMPARE(actual.storageLocation(), expected.storageLocation());
    QCOMPARE(actual.text(), expected.text());
    QCOMPARE(actual.checksum(), 0LL);
}

// Everything the method tables hold, field by field.
void compareMethods(const Method& actual, const Method& expected)
{
    // Lists are compared by size first, then element by element in index order. This means the
    // store must read rows back in the order they were written.
    compareInfo(actual.methodInfo(), expected.methodInfo());
    QCOMPARE(actual.protocolInfoList().size(), expected.protocolInfoList().size());
    for (int i = 0; i < expected.protocolInfoList().size(); ++i)
        compareHeader(actual.protocolInfoList().at(i), expected.protocolInfoList().at(i));

    QCOMPARE(actual.sampleList().size(), expected.sampleList().size());
    for (int i = 0; i < expected.sampleList().size(); ++i) {
        const MethodSampleList& a = actual.sampleList().at(i);
        const MethodSampleList& e = expected.sampleList().at(i);
        QCOMPARE(a.sampleNo(), e.sampleNo());
        QCOMPARE(a.sampleName(), e.sampleName());
        QCOMPARE(a.isDilutionAllowed(), e.isDilutionAllowed());
        QCOMPARE(a.isIncubationSwitchOffAllowed(), e.isIncubationSwitchOffAllowed());
        QCOMPARE(a.dilutionFactor(), e.dilutionFactor());
        QCOMPARE(a.incuTime(), e.incuTime());
        QCOMPARE(a.ipmText(), e.ipmText());
    }

    QCOMPARE(actual.scanList().size(), expected.scanList().size());
    for (int i = 0; i < expected.scanList().size(); ++i) {
        const MethodScanList& a = actual.scanList().at(i);
        const MethodScanList& e = expected.scanList().at(i);
        QCOMPARE(a.scanNo(), e.scanNo());
        QCOMPARE(a.noise(), e.noise());
        QCOMPARE(a.xStart(), e.xStart());
        QCOMPARE(a.xEnd(), e.xEnd());
        QCOMPARE(a.roiId(), e.roiId());
        QCOMPARE(a.sampleNo(), e.sampleNo());
        QCOMPARE(a.placeHolder(), e.placeHolder());
    }

    QCOMPARE(actual.parameterList().size(), expected.parameterList().size());
    for (int i = 0; i < expected.parameterList().size(); ++i) {
        const ParameterData& a = actual.parameterList().at(i);
        const ParameterData& e = expected.parameterList().at(i);
        QCOMPARE(a.name(), e.name());
        QCOMPARE(a.number(), e.number());
        QCOMPARE(a.report(), e.report());
        QCOMPARE(a.applyDilutionFactor(), e.applyDilutionFactor());
        QCOMPARE(a.info().scanNo(), e.info().scanNo());
        QCOMPARE(a.info().position(), e.info().position());
        QCOMPARE(a.info().relativeTo(), e.info().relativeTo());
        QCOMPARE(a.info().tol(), e.info().tol());
        QCOMPARE(a.info().highestPeak(), e.info().highestPeak());
        QCOMPARE(a.evalInfo().evalFct(), e.evalInfo().evalFct());
        QCOMPARE(a.evalInfo().base(), e.evalInfo().base());
        QCOMPARE(a.evalInfo().left(), e.evalInfo().left());
        QCOMPARE(a.evalInfo().right(), e.evalInfo().right());
        QCOMPARE(a.evalInfo().slope(), e.evalInfo().slope());
        // Walks the BC and AC ratio blocks through pointer pairs, so the same three fields are
        // checked for both without duplicated lines.
        for (const auto& pair : {qMakePair(&a.evalRatioBC(), &e.evalRatioBC()),
                                 qMakePair(&a.evalRatioAC(), &e.evalRatioAC())}) {
            QCOMPARE(pair.first->fct(), pair.second->fct());
            QCOMPARE(pair.first->ratioWith(), pair.second->ratioWith());
            QCOMPARE(pair.first->par(), pair.second->par());
        }
        QCOMPARE(a.evalCal().fct(), e.evalCal().fct());
        QCOMPARE(a.evalCal().name(), e.evalCal().name());
        QCOMPARE(a.evalCal().unit(), e.evalCal().unit());
        QCOMPARE(a.evalCal().format(), e.evalCal().format());
        QCOMPARE(a.evalCal().min(), e.evalCal().min());
        QCOMPARE(a.evalCal().max(), e.evalCal().max());
        QCOMPARE(a.evalCal().functionParameter(), e.evalCal().functionParameter());
        QCOMPARE(a.binList().size(), e.binList().size());
        for (int b = 0; b < e.binList().size(); ++b) {
            QCOMPARE(a.binList().at(b).no(), e.binList().at(b).no());
            QCOMPARE(a.binList().at(b).limit(), e.binList().at(b).limit());
            QCOMPARE(a.binList().at(b).result(), e.binList().at(b).result());
        }
    }

    QCOMPARE(actual.finalEvaluationMatrix().size(), expected.finalEvaluationMatrix().size());
    for (int i = 0; i < expected.finalEvaluationMatrix().size(); ++i) {
        QCOMPARE(actual.finalEvaluationMatrix().at(i).no(), expected.finalEvaluationMatrix().at(i).no());
        QCOMPARE(actual.finalEvaluationMatrix().at(i).result(), expected.finalEvaluationMatrix().at(i).result());
        QCOMPARE(actual.finalEvaluationMatrix().at(i).condition(), expected.finalEvaluationMatrix().at(i).condition());
    }

    const MethodAdditionalData& a = actual.additionalData();
    const MethodAdditionalData& e = expected.additionalData();
    // The additional data's header goes through compareHeader too, so its checksum must also read
    // back as 0.
    compareHeader(a, e);
    compareInfo(a.methodInfo(), e.methodInfo());
    QCOMPARE(a.additionalData().items().size(), e.additionalData().items().size());
    for (int i = 0; i < e.additionalData().items().size(); ++i) {
        const AdditionalDataItem& ai = a.additionalData().items().at(i);
        const AdditionalDataItem& ei = e.additionalData().items().at(i);
        // The number is checked against position + 1, not against the expected item. Items must
        // therefore read back numbered 1, 2, 3 in order.
        QCOMPARE(ai.number, i + 1);
        QCOMPARE(ai.name, ei.name);
        QCOMPARE(ai.value, ei.value);
        QCOMPARE(ai.unit, ei.unit);
        QCOMPARE(ai.option, ei.option);
        QCOMPARE(ai.text, ei.text);
        QCOMPARE(ai.type, ei.type);
        QCOMPARE(ai.reference, ei.reference);
    }
}

// A failed QCOMPARE inside compareMethods only leaves that helper. This macro checks the failure
// flag and returns from the calling test slot as well, so later steps never run on a bad
// read-back. The do/while(false) wrapper lets it stand as one statement after an if.
#define COMPARE_METHODS(actual, expected)          \
    do {                                           \
        compareMethods((actual), (expected));      \
        if (QTest::currentTestFailed())            \
            return;                                \
    } while (false)

// Joins lot and product with '|' so stored pairs compare as plain sorted strings;
// replaceAndVersionRules splits them back with section('|').
QString lotKey(const QString& lot, const QString& product)
{
    return lot + QLatin1Char('|') + product;
}

} // namespace

// Qt Test slots run in declaration order, with init and cleanup around each one; every *_data slot
// feeds the slot of the same name one row at a time.
class TestDataBaseMethod : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshFileHasTablesAndViews();
    void openingTwiceKeepsTheFile();
    void missingFolderGivesMessage7();
    void roundTripOfBuiltMethod();
    void roundTripOfParsedCard();
    void methodWithoutAdditionalData();
    void unknownMethodLeavesLastError();
    void versionOfLotId_data();
    void versionOfLotId();
    void replaceAndVersionRules_data();
    void replaceAndVersionRules();
    void failedStoreKeepsOldMethod_data();
    void failedStoreKeepsOldMethod();
    void countLimit();
    void filteredListDeletesExpired();
    void listsAndDistinctValues();
    void deleteOneMethod();
    void deleteAll();

private:
    // Opens the database at path() under the test's connection name; maxCount defaults to 100, the
    // same as the object's default before initialization.
    bool open(int maxCount = 100);
    // Plain store with replace and version rules off; a second store of the same lot and product
    // fails with message 18.
    bool store(const QString& lot, const QString& product, const QString& name = QStringLiteral("Test"));
    // Counts rows of a table or view with an optional raw WHERE clause; returns -1 if the query
    // fails, so a bad table name fails a comparison instead of reading as 0.
    int rows(const QString& table, const QString& where = QString()) const;
    // Runs raw SQL on the test's connection; used to install failure triggers.
    bool exec(const QString& statement) const;
    // Sorted lot|product keys of method rows only, leaving out the additional-data rows that point
    // back to them.
    QStringList storedLots() const;
    QString path() const { return m_dir->filePath(QStringLiteral("method.db")); }

    // A new temporary folder per test, so every test starts without a database file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataBaseMethod> m_db;
    QString m_connection;
    // Counts tests so far; gives METHOD_1, METHOD_2 and so on, so a connection name removed in
    // cleanup is never reused.
    int m_run = 0;
};

void TestDataBaseMethod::init()
{
    // QTemporaryDir removes its folder when reset, taking the database file with it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Increments first, so the first test uses METHOD_1.
    m_connection = QStringLiteral("METHOD_%1").arg(++m_run);
    m_db.reset(new DataBaseMethod);
}

void TestDataBaseMethod::cleanup()
{
    // The object under test is destroyed before its connection is removed, and the folder goes
    // last, after nothing refers to the file any more.
    m_db.reset();
    QSqlDatabase::removeDatabase(m_connection);
    m_dir.reset();
}

bool TestDataBaseMethod::open(int maxCount)
{
    return m_db->initializeMethod(path(), m_connection, maxCount);
}

bool TestDataBaseMethod::store(const QString& lot, const QString& product, const QString& name)
{
    // The method's name defaults to "Test"; other tests pass their own name to tell old and new
    // versions apart.
    return m_db->methodToDb(makeMethod(lot, product, name), false, false);
}

int TestDataBaseMethod::rows(const QString& table, const QString& where) const
{
    // The where text is placed into the statement unchanged, so it must be valid SQL starting with
    // WHERE.
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1 %2").arg(table, where)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool TestDataBaseMethod::exec(const QString& statement) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    return query.exec(statement);
}

QStringList TestDataBaseMethod::storedLots() const
{
    QStringList lots;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // methodidlink=0 marks a method's own row; rows with a nonzero link are its additional data,
    // as roundTripOfBuiltMethod shows.
    query.exec(QStringLiteral("SELECT lotid, productid FROM methodlist WHERE methodidlink=0"));
    while (query.next())
        lots.append(lotKey(query.value(0).toString(), query.value(1).toString()));
    // Sorted, so callers compare against sorted lists whatever order SQLite returns.
    lots.sort();
    return lots;
}

void TestDataBaseMethod::freshFileHasTablesAndViews()
{
    // Before initialization the limit is 100 and the last error number is 0.
    QCOMPARE(m_db->maxMethodCount(), 100);
    QCOMPARE(m_db->lastError()->number(), 0);
    QVERIFY(open(7));
    QCOMPARE(m_db->maxMethodCount(), 7);

    QProcess sqlite;
    // Reads the schema with the sqlite3 command-line tool, which must be on the PATH; the test
    // fails if it does not exit with 0 in time.
    sqlite.start(QStringLiteral("sqlite3"), {path(), QStringLiteral(".schema")});
    QVERIFY(sqlite.waitForFinished(KT7Test::kStateWaitMs));
    QCOMPARE(sqlite.exitCode(), 0);
    const QString schema = QString::fromUtf8(sqlite.readAllStandardOutput());
    for (const char* table : kTables)
        QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE %1(").arg(QLatin1String(table))), table);
    QVERIFY(schema.contains(QStringLiteral("CREATE VIEW view_methodlist AS")));
    QVERIFY(schema.contains(QStringLiteral("CREATE VIEW view_methodlistadddata AS")));
    // Checks the unique constraints: one method per lot, product and link, and one bin number per
    // parameter and method.
    QVERIFY(schema.contains(QStringLiteral("UNIQUE(lotid,productid, methodidlink)")));
    QVERIFY(schema.contains(QStringLiteral("UNIQUE(paramNo, parambinNo, methodid)")));
}

void TestDataBaseMethod::openingTwiceKeepsTheFile()
{
    QVERIFY(open());
    QVERIFY(store(QStringLiteral("L1"), QStringLiteral("P1")));
    // Same name: the new path is ignored, only the maximum changes.
    QVERIFY(m_db->initializeMethod(m_dir->filePath(QStringLiteral("other.db")), m_connection, 3));
    QCOMPARE(m_db->maxMethodCount(), 3);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("other.db"))));
    QCOMPARE(storedLots(), QStringList{lotKey("L1", "P1")});

    // An existing file keeps its rows when it is opened again.
    DataBaseMethod again;
    // A second object on a new connection name opens the existing file and can read the method
    // stored through the first.
    QVERIFY(again.initializeMethod(path(), m_connection + QStringLiteral("_again"), 100));
    Method read;
    QVERIFY(again.methodFromDb(QStringLiteral("L1"), QStringLiteral("P1"), read));
    // The extra connection is removed by hand, since cleanup only removes m_connection.
    QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_again"));
}

void TestDataBaseMethod::missingFolderGivesMessage7()
{
    // A path inside folders that do not exist makes initialization fail with message 7 and a text
    // that starts with "Database error ".
    QVERIFY(!m_db->initializeMethod(m_dir->filePath(QStringLiteral("no/such/folder/method.db")), m_connection, 100));
    QCOMPARE(m_db->lastError()->number(), 7);
    QCOMPARE(m_db->lastError()->moduleId(), QStringLiteral("XERA10-SF-0011"));
    QVERIFY(m_db->lastError()->text().startsWith(QStringLiteral("Database error ")));
}

void TestDataBaseMethod::roundTripOfBuiltMethod()
{
    QVERIFY(open());
    // The lot holds a single quote, the product a double quote and the name a semicolon and SQL
    // words. All three must be stored and matched as plain values.
    const Method method = makeMethod(QStringLiteral("L'7"), QStringLiteral("P\"1"), QStringLiteral("CRP; DROP TABLE methodlist"));
    QVERIFY(m_db->methodToDb(method, false, false));

    // Two methodlist rows: one for the method and one for its additional data.
    QCOMPARE(rows("methodlist"), 2);
    QCOMPARE(rows("methodparambin"), 4);
    QCOMPARE(rows("methodparamlist", "WHERE binCount=2"), 2);
    QCOMPARE(rows("evaluationcondition"), 4);
    QCOMPARE(rows("methodadddatalist"), 3);
    // Three protocol headers: the two from the method and the additional data's own header.
    QCOMPARE(rows("protocollist"), 3);
    // Exactly one additional-data row links to the id of the method's own row.
    QCOMPARE(rows("methodlist", "WHERE methodidlink=(SELECT methodid FROM methodlist WHERE methodidlink=0)"), 1);

    Method read;
    QVERIFY(m_db->methodFromDb(QStringLiteral("L'7"), QStringLiteral("P\"1"), read));
    COMPARE_METHODS(read, method);
    Method byLot;
    // The lot-only overload finds the same method when its lot is unique.
    QVERIFY(m_db->methodFromDb(QStringLiteral("L'7"), byLot));
    COMPARE_METHODS(byLot, method);
    MethodAdditionalData data;
    // Additional data can also be read on its own; it brings back its three items and header
    // number 16.
    QVERIFY(m_db->methodAddDataFromDb(data, QStringLiteral("L'7"), QStringLiteral("P\"1")));
    QCOMPARE(data.additionalData().items().size(), 3);
    QCOMPARE(data.number(), 16);
}

void TestDataBaseMethod::roundTripOfParsedCard()
{
    using Gen = KT7Test::CodeTextGenerator;
    ProtocolHandling handling;
    handling.init(QStringLiteral("card"));
    // Parses generated method, IPM and additional-data code texts in one go, so the round trip
    // covers values as the parser produces them rather than as makeMethod sets them.
    QVERIFY(handling.analyseCombined({Gen::method(), Gen::ipm(QStringLiteral("{\"cmd\":\"capture\"}")),
                                      Gen::additionalData()}));
    const Method parsed = *handling.method();
    QVERIFY(parsed.additionalData().isDataAvailable());
    QVERIFY(!parsed.parameterList().isEmpty());

    QVERIFY(open());
    QVERIFY(m_db->methodToDb(parsed, false, false));
    Method read;
    QVERIFY(m_db->methodFromDb(parsed.methodInfo().lotId(), parsed.methodInfo().productId(), read));
    COMPARE_METHODS(read, parsed);
}

// A method without additional data gets one methodlist row and no item rows.
void TestDataBaseMethod::methodWithoutAdditionalData()
{
    QVERIFY(open());
    const Method method = makeMethod(QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("T"), false);
    QVERIFY(m_db->methodToDb(method, false, false));
    QCOMPARE(rows("methodlist"), 1);
    QCOMPARE(rows("methodadddatalist"), 0);

    Method read;
    // The marker text shows that reading leaves the caller's additional data unchanged when none
    // is stored.
    read.additionalData().setText(QStringLiteral("untouched"));
    QVERIFY(m_db->methodFromDb(QStringLiteral("L1"), QStringLiteral("P1"), read));
    QCOMPARE(read.additionalData().text(), QStringLiteral("untouched"));
    QVERIFY(!read.additionalData().isDataAvailable());

    QSqlDatabase db = QSqlDatabase::database(m_connection);
    bool ok = false;
    // getMethodId finds the method row for lot and product and reports success through ok.
    const int id = m_db->getMethodId(QStringLiteral("L1"), QStringLiteral("P1"), db, &ok);
    QVERIFY(ok);
    // No linked row gives id 0 with ok still true: the lookup worked and found nothing.
    QCOMPARE(m_db->getMethodIdOfMethodAddData(id, db, &ok), 0);
    QVERIFY(ok);
}

void TestDataBaseMethod::unknownMethodLeavesLastError()
{
    QVERIFY(open());
    // The second identical store fails with message 18.
    QVERIFY(store(QStringLiteral("L1"), QStringLiteral("P1")));
    QVERIFY(!store(QStringLiteral("L1"), QStringLiteral("P1")));
    QCOMPARE(m_db->lastError()->number(), 18);

    Method read;
    // A lookup for an unknown product and a delete for an unknown lot both fail, and afterwards
    // the error number still reads 18.
    QVERIFY(!m_db->methodFromDb(QStringLiteral("L1"), QStringLiteral("P2"), read));
    QVERIFY(!m_db->deleteMethodFromDb(QStringLiteral("L2"), QStringLiteral("P1")));
    QCOMPARE(m_db->lastError()->number(), 18);

    // The lot of an additional-data row is not a method's lot.
    QString lot = QStringLiteral("unchanged");
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // Takes the id of the additional-data row, whose link is nonzero.
    QVERIFY(query.exec(QStringLiteral("SELECT methodid FROM methodlist WHERE methodidlink!=0")) && query.next());
    // getLotIdFromMethodId rejects that id and leaves the output string as it was.
    QVERIFY(!m_db->getLotIdFromMethodId(query.value(0).toInt(), lot));
    QCOMPARE(lot, QStringLiteral("unchanged"));
}

// The version is the number after the first dot. An empty piece or letters give 0 with ok false;
// "02" parses as 2; anything after a second dot is ignored, so "L123.7.1" gives 7.
void TestDataBaseMethod::versionOfLotId_data()
{
    QTest::addColumn<QString>("lot");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("ok");
    QTest::newRow("no dot") << "L123" << 0 << false;
    QTest::newRow("empty piece") << "L123." << 0 << false;
    QTest::newRow("letters") << "L123.b" << 0 << false;
    QTest::newRow("simple") << "L123.2" << 2 << true;
    QTest::newRow("leading zero") << "L123.02" << 2 << true;
    QTest::newRow("third piece ignored") << "L123.7.1" << 7 << true;
}

void TestDataBaseMethod::versionOfLotId()
{
    QFETCH(QString, lot);
    QFETCH(int, version);
    QFETCH(bool, ok);
    // Starts ok opposite to the expected value, so the check proves the function writes it in
    // every case.
    bool converted = !ok;
    QCOMPARE(DataBaseMethod::getVersionFromLotId(lot, &converted), version);
    QCOMPARE(converted, ok);
}

// Each row lists the stored lot|product keys, the new lot (always with product P1), the replace
// and version flags, the expected message (0 for success) and the keys left afterwards. With
// versions on, stored methods with the same product and the exact text before the first dot are
// compared by version. Lower or equal ones are deleted. Any higher one refuses with 22 and deletes
// nothing. Lots without a readable version are kept.
void TestDataBaseMethod::replaceAndVersionRules_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("versions");
    QTest::addColumn<int>("message");
    QTest::addColumn<QStringList>("after");

    // Builds a key with product P1 unless another is given.
    auto k = [&](const char* lot, const char* product = "P1") { return lotKey(lot, product); };
    QTest::newRow("new method") << QStringList{} << "L123.1" << false << true << 0 << QStringList{k("L123.1")};
    QTest::newRow("stored, no replace") << QStringList{k("L123.1")} << "L123.1" << false << false << 18
                                        << QStringList{k("L123.1")};
    QTest::newRow("stored, replace") << QStringList{k("L123.1")} << "L123.1" << true << false << 0
                                     << QStringList{k("L123.1")};
    QTest::newRow("older version deleted") << QStringList{k("L123.1")} << "L123.2" << false << true << 0
                                           << QStringList{k("L123.2")};
    QTest::newRow("newer version refuses") << QStringList{k("L123.3")} << "L123.2" << false << true << 22
                                           << QStringList{k("L123.3")};
    // ".02" and ".2" are both version 2; equal counts as not newer, so the stored one is replaced.
    QTest::newRow("equal version .02") << QStringList{k("L123.02")} << "L123.2" << false << true << 0
                                       << QStringList{k("L123.2")};
    QTest::newRow("no version kept") << QStringList{k("L123"), k("L123.b")} << "L123.2" << false << true << 0
                                     << QStringList{k("L123"), k("L123.2"), k("L123.b")};
    QTest::newRow("other product kept") << QStringList{k("L123.1", "P2")} << "L123.2" << false << true << 0
                                        << QStringList{k("L123.1", "P2"), k("L123.2")};
    QTest::newRow("every lower version deleted") << QStringList{k("L123.1"), k("L123.0")} << "L123.2" << false
                                                 << true << 0 << QStringList{k("L123.2")};
    QTest::newRow("a newer one among lower ones refuses")
        << QStringList{k("L123.1"), k("L123.3")} << "L123.2" << false << true << 22
        << QStringList{k("L123.1"), k("L123.3")};
    QTest::newRow("rule off keeps both") << QStringList{k("L123.1")} << "L123.2" << false << false << 0
                                         << QStringList{k("L123.1"), k("L123.2")};
    // Characters special to SQL LIKE (% and _) and a backslash must match only themselves, so
    // LAB3.1, LX3.1 and L3.1 survive.
    QTest::newRow("percent is literal") << QStringList{k("L%3.1"), k("LAB3.1")} << "L%3.2" << false << true << 0
                                        << QStringList{k("L%3.2"), k("LAB3.1")};
    QTest::newRow("underscore is literal") << QStringList{k("L_3.1"), k("LX3.1")} << "L_3.2" << false << true << 0
                                           << QStringList{k("LX3.1"), k("L_3.2")};
    QTest::newRow("backslash is literal") << QStringList{k("L\\3.1"), k("L3.1")} << "L\\3.2" << false << true << 0
                                          << QStringList{k("L3.1"), k("L\\3.2")};
    // Base comparison is case-sensitive and exact, not a prefix match: l123 and L1234 are
    // different bases from L123.
    QTest::newRow("base is case-sensitive") << QStringList{k("l123.1")} << "L123.2" << false << true << 0
                                            << QStringList{k("L123.2"), k("l123.1")};
    QTest::newRow("longer base untouched") << QStringList{k("L1234.1")} << "L123.2" << false << true << 0
                                           << QStringList{k("L123.2"), k("L1234.1")};
}

void TestDataBaseMethod::replaceAndVersionRules()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, lot);
    QFETCH(bool, replace);
    QFETCH(bool, versions);
    QFETCH(int, message);
    QFETCH(QStringList, after);
    // Sorted because storedLots returns a sorted list.
    after.sort();

    QVERIFY(open());
    for (const QString& key : stored)
        QVERIFY(store(key.section('|', 0, 0), key.section('|', 1, 1), QStringLiteral("old")));

    const bool stores = m_db->methodToDb(makeMethod(lot, QStringLiteral("P1"), QStringLiteral("new")), replace, versions);
    // The store reports success exactly when the row expects no message.
    QCOMPARE(stores, message == 0);
    if (message != 0)
        QCOMPARE(m_db->lastError()->number(), message);
    if (message == 18)
        QCOMPARE(m_db->lastError()->text(),
                 QStringLiteral("Method %1 P1 new is already in database and can not be stored again").arg(lot));
    QCOMPARE(storedLots(), after);
    if (stores) {
        Method read;
        // Reading the new lot back must give the method named "new", which proves that a replace
        // overwrote the old data.
        QVERIFY(m_db->methodFromDb(lot, QStringLiteral("P1"), read));
        QCOMPARE(read.methodInfo().methodName(), QStringLiteral("new"));
    }
    // Each stored method has exactly its own children: nothing left over from deleted ones.
    QCOMPARE(rows("methodlist"), 2 * after.size());
    QCOMPARE(rows("methodparambin"), 4 * after.size());
    QCOMPARE(rows("methodadddatalist"), 3 * after.size());
}

// Each row installs a trigger that aborts one kind of statement on one table and then attempts a
// store that must fail. Insert failures on bins or conditions give message 7, insert failures on
// additional-data items give 15, and failed deletions of the old lot give 7 with "Database error"
// and the old lot in the text.
void TestDataBaseMethod::failedStoreKeepsOldMethod_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("replace, bins fail") << "INSERT ON methodparambin" << "L123.1" << "L123.1" << true << 7 << "forced";
    QTest::newRow("replace, items fail") << "INSERT ON methodadddatalist" << "L123.1" << "L123.1" << true << 15
                                         << "forced";
    QTest::newRow("replace, deletion fails") << "DELETE ON methodscanlist" << "L123.1" << "L123.1" << true << 7
                                             << "Database error L123.1";
    QTest::newRow("newer version, conditions fail") << "INSERT ON evaluationcondition" << "L123.1" << "L123.2"
                                                    << false << 7 << "forced";
    QTest::newRow("newer version, deletion fails") << "DELETE ON methodevaluation" << "L123.1" << "L123.2" << false
                                                   << 7 << "Database error L123.1";
}

void TestDataBaseMethod::failedStoreKeepsOldMethod()
{
    QFETCH(QString, trigger);
    QFETCH(QString, stored);
    QFETCH(QString, lot);
    QFETCH(bool, replace);
    QFETCH(int, message);
    QFETCH(QString, text);

    QVERIFY(open());
    QVERIFY(store(stored, QStringLiteral("P1"), QStringLiteral("old")));
    // RAISE(ABORT, 'forced') makes the chosen statement fail partway through the store; the
    // message then carries 'forced'.
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER fail BEFORE %1 BEGIN SELECT RAISE(ABORT, 'forced'); END").arg(trigger)));

    // Version rules are on for every row, so the "newer version" rows go through deleting the
    // lower stored lot.
    QVERIFY(!m_db->methodToDb(makeMethod(lot, QStringLiteral("P1"), QStringLiteral("new")), replace, true));
    QCOMPARE(m_db->lastError()->number(), message);
    QVERIFY2(m_db->lastError()->text().contains(text), qPrintable(m_db->lastError()->text()));

    QCOMPARE(storedLots(), QStringList{lotKey(stored, "P1")});
    Method read;
    QVERIFY(m_db->methodFromDb(stored, QStringLiteral("P1"), read));
    // The old method must read back complete and unchanged, so every step of the failed store must
    // be undone, including deletions that already ran.
    COMPARE_METHODS(read, makeMethod(stored, QStringLiteral("P1"), QStringLiteral("old")));
    // Two methodlist rows and four bin rows: one method's worth, nothing left from the failed new
    // one.
    QCOMPARE(rows("methodlist"), 2);
    QCOMPARE(rows("methodparambin"), 4);
}

void TestDataBaseMethod::countLimit()
{
    // A limit of 2 counts rows in methodlist, and each stored method with additional data adds
    // two.
    QVERIFY(open(2));
    bool ok = false;
    QVERIFY(!m_db->isMethodWarningCountReached(&ok));
    QVERIFY(ok);
    QVERIFY(store(QStringLiteral("L1"), QStringLiteral("P1")));
    // After one method there are two rows, which is not more than 2.
    QVERIFY(!m_db->isMethodMaxCountReached(&ok)); // two rows, not more than 2
    QVERIFY(store(QStringLiteral("L2"), QStringLiteral("P1")));
    // After two methods there are four rows, so the limit is reached.
    QVERIFY(m_db->isMethodMaxCountReached(&ok)); // four rows with the additional data

    // A store at the limit fails with message 20, the text below and severity 1, and nothing is
    // added.
    QVERIFY(!store(QStringLiteral("L3"), QStringLiteral("P1")));
    QCOMPARE(m_db->lastError()->number(), 20);
    QCOMPARE(m_db->lastError()->text(), QStringLiteral("Max method count 2 reached"));
    QCOMPARE(int(m_db->lastError()->severity()), 1);
    QCOMPARE(storedLots().size(), 2);

    // Replacing frees the room the new method needs.
    QVERIFY(m_db->methodToDb(makeMethod(QStringLiteral("L2"), QStringLiteral("P1"), QStringLiteral("new")), true, false));
    QCOMPARE(storedLots().size(), 2);

    DataBaseMethod none;
    // A second object on the same connection name sets the limit to 0; with that limit the warning
    // counts as reached even on an empty database.
    QVERIFY(none.initializeMethod(path(), m_connection, 0));
    QVERIFY(none.deleteAllMethodsFromDb());
    QVERIFY(none.isMethodWarningCountReached(&ok));
    QVERIFY(ok);
}

void TestDataBaseMethod::filteredListDeletesExpired()
{
    QVERIFY(open());
    const QDate today = QDate::currentDate();
    // Expiry dates of yesterday, today, empty and a non-ISO string; the lot doubles as the label
    // the filtered list is checked by.
    const QList<QPair<QString, QString>> methods = {
        {QStringLiteral("expired"), today.addDays(-1).toString(Qt::ISODate)},
        {QStringLiteral("today"), today.toString(Qt::ISODate)},
        {QStringLiteral("never"), QString()},
        {QStringLiteral("garbage"), QStringLiteral("31.12.2020")},
    };
    for (const auto& entry : methods) {
        Method method = makeMethod(entry.first, QStringLiteral("P1"), entry.first);
        method.methodInfo().setExpiryDate(entry.second);
        QVERIFY(m_db->methodToDb(method, false, false));
    }

    // The unfiltered list holds all four; the caller owns the returned objects and deletes them.
    QList<Test*> all = m_db->getMethodList();
    QCOMPARE(all.size(), 4);
    qDeleteAll(all);

    // Only the expired method is dropped. Today, an empty date and an unreadable date all count as
    // valid.
    QList<Test*> valid = m_db->getMethodListFiltered();
    QStringList names;
    for (Test* test : valid) {
        names.append(test->getLotId());
        QCOMPARE(test->getProductId(), QStringLiteral("P1"));
    }
    qDeleteAll(valid);
    names.sort();
    QCOMPARE(names, (QStringList{"garbage", "never", "today"}));
    // The filtered call also removed the expired method from the file: three methods remain, with
    // 6, 12 and 9 rows in the checked tables.
    QCOMPARE(rows("methodlist"), 6);
    QCOMPARE(rows("methodparambin"), 12);
    QCOMPARE(rows("methodadddatalist"), 9);
}

void TestDataBaseMethod::listsAndDistinctValues()
{
    QVERIFY(open());
    QVERIFY(store(QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("A")));
    QVERIFY(store(QStringLiteral("L2"), QStringLiteral("P1"), QStringLiteral("B")));
    // Three methods over two products and two names, so the distinct lists have fewer entries than
    // there are methods.
    QVERIFY(store(QStringLiteral("L1"), QStringLiteral("P2"), QStringLiteral("A")));

    QStringList products;
    QVERIFY(m_db->listOfDistinctProductId(products));
    products.sort();
    QCOMPARE(products, (QStringList{"P1", "P2"}));
    QStringList names;
    QVERIFY(m_db->listOfDistinctTests(names));
    names.sort();
    QCOMPARE(names, (QStringList{"A", "B"}));
    QList<QStringList> infos;
    QVERIFY(m_db->listOfMethodInfos(infos));
    QCOMPARE(infos.size(), 3);
    // Each info entry is name, lot and product in that order.
    QVERIFY(infos.contains(QStringList{"B", "L2", "P1"}));
}

void TestDataBaseMethod::deleteOneMethod()
{
    QVERIFY(open());
    // A lot with a quote must be deletable by its exact value.
    QVERIFY(store(QStringLiteral("L'1"), QStringLiteral("P1")));
    QVERIFY(store(QStringLiteral("L2"), QStringLiteral("P1")));
    QVERIFY(m_db->deleteMethodFromDb(QStringLiteral("L'1"), QStringLiteral("P1")));
    QCOMPARE(storedLots(), QStringList{lotKey("L2", "P1")});
    // Every child table now holds exactly one makeMethod's rows, the ones of L2: nothing of the
    // deleted method is left.
    QCOMPARE(rows("methodlist"), 2);
    QCOMPARE(rows("protocollist"), 3);
    QCOMPARE(rows("methodsamplelist"), 2);
    QCOMPARE(rows("methodscanlist"), 2);
    QCOMPARE(rows("methodparamlist"), 2);
    QCOMPARE(rows("methodparambin"), 4);
    QCOMPARE(rows("methodevaluation"), 2);
    QCOMPARE(rows("evaluationcondition"), 4);
    QCOMPARE(rows("methodadddatalist"), 3);
    // A second delete of the same lot fails, because the method is gone.
    QVERIFY(!m_db->deleteMethodFromDb(QStringLiteral("L'1"), QStringLiteral("P1")));
}

void TestDataBaseMethod::deleteAll()
{
    QVERIFY(open());
    // Deleting everything on an empty database still succeeds.
    QVERIFY(m_db->deleteAllMethodsFromDb());
    QVERIFY(store(QStringLiteral("L1"), QStringLiteral("P1")));
    QVERIFY(m_db->deleteAllMethodsFromDb());
    // After deleting everything, all nine tables and both views are empty.
    for (const char* table : kTables)
        QCOMPARE(rows(QLatin1String(table)), 0);
    QCOMPARE(rows("view_methodlist"), 0);
    QCOMPARE(rows("view_methodlistadddata"), 0);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDataBaseMethod)
#include "tst_databasemethod.moc"
