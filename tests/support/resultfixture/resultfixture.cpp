/*
 * Builds a fully filled run for tests of the result database, along with SQL helpers. The helpers
 * count the rows of every result table, read single values, install and drop a failing trigger,
 * search the file and its log for bytes, and overwrite one page on disk. ResultFile owns a
 * temporary folder holding a system settings file and a DataBaseResult opened on result.db, and
 * reopen replaces both objects to open the same file again. Every value fixtureRun passes depends
 * only on its arguments.
 */
#include "tests/support/resultfixture/resultfixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <cmath>

#include "common/settings_system.h"

namespace KT7Test {

namespace {

// Parameter 3, where present, is the only one not reported and the only one read from scan 2. Each
// bin limit grows with the parameter number, e.g. 1.5 for P3.
Method fixtureMethod(int parameters)
{
    Method m;
    MethodInfo& info = m.methodInfo();
    info.setMethodName(QStringLiteral("CRP quantitative"));
    info.setLotId(QStringLiteral("L2024.2"));
    info.setProductId(QStringLiteral("P-100"));
    info.setMethodVersion(QStringLiteral("3"));
    info.setExpiryDate(QStringLiteral("2030-06-30"));
    info.setSampleCount(2);
    info.setScanCount(2);
    info.setParaCount(parameters);
    info.setEvalCount(1);
    info.setCustomized(QStringLiteral("ward 4"));

    ProtocolBase card;
    card.setNumber(12);
    card.setVersion(1);
    card.setText(QStringLiteral("12:1:0:'quoted'"));
    m.protocolInfoList() = {card};

    for (int no = 1; no <= 2; ++no) {
        MethodSampleList sample;
        sample.setSampleNo(no);
        sample.setSampleName(QStringLiteral("Sample %1").arg(no));
        sample.setDilutionAllowed(no == 1);
        // Only sample 1 allows dilution. Factors and incubation times scale with the number: 2.5
        // and 600 for sample 1, 5.0 and 1200 for sample 2.
        sample.setDilutionFactor(2.5 * no);
        sample.setIncuTime(600 * no);
        sample.setIpmText(QStringLiteral("ipm-%1").arg(no));
        m.sampleList().append(sample);

        MethodScanList scan;
        scan.setScanNo(no);
        scan.setNoise(3);
        scan.setXStart(10);
        scan.setXEnd(80);
        scan.setRoiId(QStringLiteral("roi-%1").arg(no));
        scan.setSampleNo(no);
        m.scanList().append(scan);
    }

    for (int no = 1; no <= parameters; ++no) {
        ParameterData parameter;
        parameter.setName(QStringLiteral("P%1").arg(no));
        parameter.setNumber(no);
        parameter.setReport(no != 3);
        parameter.info().setScanNo(no == 3 ? 2 : 1);
        parameter.info().setPosition(40.0 + no);
        parameter.evalCal().setName(QStringLiteral("CRP"));
        parameter.evalCal().setUnit(QStringLiteral("mg/l"));
        parameter.evalCal().setMax(1234567.0);
        parameter.evalCal().setMin(0.125);
        ParaBinData bin;
        bin.setNo(1);
        bin.setLimit(0.5 * no);
        bin.setResult(QStringLiteral("low"));
        parameter.setBinList({bin});
        m.parameterList().append(parameter);
    }

    FinalEvalResultRow row;
    row.setNo(1);
    row.setResult(QStringLiteral("positive"));
    row.setCondition({qMakePair(1, 2), qMakePair(2, -1)});
    m.setFinalEvaluationMatrix({row});

    MethodAdditionalData& additional = m.additionalData();
    additional.setNumber(16);
    additional.setVersion(1);
    additional.methodInfo().setMethodName(QStringLiteral("CRP add"));
    additional.methodInfo().setLotId(QStringLiteral("L2024"));
    additional.methodInfo().setProductId(QStringLiteral("P-100"));
    for (int no = 1; no <= 2; ++no) {
        AdditionalDataItem item;
        item.number = no;
        item.name = QStringLiteral("Item %1").arg(no);
        item.value = QStringLiteral("1.5");
        item.unit = QStringLiteral("mg/l");
        item.type = QStringLiteral("METHOD");
        additional.additionalData().setAdditionalDataRow(item);
    }
    return m;
}

TParameterResult fixtureResult(int k)
{
    TParameterResult r;
    r.intensity = 1.5 * k;
    r.peakStart = 100 * k;
    r.peakEnd = 100 * k + 50;
    r.area = 1234.5678 * k;
    r.height = 12.5 * k;
    r.average = -2.25;
    r.binResult = QStringLiteral("bin %1").arg(k);
    r.paramBinNo = k;
    r.binResultState = -k;
    r.noPeak = k == 3;
    r.xPos = 1000 * k;
    // peakResult is the only result value that scales with k, e.g. 24.6913578 for k = 2. noPeak is
    // set only for k = 3, and binResultState is the negative of k.
    r.peakResult.SetResult(12.3456789 * k, true, QStringLiteral("AU"), QString(), 2);
    r.ratioBc.SetResult(0.25, true, QStringLiteral("B/C"), QString(), 3);
    r.concentration.SetResult(7.0, true, QStringLiteral("mg/l"), QString(), 1);
    r.ratioAc.SetResult(0.0, false, QStringLiteral("A/C"), QStringLiteral("---"), 2);
    r.concentrationWithDilutionFactor.SetResult(17.5, true, QStringLiteral("mg/l"), QString(), 1);
    r.ratioBcOrg.SetResult(0.125, true, QStringLiteral("B/C"), QString(), 2);
    r.ratioAcOrg.SetResult(1e-9, false, QString(), QStringLiteral("n/a"), 2);
    return r;
}

// The bytes come from a shift-and-xor sequence started at a fixed value plus seed, so the content
// depends only on bytes and seed. fixtureRun passes runNo * 2 + no, e.g. seeds 3 and 4 for run 1.
QByteArray image(int bytes, int seed)
{
    QByteArray data(bytes, Qt::Uninitialized);
    quint32 state = 2463534242u + static_cast<quint32>(seed);
    for (int i = 0; i < bytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        data[i] = static_cast<char>(state);
    }
    return data;
}

} // namespace

RunInfo fixtureRun(int runNo, int imageBytes, int parameters)
{
    RunInfo run;
    run.reset();
    const Method method = fixtureMethod(parameters);
    run.setMethod(&method);

    RunData& data = *run.runData();
    data.setTestSampleId(QStringLiteral("PAT-%1").arg(runNo));
    data.setUserId(QStringLiteral("admin"));
    data.setCreateDate(QStringLiteral("2026-12-12 10:11:12"));
    data.setDeviceId(QStringLiteral("KT7-01"));
    data.setSerialNo(QStringLiteral("SN123"));
    data.setIswId(QStringLiteral("XERA16-SF-0002"));
    data.setIswVersion(QStringLiteral("1.2.0.16677"));
    data.setRunNumber(runNo);
    data.setIncuTimeSwitchOff(true);
    data.setDilutionInput(QStringLiteral("1:2 (serum)"));

    run.resultData()->SetMethodResult(QStringLiteral("positive"));
    QString org = QStringLiteral("positive (org)");
    run.resultData()->SetMethodResultOrg(&org);
    QVector<TParameterResult> results;
    for (int k = 1; k <= parameters; ++k)
        results.append(fixtureResult(k));
    run.resultData()->ParameterResult() = results;

    RawData& raw = *run.rawData();
    for (int no = 1; no <= 2; ++no) {
        // The sample just added is read back as a copy and given an external temperature of 22.75
        // or 23.75 with unit C. It is then handed back through setSampleDataItem.
        raw.setSampleData(no, image(imageBytes, runNo * 2 + no), 36.5 + no, 22.25, 45.5);
        RawDataSample sample = raw.samples().last();
        sample.setExternalTemperature(21.75 + no, QStringLiteral("C"));
        raw.setSampleDataItem(sample);

        std::vector<double> curve(Scan::AxisPoints);
        // A sine whose frequency grows with the scan number, plus a small slope, so the stored
        // doubles carry many significant digits. For example, i = 100 and no = 1 gives about
        // 841.59.
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = 1000.0 * std::sin(0.01 * double(i) * no) + 0.001234567 * double(i);
        Scan scan;
        scan.setData(no, 1, int(curve.size()), curve, QStringLiteral("Sample %1").arg(no));
        raw.scans().append(scan);
    }
    return run;
}

QStringList resultTables()
{
    return {"resultlist",       "subresultlist",    "samplelist",      "rawdatalist",     "methodlist",
            "protocollist",     "methodadddatalist", "methodsamplelist", "methodscanlist", "methodparamlist",
            "methodparambin",   "methodevaluation", "evaluationcondition"};
}

// A table whose count query fails reads as 0, through the invalid value scalar returns.
QMap<QString, int> tableCounts(QSqlDatabase db)
{
    QMap<QString, int> counts;
    for (const QString& table : resultTables())
        counts.insert(table, scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt());
    return counts;
}

// Only the first column of the first row is read. A failed statement or an empty result gives an
// invalid QVariant.
QVariant scalar(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        return QVariant();
    return query.value(0);
}

bool exec(QSqlDatabase db, const QString& statement)
{
    QSqlQuery query(db);
    return query.exec(statement);
}

bool refuse(QSqlDatabase db, const QString& event, const QString& table, const QString& condition)
{
    // With a condition, the text becomes CREATE TRIGGER refuse BEFORE DELETE ON resultlist WHEN
    // <condition> and so on; without one it fires for every row. The trigger name is fixed, so a
    // second refuse fails until dropRefusal has run.
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition;
    return exec(db, QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2%3 BEGIN "
                                   "SELECT RAISE(ABORT, 'refused by test'); END")
                        .arg(event, table, when));
}

bool dropRefusal(QSqlDatabase db)
{
    return exec(db, QStringLiteral("DROP TRIGGER refuse"));
}

// Checks the file itself, then the -wal and -journal files beside it. A name that cannot be opened
// is skipped, so a missing log counts as not holding the bytes.
bool fileOrLogHolds(const QString& path, const QByteArray& bytes)
{
    for (const QString& name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-journal")}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            return true;
    }
    return false;
}

bool overwritePage(QSqlDatabase db, int page, int from)
{
    // Page size and count are read first. The checkpoint then moves the log into the file, and its
    // first column, which is 0 unless the checkpoint was blocked, must be 0 before the file is
    // touched.
    const qint64 pageSize = scalar(db, QStringLiteral("PRAGMA page_size")).toLongLong();
    const int pages = scalar(db, QStringLiteral("PRAGMA page_count")).toInt();
    const QVariant moved = scalar(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (pageSize <= 0 || pages < 3 || !moved.isValid() || moved.toInt() != 0 || from < 0 || from >= pageSize)
        return false;
    // Pages count from 1. A page of 0 or below picks pages / 2, e.g. page 5 of 10 or of 11 pages.
    const int chosen = page > 0 ? page : pages / 2;
    QFile file(db.databaseName());
    // The write starts at (chosen - 1) * pageSize + from and runs to the end of that page. With
    // 4096-byte pages, page 5 and from 100, it covers bytes 16484 to 20479.
    return chosen <= pages && file.open(QIODevice::ReadWrite) && file.seek((chosen - 1) * pageSize + from)
           && file.write(QByteArray(int(pageSize - from), '\xff')) == pageSize - from;
}

// Only the constructor stores the result of reopen in isOpen(). A later direct reopen call reports
// through its return value alone.
ResultFile::ResultFile(int maxCount, bool external)
{
    m_open = reopen(maxCount, external);
}

// Members are destroyed in reverse order: the database object, then the settings, then the
// temporary folder with its files.
ResultFile::~ResultFile() = default;

QString ResultFile::path() const
{
    return m_dir.filePath(QStringLiteral("result.db"));
}

bool ResultFile::reopen(int maxCount, bool external)
{
    // The counter is shared by all ResultFile objects, so each opening gets a new connection name,
    // RESULT-1, RESULT-2 and so on, even for the same file.
    static std::atomic<int> serial{0};
    // The settings are made before the database because initializeResult takes their pointer.
    m_settings = std::make_unique<SettingsSystem>();
    m_settings->setFilePath(m_dir.filePath(QStringLiteral("kt7_system.ini")));
    m_settings->setOptionExternalTemperatureSensor(external);
    m_db = std::make_unique<DataBaseResult>();
    if (!m_db->initializeResult(path(), QStringLiteral("RESULT-%1").arg(++serial), maxCount, m_settings.get()))
        return false;
    // A temporary file needs no flush to the disk; the tests stay fast.
    return exec(connection(), QStringLiteral("PRAGMA synchronous=OFF"));
}

} // namespace KT7Test
