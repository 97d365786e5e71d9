/*
 * Unit tests for the `Method` model and the value types it holds. They cover expiry-date
 * validation against today's date, default values, the longest incubation time over scanned
 * samples, when a method counts as having data, sample and scan queries, additional-data
 * dictionary lookup and replacement, and parameter record defaults. The namespace helpers build
 * one sample, scan, header or item per call. `filledMethod` and `sameMethod` give a fully filled
 * value and a first-element comparison for the thread test. In that test, `Receiver` quits its own
 * thread after one delivery, so the waiting test thread can go on.
 */
#include <QThread>
#include <QtTest>

#include "datahandling/model/method.h"
#include "datahandling/model/protocol11.h"

#include "tests/support/statewait.h"

// These declarations let `QTest` data columns and `QFETCH` hold these types and lists of them.
Q_DECLARE_METATYPE(MethodSampleList)
Q_DECLARE_METATYPE(MethodScanList)
Q_DECLARE_METATYPE(ProtocolBase)

namespace {

// The IPM text is always "ipm-" plus the name, so "Serum" gives "ipm-Serum", as `sampleQueries`
// expects. `skip` sets the incubation switch-off flag that `isSkipAllowed` reports.
MethodSampleList sample(int no, int incuTime, const QString& name = QString(), bool skip = false)
{
    MethodSampleList s;
    s.setSampleNo(no);
    s.setIncuTime(incuTime);
    s.setSampleName(name);
    s.setIncubationSwitchOffAllowed(skip);
    s.setIpmText(QStringLiteral("ipm-") + name);
    return s;
}

MethodScanList scan(int no, int sampleNo, const QString& roi)
{
    MethodScanList s;
    s.setScanNo(no);
    s.setSampleNo(sampleNo);
    s.setRoiId(roi);
    return s;
}

ProtocolBase header(int number, int version)
{
    ProtocolBase h;
    h.setNumber(number);
    h.setVersion(version);
    return h;
}

// The name is derived from the number, so number 3 gets "name3", which `dictionaryLookups` reads
// back.
AdditionalDataItem item(int number, const QString& type, const QString& reference = QString())
{
    AdditionalDataItem i;
    i.number = number;
    i.type = type;
    i.reference = reference;
    i.name = QStringLiteral("name%1").arg(number);
    return i;
}

// A method with something in every member, for copies across threads.
Method filledMethod()
{
    Method m;
    m.methodInfo().setMethodName(QStringLiteral("CRP"));
    m.methodInfo().setExpiryDate(QStringLiteral("2031-01-31"));
    m.protocolInfoList().append(header(12, 1));
    m.scanList().append(scan(1, 1, QStringLiteral("roi1")));
    m.sampleList().append(sample(1, 300, QStringLiteral("Serum")));
    ParameterData p;
    p.setName(QStringLiteral("T1"));
    p.setNumber(4);
    // A single default bin makes the bin count that `sameMethod` compares 1 rather than 0.
    p.binList().append(ParaBinData());
    m.parameterList().append(p);
    FinalEvalResultRow row;
    row.setResult(QStringLiteral("positive"));
    row.condition().append(qMakePair(1, 2));
    m.finalEvaluationMatrix().append(row);
    m.additionalData().setNumber(16);
    m.additionalData().additionalData().setAdditionalDataRow(item(1, QStringLiteral("MATHEXT")));
    return m;
}

// Only the first element of each list is compared, plus the sizes of the protocol list and of the
// additional items. `value(0)` yields a default element on an empty list, so two empty lists also
// compare equal.
bool sameMethod(const Method& a, const Method& b)
{
    return a.methodInfo().methodName() == b.methodInfo().methodName()
           && a.methodInfo().expiryDate() == b.methodInfo().expiryDate()
           && a.protocolInfoList().size() == b.protocolInfoList().size()
           && a.protocolInfoList().value(0).number() == b.protocolInfoList().value(0).number()
           && a.scanList().value(0).roiId() == b.scanList().value(0).roiId()
           && a.sampleList().value(0).incuTime() == b.sampleList().value(0).incuTime()
           && a.parameterList().value(0).name() == b.parameterList().value(0).name()
           && a.parameterList().value(0).binList().size() == b.parameterList().value(0).binList().size()
           && a.finalEvaluationMatrix().value(0).condition() == b.finalEvaluationMatrix().value(0).condition()
           && a.additionalData().number() == b.additionalData().number()
           && a.additionalData().additionalData().items().size()
                  == b.additionalData().additionalData().items().size();
}

// This object is moved to the worker thread, so its slot runs there. It records the delivered
// value and the id of the thread it ran on.
class Receiver : public QObject
{
    Q_OBJECT
public:
    Method received;
    Qt::HANDLE thread = nullptr;
public slots:
    void receive(const QVariant& value)
    {
        received = value.value<Method>();
        thread = QThread::currentThreadId();
        // This quits the event loop of the thread running the slot, which is the worker. Without
        // it, `thread.wait` in the test would run into its timeout and fail.
        QThread::currentThread()->quit();
    }
};

class Sender : public QObject
{
    Q_OBJECT
signals:
    void send(const QVariant& value);
};

} // namespace

class TestMethod : public QObject
{
    Q_OBJECT
private slots:
    void expiryDate_data();
    void expiryDate();
    void defaults();
    void maxIncubationTime_data();
    void maxIncubationTime();
    void isDataAvailable_data();
    void isDataAvailable();
    void sampleQueries();
    void mathExtensionRequired();
    void protocolHeaders();
    void dictionaryLookups();
    void setAdditionalDataRow();
    void parameterRecords();
    void crossesThreadsInsideVariant();
};

// Dates are built from today so the rows keep their meaning whenever the test runs. An empty
// string is expected to be valid, and a past date invalid.
void TestMethod::expiryDate_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<bool>("valid");
    const QDate today = QDate::currentDate();
    QTest::newRow("empty never expires") << QString() << true;
    QTest::newRow("today") << today.toString(Qt::ISODate) << true;
    QTest::newRow("tomorrow") << today.addDays(1).toString(Qt::ISODate) << true;
    QTest::newRow("yesterday") << today.addDays(-1).toString(Qt::ISODate) << false;
    // The year is far in the future, so this row can only fail because the day does not exist, not
    // because it has passed.
    QTest::newRow("February 30th") << QStringLiteral("2099-02-30") << false;
    QTest::newRow("not a date") << QStringLiteral("soon") << false;
}

void TestMethod::expiryDate()
{
    QFETCH(QString, expiry);
    QFETCH(bool, valid);
    MethodInfo info;
    info.setExpiryDate(expiry);
    QCOMPARE(info.isExpiryDateValid(), valid);
}

// A default `MethodInfo` reports -1 for every count, which tells an unset count apart from a real
// zero.
void TestMethod::defaults()
{
    const MethodInfo info;
    QCOMPARE(info.scanCount(), -1);
    QCOMPARE(info.sampleCount(), -1);
    QCOMPARE(info.paraCount(), -1);
    QCOMPARE(info.evalCount(), -1);
    QVERIFY(info.methodName().isEmpty() && info.customized().isEmpty());

    const Method method;
    QCOMPARE(method.additionalData().number(), -1);
    QCOMPARE(method.additionalData().version(), -1);
    QVERIFY(!method.isDataAvailable());
    QVERIFY(!method.isSkipAllowed());
    QCOMPARE(method.maxIncubationTime(), 0);

    const MethodSampleList s;
    QCOMPARE(s.sampleNo(), -1);
    QCOMPARE(s.dilutionFactor(), 1.0);
    const MethodScanList sc;
    QCOMPARE(sc.scanNo(), -1);
    QCOMPARE(sc.sampleNo(), -1);
}

// Only samples that some scan refers to count towards the maximum. With samples of 300 and 600,
// scanning only sample 1 gives 300, scanning both gives 600, and no scans gives 0.
void TestMethod::maxIncubationTime_data()
{
    QTest::addColumn<QList<MethodSampleList>>("samples");
    QTest::addColumn<QList<MethodScanList>>("scans");
    QTest::addColumn<int>("expected");

    const QList<MethodSampleList> two = {sample(1, 300), sample(2, 600)};
    QTest::newRow("only sample 1 scanned") << two << QList<MethodScanList>{scan(1, 1, "A")} << 300;
    QTest::newRow("both scanned")
        << two << QList<MethodScanList>{scan(1, 1, "A"), scan(2, 2, "B")} << 600;
    QTest::newRow("no scans") << two << QList<MethodScanList>() << 0;
    // A single scanned sample of -5 still yields 0, so the result never drops below 0.
    QTest::newRow("negative time never raises")
        << QList<MethodSampleList>{sample(1, -5)} << QList<MethodScanList>{scan(1, 1, "A")} << 0;
}

void TestMethod::maxIncubationTime()
{
    QFETCH(QList<MethodSampleList>, samples);
    QFETCH(QList<MethodScanList>, scans);
    QFETCH(int, expected);
    Method m;
    m.sampleList() = samples;
    m.scanList() = scans;
    QCOMPARE(m.maxIncubationTime(), expected);
}

// Number 12 with version 0 has no data, but version 1 has. Number 0 already counts at version 0,
// but not at -1. An empty list has no data.
void TestMethod::isDataAvailable_data()
{
    QTest::addColumn<QList<ProtocolBase>>("headers");
    QTest::addColumn<bool>("expected");
    QTest::newRow("none") << QList<ProtocolBase>() << false;
    QTest::newRow("card version 0") << QList<ProtocolBase>{header(12, 0)} << false;
    QTest::newRow("card version 1") << QList<ProtocolBase>{header(12, 1)} << true;
    QTest::newRow("remote version 0") << QList<ProtocolBase>{header(0, 0)} << true;
    QTest::newRow("remote version -1") << QList<ProtocolBase>{header(0, -1)} << false;
    // The first header alone (16, version 1) is not what these rows rely on; the row expects the
    // second header (12, version 3) to make the result true.
    QTest::newRow("second header decides") << QList<ProtocolBase>{header(16, 1), header(12, 3)} << true;
}

void TestMethod::isDataAvailable()
{
    QFETCH(QList<ProtocolBase>, headers);
    QFETCH(bool, expected);
    Method m;
    m.protocolInfoList() = headers;
    QCOMPARE(m.isDataAvailable(), expected);
}

// Scans 1 and 3 both point at sample 2 with ROI "A". `roiIdList(2)` therefore returns "A" twice:
// duplicates are kept and follow scan order.
void TestMethod::sampleQueries()
{
    Method m;
    m.sampleList() = {sample(1, 0, QStringLiteral("Serum")), sample(2, 0, QStringLiteral("Blood"), true)};
    m.scanList() = {scan(1, 2, "A"), scan(2, 1, "B"), scan(3, 2, "A")};

    QCOMPARE(m.roiIdList(2), (QList<QString>{"A", "A"}));
    QVERIFY(m.roiIdList(7).isEmpty());
    QCOMPARE(m.ipmTextList(), (QList<QString>{"ipm-Serum", "ipm-Blood"}));
    // True because sample 2 was built with switch-off allowed, even though sample 1 was not.
    QVERIFY(m.isSkipAllowed());

    // `ok` is set to true before each out-of-range call, so a false value proves the call itself
    // cleared it.
    bool ok = true;
    QVERIFY(m.ipmName(0, &ok).isEmpty());
    QVERIFY(!ok);
    ok = true;
    // Sample numbers 1 and 2 exist here, so both 0 and 3 are outside and must return an empty
    // name.
    QVERIFY(m.ipmName(3, &ok).isEmpty());
    QVERIFY(!ok);
    QCOMPARE(m.ipmName(1, &ok), QStringLiteral("Serum"));
    QVERIFY(ok);
    // The flag pointer is optional, and the name is still returned without it.
    QCOMPARE(m.ipmName(2), QStringLiteral("Blood"));
}

// The type test ignores case: "METHOD" does not trigger it, while a lowercase "mathext" row does.
void TestMethod::mathExtensionRequired()
{
    Method m;
    QVERIFY(!m.isExternMathExtensionRequired());
    m.additionalData().additionalData().setAdditionalDataRow(item(1, QStringLiteral("METHOD")));
    QVERIFY(!m.isExternMathExtensionRequired());
    m.additionalData().additionalData().setAdditionalDataRow(item(2, QStringLiteral("mathext")));
    QVERIFY(m.isExternMathExtensionRequired());
}

// A fresh header uses -1 for number and version, 0 for checksum and -2 for storage location.
void TestMethod::protocolHeaders()
{
    const ProtocolBase fresh;
    QCOMPARE(fresh.number(), -1);
    QCOMPARE(fresh.version(), -1);
    QCOMPARE(fresh.checksum(), 0LL);
    QCOMPARE(fresh.storageLocation(), -2);
    QVERIFY(fresh.text().isEmpty());

    Protocol11 cassette;
    cassette.setNumber(11);
    cassette.setVersion(2);
    // This value lies above the signed 32-bit range, so the comparison shows the checksum keeps
    // all 32 bits.
    cassette.setChecksum(0xFFFFFFFFLL);
    cassette.setStorageLocation(1);
    cassette.setText(QStringLiteral("11:2:"));
    cassette.setProductId(QStringLiteral("P1"));
    cassette.setLotId(QStringLiteral("L1"));

    ProtocolBase copy;
    // `setProtocolInfo` copies the header fields from the `Protocol11` through its base part.
    copy.setProtocolInfo(cassette);
    QCOMPARE(copy.checksum(), 0xFFFFFFFFLL);
    QCOMPARE(copy.text(), QStringLiteral("11:2:"));

    // Through the base: only the header is reset.
    ProtocolBase& base = cassette;
    base.reset();
    QCOMPARE(cassette.number(), -1);
    QCOMPARE(cassette.storageLocation(), -2);
    QVERIFY(cassette.text().isEmpty());
    // Product and lot ids belong to `Protocol11`, not the header, so `reset` through the base
    // leaves them as set.
    QCOMPARE(cassette.productId(), QStringLiteral("P1"));
    QCOMPARE(cassette.lotId(), QStringLiteral("L1"));

    MethodAdditionalData data;
    QVERIFY(!data.isDataAvailable());
    // Additional data counts as available once a header with number 16 and version 1 is set.
    data.setProtocolInfo(header(16, 1));
    QVERIFY(data.isDataAvailable());
}

// Lookups match type and reference ignoring case. Adding a reference narrows the match: only item
// 2 has type METHOD and reference Ref-A.
void TestMethod::dictionaryLookups()
{
    MethodAdditionalDataDictionary dict;
    dict.setAdditionalDataRow(item(1, QStringLiteral("MATHEXT"), QStringLiteral("Ref-A")));
    dict.setAdditionalDataRow(item(2, QStringLiteral("METHOD"), QStringLiteral("Ref-A")));
    dict.setAdditionalDataRow(item(3, QStringLiteral("METHOD"), QStringLiteral("Ref-B")));

    QCOMPARE(dict.dataList(QStringLiteral("mathext")).size(), 1);
    QCOMPARE(dict.dataList(QStringLiteral("method")).size(), 2);
    const QList<AdditionalDataItem> found = dict.dataList(QStringLiteral("Method"), QStringLiteral("ref-a"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().number, 2);
    QVERIFY(dict.dataList(QStringLiteral("METHOD"), QStringLiteral("Ref-C")).isEmpty());

    QCOMPARE(dict.additionalDataRow(3).name, QStringLiteral("name3"));
    // A missing number returns an empty item with number 0.
    const AdditionalDataItem& missing = dict.additionalDataRow(5);
    QCOMPARE(missing.number, 0);
    QVERIFY(missing.name.isEmpty() && missing.type.isEmpty());
    // Numbers 5 and 9 return the same address, so every miss yields one shared empty item rather
    // than a new one.
    QCOMPARE(&dict.additionalDataRow(9), &missing);
}

void TestMethod::setAdditionalDataRow()
{
    MethodAdditionalDataDictionary dict;
    // Number 0 is accepted (the call returns true) but nothing is stored. The same holds for -3
    // below.
    QVERIFY(dict.setAdditionalDataRow(item(0, "X")));
    QVERIFY(dict.items().isEmpty());
    QVERIFY(dict.setAdditionalDataRow(item(1, "X")));
    QVERIFY(dict.setAdditionalDataRow(item(2, "X")));
    QCOMPARE(dict.items().size(), 2);

    // Reusing number 2 replaces that entry in place: the size stays 2 and index 1 takes the new
    // type and value.
    AdditionalDataItem replacement = item(2, QStringLiteral("Y"), QStringLiteral("R"));
    replacement.value = QStringLiteral("new");
    QVERIFY(dict.setAdditionalDataRow(replacement));
    QCOMPARE(dict.items().size(), 2);
    QCOMPARE(dict.items().at(1).type, QStringLiteral("Y"));
    QCOMPARE(dict.items().at(1).value, QStringLiteral("new"));

    QVERIFY(dict.setAdditionalDataRow(item(-3, "X")));
    QCOMPARE(dict.items().size(), 2);
}

// The defaults checked here include report on, dilution off, a tolerance of 1.0, slope 2.0 and
// calibration format 1.
void TestMethod::parameterRecords()
{
    ParameterData p;
    QCOMPARE(p.number(), 0);
    QVERIFY(p.report());
    QVERIFY(!p.applyDilutionFactor());
    QVERIFY(p.binList().isEmpty());
    QCOMPARE(p.info().tol(), 1.0);
    QVERIFY(p.info().highestPeak());
    QCOMPARE(p.evalInfo().left(), 1.0);
    QCOMPARE(p.evalInfo().right(), 1.0);
    QCOMPARE(p.evalInfo().slope(), 2.0);
    QCOMPARE(p.evalCal().format(), 1);

    ParaEvalCalData cal;
    cal.setFct(3);
    cal.setFormat(4);
    cal.setMin(0.5);
    cal.setMax(99.5);
    cal.setName(QStringLiteral("CRP"));
    cal.setUnit(QStringLiteral("mg/l"));
    cal.setFunctionParameter(QStringLiteral("1;2;3"));
    p.setEvalCal(cal);
    QCOMPARE(p.evalCal().fct(), 3);
    QCOMPARE(p.evalCal().format(), 4);
    QCOMPARE(p.evalCal().min(), 0.5);
    QCOMPARE(p.evalCal().max(), 99.5);
    QCOMPARE(p.evalCal().name(), QStringLiteral("CRP"));
    QCOMPARE(p.evalCal().unit(), QStringLiteral("mg/l"));
    QCOMPARE(p.evalCal().functionParameter(), QStringLiteral("1;2;3"));

    // The AC and BC ratio records are separate objects, so setting AC leaves BC at fct 0 with
    // empty parameters.
    p.evalRatioAC().setFct(2);
    p.evalRatioAC().setPar(QStringLiteral("0.5"));
    QCOMPARE(p.evalRatioBC().fct(), 0);
    QVERIFY(p.evalRatioBC().par().isEmpty());

    const FinalEvalResultRow row;
    QCOMPARE(row.no(), -1);
    QVERIFY(row.result().isEmpty());
    QVERIFY(row.condition().isEmpty());
}

// The `Method` travels inside a `QVariant` over a queued connection to an object in another
// thread.
void TestMethod::crossesThreadsInsideVariant()
{
    QThread thread;
    Receiver receiver;
    // The receiver is moved before the thread starts, so its slot is queued to the worker's event
    // loop from the first emit.
    receiver.moveToThread(&thread);
    Sender sender;
    connect(&sender, &Sender::send, &receiver, &Receiver::receive, Qt::QueuedConnection);
    thread.start();

    const Method sent = filledMethod();
    emit sender.send(QVariant::fromValue(sent));
    // `wait` returns only after the slot has quit the worker's loop. Failing here means the value
    // was never delivered.
    QVERIFY(thread.wait(KT7Test::kStateWaitMs));

    // A different thread id shows the slot ran on the worker, not inline on the test thread.
    QVERIFY(receiver.thread != QThread::currentThreadId());
    QVERIFY(sameMethod(receiver.received, sent));
    // The type registered under the name "Method" must be the same id that `QVariant::fromValue`
    // uses.
    QCOMPARE(QMetaType::type("Method"), qMetaTypeId<Method>());
}

QTEST_GUILESS_MAIN(TestMethod)
#include "tst_method.moc"
