/*
 * Tests DataModel. setCurrentMethod() updates the one current Method in place and keeps the run
 * data, and the run-data setters reached through DataCollectionBase fill the current RunData.
 * setCurrentAddParamReference() applies the additional-data rows of one reference. For that,
 * FakeContext is connected to the doScpiCommand signal and edits the method in the variant it is
 * handed. Each data row is checked for its expected commands, resulting name, lot and option
 * flags. The cases fix the rules: type is matched without case and reference exactly, unsafe
 * characters refuse the call before any command, a failure undoes everything, and matching MATHEXT
 * rows are flagged.
 */
#include <QtTest>

#include "datahandling/model/datamodel.h"
#include "tests/support/logcapture.h"

Q_DECLARE_METATYPE(AdditionalDataItem)

namespace {

// Stands in for the application context: runs "Method:<name> <value>" on the
// method in the variant. "Name" renames, "Lot" sets the lot, "Fail" fails.
class FakeContext : public QObject
{
    Q_OBJECT
public:
    // Every command received, in order, including ones that fail.
    QStringList commands;

public slots:
    // Splits the text after "Method:" at the first space: the part before is the name, and
    // everything after is the value, spaces included. "Name" appends the value to the method name
    // ("CRP" with "-a" gives "CRP-a"), and "Lot" replaces the lot id. Any other name leaves the
    // variant untouched and reports false through both the flag and the return value.
    bool handleScpiCommandMethod(const QString& command, QVariant* method, bool* success)
    {
        commands.append(command);
        bool ok = false;
        if (method) {
            Method edited = method->value<Method>();
            const QString body = command.mid(QStringLiteral("Method:").size());
            const QString name = body.section(QLatin1Char(' '), 0, 0);
            const QString value = body.section(QLatin1Char(' '), 1);
            if (name == QLatin1String("Name")) {
                edited.methodInfo().setMethodName(edited.methodInfo().methodName() + value);
                ok = true;
            } else if (name == QLatin1String("Lot")) {
                edited.methodInfo().setLotId(value);
                ok = true;
            }
            if (ok)
                *method = QVariant::fromValue(edited);
        }
        if (success)
            *success = ok;
        return ok;
    }
};

// Every row starts with option "false", so a "true" in the results can only come from the model.
AdditionalDataItem row(int number, const QString& type, const QString& reference,
                       const QString& name = QString(), const QString& value = QString())
{
    AdditionalDataItem item;
    item.number = number;
    item.type = type;
    item.reference = reference;
    item.name = name;
    item.value = value;
    item.option = QStringLiteral("false");
    return item;
}

// The name "CRP" and lot "L0" are the baseline that each expected result is compared against.
Method methodWithRows(const QList<AdditionalDataItem>& rows)
{
    Method method;
    method.methodInfo().setMethodName(QStringLiteral("CRP"));
    method.methodInfo().setLotId(QStringLiteral("L0"));
    for (const AdditionalDataItem& item : rows)
        method.additionalData().additionalData().setAdditionalDataRow(item);
    return method;
}

QStringList options(const Method& method)
{
    QStringList list;
    for (const AdditionalDataItem& item : method.additionalData().additionalData().items())
        list.append(item.option);
    return list;
}

} // namespace

class TestDataModel : public QObject
{
    Q_OBJECT
private slots:
    void setCurrentMethod_data();
    void setCurrentMethod();
    void runDataSetters();
    void references_data();
    void references();
    void withoutContextTheFirstCommandFails();
};

void TestDataModel::setCurrentMethod_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("name");

    Method method;
    method.methodInfo().setMethodName(QStringLiteral("CRP"));
    QTest::newRow("method") << QVariant::fromValue(method) << "CRP";
    QTest::newRow("invalid variant") << QVariant() << "";
    QTest::newRow("null variant") << QVariant(QVariant::String) << "";
    QTest::newRow("another type") << QVariant(42) << "";
}

void TestDataModel::setCurrentMethod()
{
    QFETCH(QVariant, value);
    QFETCH(QString, name);

    DataModel model;
    QVERIFY(model.init());
    Method previous;
    previous.methodInfo().setMethodName(QStringLiteral("previous"));
    // A method and a sample id are set first so the test can see whether the new value replaces or
    // keeps them.
    model.setCurrentMethod(QVariant::fromValue(previous));
    model.setCurrentSampleId(QStringLiteral("S1"));

    const Method* pointer = model.currentMethod();
    model.setCurrentMethod(value);
    // The pointer stays the same, so the model changes its Method in place; for a variant that
    // holds no Method, the name comes out empty, not "previous".
    QCOMPARE(model.currentMethod(), pointer);
    QCOMPARE(model.currentMethod()->methodInfo().methodName(), name);
    // The sample id survives every case, so replacing the method does not reset the run data.
    QCOMPARE(model.currentRunData()->testSampleId(), QStringLiteral("S1"));
}

void TestDataModel::runDataSetters()
{
    DataModel model;
    DataCollectionBase& base = model;
    bool skip = true;
    base.setCurrentSkipIncubation(skip);
    base.setCurrentUserId(QStringLiteral("op"));
    base.setCurrentDilutionSelection(QStringLiteral("1:4"));
    base.setCurrentSampleId(QStringLiteral("PAT"));
    // The argument is checked to be left as passed.
    QVERIFY(skip);
    const RunData* data = base.currentRunData();
    QVERIFY(data->incuTimeSwitchOff());
    QCOMPARE(data->userId(), QStringLiteral("op"));
    QCOMPARE(data->dilutionInput(), QStringLiteral("1:4"));
    QCOMPARE(data->testSampleId(), QStringLiteral("PAT"));
    QVERIFY(model.inherits("DataCollectionBase"));
    // The class name shows that DataModel has its own meta-object rather than reporting the base
    // class.
    QCOMPARE(model.metaObject()->className(), "DataModel");
}

void TestDataModel::references_data()
{
    QTest::addColumn<QList<AdditionalDataItem>>("rows");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QStringList>("options");

    const QString serum = QStringLiteral("Serum");
    QTest::newRow("no row matches")
        << QList<AdditionalDataItem>{row(1, "METHOD", "Blood", "Lot", "L9")} << serum << false
        << QStringList() << "CRP" << "L0" << QStringList{"false"};
    QTest::newRow("type in mixed case runs; other reference does not")
        << QList<AdditionalDataItem>{row(1, "Method", serum, "Lot", "L5"),
                                     row(2, "METHOD", "Blood", "Lot", "L9")}
        << serum << true << QStringList{"Method:Lot L5"} << "CRP" << "L5"
        << QStringList{"false", "false"};
    QTest::newRow("reference is case-sensitive")
        << QList<AdditionalDataItem>{row(1, "METHOD", "serum", "Lot", "L5")} << serum << false
        << QStringList() << "CRP" << "L0" << QStringList{"false"};
    QTest::newRow("second command sees the first one's change")
        << QList<AdditionalDataItem>{row(1, "METHOD", serum, "Name", "-a"),
                                     row(2, "METHOD", serum, "Name", "-b")}
        << serum << true << QStringList{"Method:Name -a", "Method:Name -b"} << "CRP-a-b" << "L0"
        << QStringList{"false", "false"};
    // Traced: "Lot L5" runs, the MATHEXT row sends no command, and "Fail" fails, so "Name -late"
    // is never sent; the lot and flags go back to L0 and all "false".
    QTest::newRow("a failure stops and leaves the method unchanged")
        << QList<AdditionalDataItem>{row(1, "METHOD", serum, "Lot", "L5"),
                                     row(2, "MATHEXT", serum, "Plugin"),
                                     row(3, "METHOD", serum, "Fail", "x"),
                                     row(4, "METHOD", serum, "Name", "-late")}
        << serum << false << QStringList{"Method:Lot L5", "Method:Fail x"} << "CRP" << "L0"
        << QStringList{"false", "false", "false", "false"};
    // Matching MATHEXT rows are flagged even when no command runs, though the call then returns
    // false.
    QTest::newRow("math extension marked without a method row")
        << QList<AdditionalDataItem>{row(1, "mathext", serum, "Plugin"),
                                     row(2, "MATHEXT", "Blood", "Other")}
        << serum << false << QStringList() << "CRP" << "L0" << QStringList{"true", "false"};
    QTest::newRow("math extension marked with the commands")
        << QList<AdditionalDataItem>{row(1, "METHOD", serum, "Lot", "L5"),
                                     row(2, "MATHEXT", serum, "Plugin")}
        << serum << true << QStringList{"Method:Lot L5"} << "CRP" << "L5"
        << QStringList{"false", "true"};
    // The value reaches the command as given, so a value that looks like a placeholder is not
    // filled again.
    QTest::newRow("placeholders in a value are not expanded again")
        << QList<AdditionalDataItem>{row(1, "METHOD", serum, "Lot", "%1%2")} << serum << true
        << QStringList{"Method:Lot %1%2"} << "CRP" << "%1%2" << QStringList{"false"};
    // Card rows must not carry a second command into the parser.
    QTest::newRow("separator in a value is refused")
        << QList<AdditionalDataItem>{row(1, "METHOD", serum, "Lot", "L5"),
                                     row(2, "METHOD", serum, "Lot", "L6;*RST")}
        << serum << false << QStringList() << "CRP" << "L0" << QStringList{"false", "false"};
    // As with the separator, a refused row means no command is sent at all, not even for a safe
    // row before it.
    QTest::newRow("line break in a name is refused")
        << QList<AdditionalDataItem>{row(1, "METHOD", serum, "Lot\nName", "L5")} << serum << false
        << QStringList() << "CRP" << "L0" << QStringList{"false"};
    QTest::newRow("control character is refused")
        << QList<AdditionalDataItem>{row(1, "METHOD", serum, "Lot", QStringLiteral("L\u00075"))}
        << serum << false << QStringList() << "CRP" << "L0" << QStringList{"false"};
    // Only rows of the requested reference are checked, so an unsafe value under "Blood" does not
    // block "Serum".
    QTest::newRow("unsafe row of another reference does not matter")
        << QList<AdditionalDataItem>{row(1, "METHOD", "Blood", "Lot", "x;y"),
                                     row(2, "METHOD", serum, "Lot", "L5")}
        << serum << true << QStringList{"Method:Lot L5"} << "CRP" << "L5"
        << QStringList{"false", "false"};
}

void TestDataModel::references()
{
    QFETCH(QList<AdditionalDataItem>, rows);
    QFETCH(QString, reference);
    QFETCH(bool, result);
    QFETCH(QStringList, commands);
    QFETCH(QString, name);
    QFETCH(QString, lot);
    QFETCH(QStringList, options);

    DataModel model;
    FakeContext context;
    connect(&model, &DataCollectionBase::doScpiCommand, &context,
            &FakeContext::handleScpiCommandMethod);
    model.setCurrentMethod(QVariant::fromValue(methodWithRows(rows)));

    KT7Test::LogCapture log;
    QCOMPARE(model.setCurrentAddParamReference(reference), result);
    QCOMPARE(context.commands, commands);
    QCOMPARE(model.currentMethod()->methodInfo().methodName(), name);
    QCOMPARE(model.currentMethod()->methodInfo().lotId(), lot);
    // The :: reaches the helper function, since the local options list shadows its name.
    QCOMPARE(::options(*model.currentMethod()), options);
}

void TestDataModel::withoutContextTheFirstCommandFails()
{
    DataModel model;
    model.setCurrentMethod(QVariant::fromValue(methodWithRows(
        {row(1, "MATHEXT", "Serum", "Plugin"), row(2, "METHOD", "Serum", "Lot", "L5")})));
    // With nothing connected to doScpiCommand, the Lot command cannot succeed: the call fails, the
    // MATHEXT row ends unflagged and the lot stays L0.
    QVERIFY(!model.setCurrentAddParamReference(QStringLiteral("Serum")));
    QCOMPARE(::options(*model.currentMethod()), (QStringList{"false", "false"}));
    QCOMPARE(model.currentMethod()->methodInfo().lotId(), QStringLiteral("L0"));
}

QTEST_GUILESS_MAIN(TestDataModel)
#include "tst_datamodel.moc"
