/*
 * Pins down the Qt meta-object interface of five collection and workflow base classes. Each class
 * must derive directly from QObject and declare no properties of its own. Its own signals and
 * slots must match the listed signatures in declaration order. Further cases check what the
 * default arguments of emitError, snapShot and doScpiCommand deliver to a connected receiver.
 */
#include <QtTest>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/measurementworkflowbase.h"
#include "common/servicecollectionbase.h"
#include "tests/support/stubservicecollection.h"

namespace {

// Starts at methodOffset so that only the class's own methods are listed, not those inherited from
// QObject. They are kept in index order, so the comparison also fixes the declaration order.
QStringList methodsOf(const QMetaObject& meta, QMetaMethod::MethodType type)
{
    QStringList result;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == type)
            result << QString::fromLatin1(method.methodSignature());
    }
    return result;
}

// A concrete DataCollectionBase to emit doScpiCommand from. Each override keeps no state and
// returns nothing useful: null, false, true from init, or nothing at all.
class StubData : public DataCollectionBase
{
public:
    bool init() override { return true; }
    const Method* currentMethod() const override { return nullptr; }
    const RunData* currentRunData() const override { return nullptr; }
    Method* currentMethod() override { return nullptr; }
    void setCurrentMethod(const QVariant&) override {}
    void setCurrentSampleId(const QString&) override {}
    void setCurrentSkipIncubation(bool&) override {}
    void setCurrentUserId(const QString&) override {}
    void setCurrentDilutionSelection(const QString&) override {}
    bool setCurrentAddParamReference(const QString&) override { return false; }
};

// Returns null for a name outside the five classes, which metaObjects then fails on through
// QVERIFY.
const QMetaObject* metaObjectOf(const QString& name)
{
    for (const QMetaObject* meta :
         {&ContextBase::staticMetaObject, &BusinessLogicCollectionBase::staticMetaObject,
          &DataCollectionBase::staticMetaObject, &ServiceCollectionBase::staticMetaObject,
          &MeasurementWorkflowBase::staticMetaObject}) {
        if (name == QLatin1String(meta->className()))
            return meta;
    }
    return nullptr;
}

} // namespace

class TestCollectionBases : public QObject
{
    Q_OBJECT
private slots:
    void metaObjects_data();
    void metaObjects();
    void emitErrorDoesNothingByDefault();
    void snapShotWithoutArgument();
    void doScpiCommandWithOnlyTheCommand();
};

void TestCollectionBases::metaObjects_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("signalList");
    QTest::addColumn<QStringList>("slotList");

    QTest::newRow("ContextBase")
        << QStringLiteral("ContextBase") << QStringList{"showNotification(QVariant)"}
        << QStringList{"handleScpiCommandMethod(QString,QVariant*,bool*)",
                       "onRemoteControlChanged(int)"};
    QTest::newRow("BusinessLogicCollectionBase")
        << QStringLiteral("BusinessLogicCollectionBase") << QStringList() << QStringList();
    // moc lists a signal with default arguments once per allowed argument count. doScpiCommand
    // therefore shows up as three entries, the longest first; snapShot below shows up as two in
    // the same way.
    QTest::newRow("DataCollectionBase")
        << QStringLiteral("DataCollectionBase")
        << QStringList{"doScpiCommand(QString,QVariant*,bool*)", "doScpiCommand(QString,QVariant*)",
                       "doScpiCommand(QString)"}
        << QStringList();
    QTest::newRow("ServiceCollectionBase")
        << QStringLiteral("ServiceCollectionBase")
        << QStringList{"showSystemNotification(Global::NotificationType,int,QString,int,QString)",
                       "requestToQuit()", "quit()", "snapShot(QString)", "snapShot()"}
        << QStringList();
    QTest::newRow("MeasurementWorkflowBase")
        << QStringLiteral("MeasurementWorkflowBase")
        << QStringList{"methodBarcodeCardDetected(QVariant)", "newTestSampleId(QString)",
                       "incubationStatusChanged(int,int)", "incubationFinished()",
                       "testStatusChanged(int)", "testFinished()", "processFinished(bool)",
                       "calibrationFinished(bool,QVariant)", "showNotification(QVariant)"}
        << QStringList();
}

void TestCollectionBases::metaObjects()
{
    QFETCH(QString, className);
    const QMetaObject* meta = metaObjectOf(className);
    QVERIFY(meta);
    QFETCH(QStringList, signalList);
    QFETCH(QStringList, slotList);

    // Equality with QObject's meta-object rules out any intermediate QObject base between the
    // class and QObject.
    QCOMPARE(meta->superClass(), &QObject::staticMetaObject);
    // The property count equals the offset only when the class adds no properties of its own.
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());
    QCOMPARE(methodsOf(*meta, QMetaMethod::Signal), signalList);
    QCOMPARE(methodsOf(*meta, QMetaMethod::Slot), slotList);
    // Only ContextBase lists slots here. Its first slot, handleScpiCommandMethod, must also keep
    // these parameter names in its meta-data.
    if (!slotList.isEmpty()) {
        const QMetaMethod handle = meta->method(meta->indexOfSlot(slotList.first().toLatin1()));
        QCOMPARE(handle.parameterNames(),
                 (QList<QByteArray>{"inputCommand", "method", "success"}));
    }
}

// The spy counts nothing, so emitError on this stub does not turn into a showSystemNotification
// signal.
void TestCollectionBases::emitErrorDoesNothingByDefault()
{
    KT7Test::StubServiceCollection services;
    QSignalSpy spy(&services, &ServiceCollectionBase::showSystemNotification);
    services.emitError(Global::ERRORTYPE, 1, QStringLiteral("m"), 2, QStringLiteral("d"));
    QCOMPARE(spy.count(), 0);
}

// The receiver takes a QString, so the argument-less emit must still arrive once, with the default
// filled in as an empty string.
void TestCollectionBases::snapShotWithoutArgument()
{
    KT7Test::StubServiceCollection services;
    QStringList received;
    connect(&services, &ServiceCollectionBase::snapShot, this,
            [&](const QString& name) { received << name; });
    emit services.snapShot();
    QCOMPARE(received.size(), 1);
    QVERIFY(received.first().isEmpty());
}

// Both omitted pointer arguments must reach the three-argument receiver as null. A receiver
// therefore has to check them before writing a result through them.
void TestCollectionBases::doScpiCommandWithOnlyTheCommand()
{
    StubData data;
    QList<QPair<QVariant*, bool*>> received;
    connect(&data, &DataCollectionBase::doScpiCommand, this,
            [&](const QString&, QVariant* method, bool* success) { received << qMakePair(method, success); });
    emit data.doScpiCommand(QStringLiteral("SYST:ERR?"));
    QCOMPARE(received.size(), 1);
    QVERIFY(received.first().first == nullptr);
    QVERIFY(received.first().second == nullptr);
}

QTEST_GUILESS_MAIN(TestCollectionBases)
#include "tst_collectionbases.moc"
