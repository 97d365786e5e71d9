/*
 * Stores a marker byte string as a run's sample id, a user name or an event text next to data that
 * stays, deletes it in one of the ways listed in Deletion, and checks that the marker's bytes are
 * no longer found in the database file or its log. Each data row picks the kind of deletion and
 * whether a snapshot reader holds the file meanwhile. For each storage kind, a helper builds its
 * store in a fresh temporary directory and returns the file path, or an empty string on any
 * failure. The test also requires the kept data to remain, so a wiped file does not pass.
 */
#include <QtTest>

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <memory>

#include "common/notification.h"
#include "common/user.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseuser.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/resultfixture/snapshotreader.h"
#include "tests/support/resultfixture/sqlitedefaults.h"

namespace {

// Result, User and AllUsers delete directly; TrimmedResult and TrimmedEvents delete by storing
// past a limit; AllResults and AllEvents clear everything.
enum class Deletion { Result, TrimmedResult, AllResults, User, AllUsers, TrimmedEvents, AllEvents };

// Searched for as raw bytes in the file, so it is stored as Latin-1 text wherever it is used.
const QByteArray kSecret = "Zq7-secret";

QVariant eventWithText(const QString& text)
{
    Notification notification(Global::WARNINGTYPE, 7, QStringLiteral("header"), text);
    notification.setUser(QStringLiteral("anna"));
    return QVariant::fromValue(notification);
}

} // namespace

Q_DECLARE_METATYPE(Deletion)

// What was deleted, as a run, an account or an event, is gone from the
// database file and its log, not only from what queries return: a copy of the
// file (an export, a stick, a returned instrument) must not give it back.
class TestSecureDelete : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void deletedDataIsNotInTheFile_data();
    void deletedDataIsNotInTheFile();

private:
    // Stores the secret and something that stays, deletes the secret and
    // returns the file, or an empty string on failure.
    QString deleteResult(Deletion deletion, bool duringCopy);
    QString deleteUser(Deletion deletion);
    QString deleteEvent(Deletion deletion);

    std::unique_ptr<KT7Test::ResultFile> m_results;
    std::unique_ptr<DataBaseUser> m_users;
    std::unique_ptr<DatabaseEventLog> m_events;
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_kept;
    KT7Test::PlainSqliteDefaults m_plainSqlite;
};

// The stores are destroyed before the temporary directory so their files are closed first, and the
// named connections are removed so the next data row can add them anew.
void TestSecureDelete::cleanup()
{
    m_results.reset();
    m_users.reset();
    m_events.reset();
    m_kept.clear();
    m_dir.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("USER_SECURE"));
    QSqlDatabase::removeDatabase(QStringLiteral("LOGEVENT_DB"));
}

void TestSecureDelete::deletedDataIsNotInTheFile_data()
{
    QTest::addColumn<Deletion>("deletion");
    // A reader (an export's copy) holds an older snapshot at the deletion;
    // the next store comes after it.
    QTest::addColumn<bool>("duringCopy");
    QTest::newRow("one run") << Deletion::Result << false;
    QTest::newRow("one run, while a copy reads") << Deletion::Result << true;
    QTest::newRow("the oldest run at the maximum count") << Deletion::TrimmedResult << false;
    QTest::newRow("all runs (factory reset)") << Deletion::AllResults << false;
    QTest::newRow("all runs, while a copy reads") << Deletion::AllResults << true;
    QTest::newRow("one user") << Deletion::User << false;
    QTest::newRow("all users (factory reset)") << Deletion::AllUsers << false;
    QTest::newRow("events beyond the limit") << Deletion::TrimmedEvents << false;
    QTest::newRow("all events (factory reset)") << Deletion::AllEvents << false;
}

void TestSecureDelete::deletedDataIsNotInTheFile()
{
    QFETCH(Deletion, deletion);
    QFETCH(bool, duringCopy);
    QVERIFY(m_plainSqlite.isValid());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString path;
    switch (deletion) {
    case Deletion::Result:
    case Deletion::TrimmedResult:
    case Deletion::AllResults:
        path = deleteResult(deletion, duringCopy);
        break;
    case Deletion::User:
    case Deletion::AllUsers:
        path = deleteUser(deletion);
        break;
    case Deletion::TrimmedEvents:
    case Deletion::AllEvents:
        path = deleteEvent(deletion);
        break;
    }
    // An empty path means setup or deletion failed, which is reported here rather than passing the
    // absence check.
    QVERIFY(!path.isEmpty());
    QVERIFY(!KT7Test::fileOrLogHolds(path, kSecret));
    // Kept data is checked only where the helper set it; after the full wipes nothing is meant to
    // remain.
    if (!m_kept.isEmpty())
        QVERIFY(KT7Test::fileOrLogHolds(path, m_kept));
}

QString TestSecureDelete::deleteResult(Deletion deletion, bool duringCopy)
{
    // At two runs kept, the third run stored deletes the first.
    m_results = std::make_unique<KT7Test::ResultFile>(deletion == Deletion::TrimmedResult ? 2 : 500);
    DataBaseResult& db = m_results->db();
    RunInfo secret = KT7Test::fixtureRun(1);
    secret.runData()->setTestSampleId(QString::fromLatin1(kSecret));
    // Checking that the marker is in the file before deleting proves it was written, so its later
    // absence comes from the deletion.
    if (!m_results->isOpen() || !db.resultToDb(secret) || !db.resultToDb(KT7Test::fixtureRun(2))
        || !KT7Test::fileOrLogHolds(m_results->path(), kSecret))
        return QString();
    std::unique_ptr<KT7Test::SnapshotReader> copy;
    if (duringCopy) {
        copy = std::make_unique<KT7Test::SnapshotReader>(m_results->path());
        if (!copy->isHolding())
            return QString();
    }
    if (deletion == Deletion::Result) {
        m_kept = "PAT-2";
        if (!db.deleteSingleResultFromDb(1))
            return QString();
    } else if (deletion == Deletion::TrimmedResult) {
        m_kept = "PAT-3";
        // At a limit of two, storing run 3 drops run 1, the one with the marker, so two runs
        // remain and run 3's data is expected to stay.
        if (!db.resultToDb(KT7Test::fixtureRun(3)) || db.getResultsCount() != 2)
            return QString();
    } else if (!db.deleteAllResultsFromDb()) {
        return QString();
    }
    // The marker must still be found while the copy holds its snapshot; after the copy is
    // released, storing run 3 is the write after which the final check expects the marker gone.
    if (duringCopy) {
        // The copy still reads the old pages.
        if (!KT7Test::fileOrLogHolds(m_results->path(), kSecret) || !copy->release()
            || !db.resultToDb(KT7Test::fixtureRun(3)))
            return QString();
    }
    return m_results->path();
}

QString TestSecureDelete::deleteUser(Deletion deletion)
{
    const QString path = m_dir->filePath(QStringLiteral("user.db"));
    m_users = std::make_unique<DataBaseUser>();
    // Two accounts are stored, and the marker must be in the file before either is deleted.
    if (!m_users->initialize(path, QStringLiteral("USER_SECURE"), 10, QStringLiteral("9517"))
        || !m_users->insertUserToDb(User(QString::fromLatin1(kSecret), QStringLiteral("user"), false, nullptr),
                                    QStringLiteral("pass1"))
        || !m_users->insertUserToDb(User(QStringLiteral("kept-user"), QStringLiteral("user"), false, nullptr),
                                    QStringLiteral("pass2"))
        || !KT7Test::fileOrLogHolds(path, kSecret))
        return QString();
    if (deletion == Deletion::User) {
        m_kept = "kept-user";
        if (!m_users->deleteUserFromDb(QString::fromLatin1(kSecret)))
            return QString();
    } else if (!m_users->resetUserDb()) {
        return QString();
    }
    return path;
}

QString TestSecureDelete::deleteEvent(Deletion deletion)
{
    m_events = std::make_unique<DatabaseEventLog>();
    // Only the marker event is stored before the check that it reached the file.
    if (!m_events->init(m_dir->path(), 2, 2) || !m_events->insertEvent(eventWithText(QString::fromLatin1(kSecret)))
        || !KT7Test::fileOrLogHolds(m_events->absoluteFileName(), kSecret))
        return QString();
    if (deletion == Deletion::TrimmedEvents) {
        m_kept = "kept-event";
        // The three further events are expected to push the marker event out beyond the log's
        // limits, leaving only kept events.
        for (int i = 0; i < 3; ++i) {
            if (!m_events->insertEvent(eventWithText(QStringLiteral("kept-event"))))
                return QString();
        }
    } else if (!m_events->deleteAll()) {
        return QString();
    }
    return m_events->absoluteFileName();
}

QTEST_GUILESS_MAIN(TestSecureDelete)
#include "tst_securedelete.moc"
