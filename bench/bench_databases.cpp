// Time of the database operations an operator waits for: storing and
// reading a large method, a login (password hash) and an event-log entry
// with the trim of a full log.
#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include "common/notification.h"
#include "common/user.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/database/databaseuser.h"

namespace {

// Calls run the given number of times back to back and returns the mean milliseconds per call on
// the steady clock; 50 calls in 100 ms give 2.0. The first failing call prints its index and
// returns -1, so a negative figure marks a failed series.
double millisecondsPerRun(int rounds, const std::function<bool()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!run()) {
            std::printf("run %d failed\n", i);
            return -1.0;
        }
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / rounds;
}

// About the largest method a card carries.
Method largeMethod()
{
    // The lot ID L1.1 and product ID P1 are the keys the read benchmark passes to methodFromDb.
    Method method;
    method.methodInfo().setMethodName(QStringLiteral("Bench"));
    method.methodInfo().setLotId(QStringLiteral("L1.1"));
    method.methodInfo().setProductId(QStringLiteral("P1"));
    // The method gets eight samples, each with 400 characters of IPM text and a scan of the same
    // number.
    for (int i = 1; i <= 8; ++i) {
        MethodSampleList sample;
        sample.setSampleNo(i);
        sample.setIpmText(QString(400, QLatin1Char('x')));
        method.sampleList().append(sample);
        MethodScanList scan;
        scan.setScanNo(i);
        scan.setSampleNo(i);
        method.scanList().append(scan);
    }
    // There are 16 parameters with four bins each, and 16 matrix rows of 16 conditions each; 16 x
    // 16 gives the 256 conditions in the printed label.
    for (int i = 1; i <= 16; ++i) {
        ParameterData parameter;
        parameter.setNumber(i);
        for (int b = 1; b <= 4; ++b) {
            ParaBinData bin;
            bin.setNo(b);
            parameter.binList().append(bin);
        }
        method.parameterList().append(parameter);
        FinalEvalResultRow row;
        row.setNo(i);
        for (int c = 1; c <= 16; ++c)
            row.condition().append(qMakePair(c, 1));
        method.finalEvaluationMatrix().append(row);
    }
    MethodAdditionalData& data = method.additionalData();
    data.setNumber(16);
    data.setVersion(1);
    for (int i = 1; i <= 16; ++i) {
        AdditionalDataItem item;
        item.number = i;
        item.name = QStringLiteral("item %1").arg(i);
        data.additionalData().items().append(item);
    }
    return method;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    {
        DataBaseMethod methods;
        // If the database cannot be opened, main ends with exit code 1 before any timing is
        // printed.
        if (!methods.initializeMethod(dir.filePath(QStringLiteral("method.db")), QStringLiteral("METHOD"), 100))
            return 1;
        const Method method = largeMethod();
        // The same method is stored 50 times over into the one database, and the mean of those
        // stores is reported.
        const double store = millisecondsPerRun(50, [&] { return methods.methodToDb(method, true, true); });
        const double read = millisecondsPerRun(200, [&] {
            Method copy;
            return methods.methodFromDb(QStringLiteral("L1.1"), QStringLiteral("P1"), copy);
        });
        std::printf("method (8 samples, 16 parameters, 256 conditions): store %.2f ms, read %.2f ms\n", store, read);
    }
    {
        DataBaseUser users;
        // The user database is initialized with the same password string that checkLogin later
        // tries for ADMIN, so each timed login is expected to succeed.
        if (!users.initialize(dir.filePath(QStringLiteral("user.db")), QStringLiteral("USER"), 20,
                              QStringLiteral("9517")))
            return 1;
        QString role;
        const double login = millisecondsPerRun(20, [&] {
            return users.checkLogin(QStringLiteral("ADMIN"), QStringLiteral("9517"), role);
        });
        std::printf("login (PBKDF2-SHA256, 10000 iterations): %.2f ms\n", login);
    }
    {
        DatabaseEventLog log;
        // The 1000 given here is the row count the printed label calls a full log.
        if (!log.init(dir.path(), 1000, 200))
            return 1;
        Notification notification(Global::INFOTYPE, 5000, QStringLiteral("Header"), QStringLiteral("Text"));
        const QVariant event = QVariant::fromValue(notification);
        // These first 1000 inserts fill the log and their time is discarded. Every one of the 500
        // timed inserts that follows then also pays for trimming a full log.
        millisecondsPerRun(1000, [&] { return log.insertEvent(event); });
        const double insert = millisecondsPerRun(500, [&] { return log.insertEvent(event); });
        std::printf("event log entry with the trim of a full log (1000 rows): %.2f ms\n", insert);
    }
    // Every named Qt SQL connection is removed before exit, after the database objects in the
    // blocks above have gone out of scope.
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    return 0;
}
