/*
 * Checks the list items Result, Test and User the way QML reaches them, through the Qt meta-object
 * system. makeItem builds one item per kind name. setterEmitsOnlyOnChange finds a property by
 * name, spies on its notify signal and writes through QMetaProperty, so each row can cover any
 * notifying property without calling typed setters. The other checks read constructor arguments
 * back through getters, scan User's meta-object for anything password-like, and capture the debug
 * lines User writes when it is built and when it is destroyed.
 */
#include <QtTest>

#include "common/result.h"
#include "common/test.h"
#include "common/user.h"
#include "tests/support/logcapture.h"

#include <memory>

namespace {

// A fixed UTC instant, used both to build items and as the date that "same" and "later" rows are
// measured from.
const QDateTime kResultTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);

// Returns an unparented item for a row's kind string, or null for an unknown kind, which the
// caller's QVERIFY then reports. "ResultWithText" differs from "Result" by the text "positive" and
// selected set to true, so rows can start from a non-empty text and a selected result.
std::unique_ptr<QObject> makeItem(const QString& kind)
{
    if (kind == QLatin1String("Result"))
        return std::make_unique<Result>(17, QStringLiteral("CRP"), kResultTime, QStringLiteral("S-1"), false, nullptr);
    if (kind == QLatin1String("ResultWithText"))
        return std::make_unique<Result>(17, QStringLiteral("CRP"), kResultTime, QStringLiteral("S-1"),
                                        QStringLiteral("positive"), true, nullptr);
    if (kind == QLatin1String("Test"))
        return std::make_unique<Test>(QStringLiteral("CRP"), QStringLiteral("L1"), QStringLiteral("P1"),
                                      QStringLiteral("2027-01-31"), false, nullptr);
    if (kind == QLatin1String("User"))
        return std::make_unique<User>(QStringLiteral("admin"), QStringLiteral("Administrator"), true, nullptr);
    return nullptr;
}

} // namespace

class TestListItems : public QObject
{
    Q_OBJECT
private slots:
    void setterEmitsOnlyOnChange_data();
    void setterEmitsOnlyOnChange();
    void constructorsStoreArguments();
    void userCarriesNoPassword();
    void userWritesItsTwoDebugLines();
};

void TestListItems::setterEmitsOnlyOnChange_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("sameValue");
    QTest::addColumn<QVariant>("newValue");

    // One second after kResultTime, so this is a different instant and must notify.
    const QVariant later = kResultTime.addSecs(1);
    // The same instant written in another time zone is the same date and time.
    const QVariant sameInstant = kResultTime.toOffsetFromUtc(3600);

    QTest::newRow("Result name") << "Result" << QByteArray("name") << QVariant("CRP") << QVariant("CRP 2");
    QTest::newRow("Result date") << "Result" << QByteArray("date") << sameInstant << later;
    // An empty string counts as a change from "S-1", so clearing a property must still emit.
    QTest::newRow("Result patientId") << "Result" << QByteArray("patientId") << QVariant("S-1") << QVariant("");
    QTest::newRow("Result resultText empty") << "Result" << QByteArray("resultText") << QVariant("")
                                             << QVariant("negative");
    QTest::newRow("Result resultText") << "ResultWithText" << QByteArray("resultText") << QVariant("positive")
                                       << QVariant("");
    // 0 is a change from 17, so zero is not treated as "unset".
    QTest::newRow("Result runNumber") << "Result" << QByteArray("runNumber") << QVariant(17) << QVariant(0);
    QTest::newRow("Result selected") << "Result" << QByteArray("selected") << QVariant(false) << QVariant(true);
    QTest::newRow("Result deselected") << "ResultWithText" << QByteArray("selected") << QVariant(true)
                                       << QVariant(false);
    // "crp" differs from "CRP" only by case and must notify, so the setter compares with case
    // sensitivity.
    QTest::newRow("Test name") << "Test" << QByteArray("name") << QVariant("CRP") << QVariant("crp");
    QTest::newRow("Test productId") << "Test" << QByteArray("productId") << QVariant("P1") << QVariant("P2");
    QTest::newRow("Test lotId") << "Test" << QByteArray("lotId") << QVariant("L1") << QVariant("L2");
    QTest::newRow("Test expiryDate") << "Test" << QByteArray("expiryDate") << QVariant("2027-01-31")
                                     << QVariant("2027-02-28");
    QTest::newRow("Test selected") << "Test" << QByteArray("selected") << QVariant(false) << QVariant(true);
    QTest::newRow("User userId") << "User" << QByteArray("userId") << QVariant("admin") << QVariant("service");
    QTest::newRow("User userRole") << "User" << QByteArray("userRole") << QVariant("Administrator")
                                   << QVariant("User");
    QTest::newRow("User deselected") << "User" << QByteArray("selected") << QVariant(true) << QVariant(false);
}

void TestListItems::setterEmitsOnlyOnChange()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, sameValue);
    QFETCH(QVariant, newValue);

    const std::unique_ptr<QObject> item = makeItem(kind);
    QVERIFY(item);
    const QMetaObject* meta = item->metaObject();
    // An unknown name gives index -1, and property(-1) is an invalid QMetaProperty, which the next
    // check reports.
    const QMetaProperty metaProperty = meta->property(meta->indexOfProperty(property.constData()));
    QVERIFY(metaProperty.isValid());
    QVERIFY(metaProperty.hasNotifySignal());
    // The string form of QSignalSpy needs the SIGNAL() prefix "2" in front of the method
    // signature, built here from the property's own notify signal.
    QSignalSpy spy(item.get(), QByteArray("2" + metaProperty.notifySignal().methodSignature()).constData());
    QVERIFY(spy.isValid());

    // Writing the value the item already holds must succeed without emitting.
    QVERIFY(metaProperty.write(item.get(), sameValue));
    QCOMPARE(spy.count(), 0);

    QVERIFY(metaProperty.write(item.get(), newValue));
    QCOMPARE(spy.count(), 1);
    // The signal's single argument is the value the property now reads.
    QCOMPARE(spy.first().first(), metaProperty.read(item.get()));
    // Compared as strings so that QDateTime, int and bool rows can share one check.
    QCOMPARE(metaProperty.read(item.get()).toString(), newValue.toString());

    // The same new value a second time: still one signal in all.
    QVERIFY(metaProperty.write(item.get(), newValue));
    QCOMPARE(spy.count(), 1);
}

void TestListItems::constructorsStoreArguments()
{
    // This constructor takes no result text, so the text stays empty, and a nullptr parent leaves
    // the item without a parent.
    const Result result(17, QStringLiteral("CRP"), kResultTime, QStringLiteral("S-1"), true, nullptr);
    QCOMPARE(result.getRunNumber(), 17);
    QCOMPARE(result.getName(), QStringLiteral("CRP"));
    QCOMPARE(result.getDate(), kResultTime);
    QCOMPARE(result.getPatientId(), QStringLiteral("S-1"));
    QCOMPARE(result.getSelected(), true);
    QVERIFY(result.getResultText().isEmpty());
    QVERIFY(!result.parent());

    const Test test(QStringLiteral("A"), QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("2027-01-31"),
                    false, nullptr);
    QCOMPARE(test.getName(), QStringLiteral("A"));
    QCOMPARE(test.getLotId(), QStringLiteral("L1"));
    QCOMPARE(test.getProductId(), QStringLiteral("P1"));
    QCOMPARE(test.getExpiryDate(), QStringLiteral("2027-01-31"));
    QCOMPARE(test.getSelected(), false);
}

void TestListItems::userCarriesNoPassword()
{
    // QML reads items by property and invokable method; none may lead to a password.
    const QMetaObject& meta = User::staticMetaObject;
    // Both loops start at 0, so inherited QObject members are scanned too, and lower-casing each
    // name catches "pass" in any letter case.
    for (int i = 0; i < meta.propertyCount(); ++i)
        QVERIFY2(!QByteArray(meta.property(i).name()).toLower().contains("pass"), meta.property(i).name());
    for (int i = 0; i < meta.methodCount(); ++i)
        QVERIFY2(!meta.method(i).methodSignature().toLower().contains("pass"),
                 meta.method(i).methodSignature().constData());
}

void TestListItems::userWritesItsTwoDebugLines()
{
    // Messages are collected from here on, and the inner scope ends the user's life before the
    // second check.
    KT7Test::LogCapture log;
    {
        const User user(QStringLiteral("admin"), QStringLiteral("Administrator"), false, nullptr);
        // While the user is alive, only the construction line has been written.
        QCOMPARE(log.messages(QtDebugMsg), QStringList{QStringLiteral("-----user instance-----")});
    }
    // Destruction adds exactly one more debug line, after the first one.
    QCOMPARE(log.messages(QtDebugMsg),
             (QStringList{QStringLiteral("-----user instance-----"), QStringLiteral("-----delete user instance ----")}));
}

QTEST_GUILESS_MAIN(TestListItems)
#include "tst_listitems.moc"
