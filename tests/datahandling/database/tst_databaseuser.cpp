/*
 * Tests DataBaseUser, the SQLite user store. The cases cover the administrator account a new file
 * gets, login checks, password hashing and the replacement of clear-text passwords, the user count
 * limit, replacing and deleting accounts, reset, and use without a connection. init gives each
 * test a fresh temporary directory, a new DataBaseUser and a connection name numbered by m_run.
 * cleanup destroys the object, then removes that connection, then the directory. The helpers open
 * the file through initialize and read userlist directly on the same named connection.
 */
#include <QtTest>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "common/settingsdevice.h"
#include "common/user.h"
#include "datahandling/database/databaseuser.h"
#include "datahandling/database/passwordhash.h"

#include "tests/support/statewait.h"

namespace {

// This administrator password is what open passes by default. The settings default is also
// expected to equal it.
const QString kAdminPassword = QStringLiteral("9517");

} // namespace

class TestDataBaseUser : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshFileHoldsTheAdministrator();
    void adminPasswordComesFromTheSetting();
    void loginNeedsTheExactPassword_data();
    void loginNeedsTheExactPassword();
    void everyLoginDerivesOneKey_data();
    void everyLoginDerivesOneKey();
    void quotesAndSqlAreData_data();
    void quotesAndSqlAreData();
    void noClearPasswordInTheFile();
    void clearPasswordOfAnOlderFileIsReplaced();
    void countLimit();
    void replaceKeepsOrSetsThePassword();
    void administratorIsProtected();
    void resetRemovesEveryAccountUntilTheNextStart();
    void userListCarriesIdsAndRoles();
    void failuresWithoutAConnection();

private:
    bool open(int maxCount = 10, const QString& adminPassword = kAdminPassword);
    void reopen();
    // The user file sits in the test's own directory, so every test starts with no file.
    QString path() const { return m_dir->filePath(QStringLiteral("user.db")); }
    QString storedPassword(const QString& userId) const;
    bool add(const QString& userId, const QString& role, const QString& password);

    // The directory is owned per test and deleted in cleanup, which removes the user file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DataBaseUser> m_db;
    // The connection name is shared by m_db and the direct queries in the helpers; reopen appends
    // a suffix to it.
    QString m_connection;
    // The counter makes each test's connection name unique, for example USER_1, then USER_2.
    int m_run = 0;
};

void TestDataBaseUser::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_connection = QStringLiteral("USER_%1").arg(++m_run);
    m_db.reset(new DataBaseUser);
}

void TestDataBaseUser::cleanup()
{
    // The object goes before the connection is removed, so nothing is still using that connection
    // at removal.
    m_db.reset();
    QSqlDatabase::removeDatabase(m_connection);
    m_dir.reset();
}

bool TestDataBaseUser::open(int maxCount, const QString& adminPassword)
{
    return m_db->initialize(path(), m_connection, maxCount, adminPassword);
}

// As at the next program start: a new object on a new connection.
void TestDataBaseUser::reopen()
{
    // The old object goes first, then its connection. A new name follows, because initialize on an
    // existing connection name does not open the path again.
    m_db.reset(new DataBaseUser);
    QSqlDatabase::removeDatabase(m_connection);
    m_connection += QStringLiteral("_next");
    QVERIFY(open());
}

QString TestDataBaseUser::storedPassword(const QString& userId) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT userpass FROM userlist WHERE userid=?"));
    query.addBindValue(userId);
    if (!query.exec() || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

bool TestDataBaseUser::add(const QString& userId, const QString& role, const QString& password)
{
    return m_db->insertUserToDb(User(userId, role, false, nullptr), password);
}

void TestDataBaseUser::freshFileHoldsTheAdministrator()
{
    // Before initialize, the maximum is 500; initialize replaces it.
    QCOMPARE(m_db->maxUserCount(), 500);
    QVERIFY(open(3));
    QCOMPARE(m_db->maxUserCount(), 3);
    QString role = QStringLiteral("none");
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));
    QCOMPARE(role, QStringLiteral("Administrator"));

    QSqlQuery query(QSqlDatabase::database(m_connection));
    QVERIFY(query.exec(QStringLiteral("SELECT userid, userrole, removeable FROM userlist")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("ADMIN"));
    QCOMPARE(query.value(1).toString(), QStringLiteral("Administrator"));
    // removeable is 0 on the only row, the administrator's.
    QCOMPARE(query.value(2).toInt(), 0);
    QVERIFY(!query.next());

    // Same connection name: path ignored, only the maximum changes.
    QVERIFY(m_db->initialize(m_dir->filePath(QStringLiteral("other.db")), m_connection, 4, kAdminPassword));
    QCOMPARE(m_db->maxUserCount(), 4);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("other.db"))));
}

void TestDataBaseUser::adminPasswordComesFromTheSetting()
{
    const QString settingsFile = m_dir->filePath(QStringLiteral("kt7_device.ini"));
    SettingsDevice settings;
    settings.setFilePath(settingsFile);
    // With no value in the ini file, the setting returns its default, which equals kAdminPassword.
    QCOMPARE(settings.getDefaultAdminPassword(), kAdminPassword);
    {
        // Written through a separate QSettings in its own block, so the value is synced when that
        // object is destroyed, before settings reads it again.
        QSettings ini(settingsFile, QSettings::IniFormat);
        ini.setValue(QStringLiteral("User/defaultAdminPassword"), QStringLiteral("site secret"));
    }
    QCOMPARE(settings.getDefaultAdminPassword(), QStringLiteral("site secret"));

    QVERIFY(open(10, settings.getDefaultAdminPassword()));
    QString role;
    QVERIFY(!m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("site secret"), role));

    // An existing administrator keeps the password it has.
    m_db.reset(new DataBaseUser);
    QSqlDatabase::removeDatabase(m_connection);
    m_connection += QStringLiteral("_next");
    // Opening with another password does not replace the stored administrator password.
    QVERIFY(open(10, QStringLiteral("another")));
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("site secret"), role));
}

void TestDataBaseUser::loginNeedsTheExactPassword_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // Only the exact user id and password pass. A different case in either, an empty password or a
    // prefix of the password fails.
    QTest::newRow("right") << "anna" << "Secret1" << true;
    QTest::newRow("wrong") << "anna" << "Secret2" << false;
    QTest::newRow("password case") << "anna" << "secret1" << false;
    QTest::newRow("user id case") << "Anna" << "Secret1" << false;
    QTest::newRow("unknown user") << "bert" << "Secret1" << false;
    QTest::newRow("empty password") << "anna" << "" << false;
    QTest::newRow("prefix of the password") << "anna" << "Secret" << false;
}

void TestDataBaseUser::loginNeedsTheExactPassword()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QVERIFY(open());
    QVERIFY(add(QStringLiteral("anna"), QStringLiteral("User"), QStringLiteral("Secret1")));
    // Taken after the add, so only a change made by checkLogin would show.
    const int errorBefore = m_db->lastError()->number();

    QString role = QStringLiteral("unchanged");
    QCOMPARE(m_db->checkLogin(userId, password, role), accepted);
    QCOMPARE(role, accepted ? QStringLiteral("User") : QStringLiteral("unchanged"));
    // A rejected login changes neither the role nor the last error.
    QCOMPARE(m_db->lastError()->number(), errorBefore);
}

void TestDataBaseUser::everyLoginDerivesOneKey_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::newRow("right password") << "anna" << "Secret1";
    QTest::newRow("wrong password") << "anna" << "Secret2";
    QTest::newRow("unknown user") << "bert" << "Secret1";
    QTest::newRow("user id case") << "Anna" << "Secret1";
    QTest::newRow("empty user id and password") << "" << "";
}

// A login for a user id that has no account does the same work as one for
// an account, so that its time does not tell which user ids exist.
void TestDataBaseUser::everyLoginDerivesOneKey()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QVERIFY(open());
    QVERIFY(add(QStringLiteral("anna"), QStringLiteral("User"), QStringLiteral("Secret1")));
    QString role;
    // derivationCount counts key derivations, so the difference shows exactly one per checkLogin
    // call.
    const quint64 before = DataHandling::PasswordHash::derivationCount();
    m_db->checkLogin(userId, password, role);
    QCOMPARE(DataHandling::PasswordHash::derivationCount() - before, quint64(1));
}

void TestDataBaseUser::quotesAndSqlAreData_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    // Each user id or password is stored and matched as literal text.
    QTest::newRow("quote in id") << "o'brien" << "pw";
    QTest::newRow("sql in id") << "x' OR '1'='1" << "pw";
    QTest::newRow("sql in password") << "carl" << "' OR '1'='1";
    QTest::newRow("statement in id") << "a\"; DELETE FROM userlist; --" << "pw";
    // A password shaped like a stored hash string must still be hashed like any other password.
    QTest::newRow("dollar in password") << "dora" << "pbkdf2-sha256$1$AA==$AA==";
}

void TestDataBaseUser::quotesAndSqlAreData()
{
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QVERIFY(open());
    QVERIFY(add(userId, QStringLiteral("User"), password));
    QString role;
    QVERIFY(m_db->checkLogin(userId, password, role));
    QVERIFY(!m_db->checkLogin(userId, QStringLiteral("pw2"), role));
    // The added password must not log in as ADMIN, and ADMIN's own login must still work, which
    // shows userlist was left unchanged.
    QVERIFY(!m_db->checkLogin(QStringLiteral("ADMIN"), password, role));
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));

    // Deleting by that id removes only that row, because the administrator can still log in
    // afterwards.
    QVERIFY(m_db->deleteUserFromDb(userId));
    QVERIFY(!m_db->checkLogin(userId, password, role));
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));
}

void TestDataBaseUser::noClearPasswordInTheFile()
{
    QVERIFY(open());
    QVERIFY(add(QStringLiteral("anna"), QStringLiteral("User"), QStringLiteral("Secret1")));
    QVERIFY(add(QStringLiteral("bert"), QStringLiteral("User"), QStringLiteral("Secret1")));

    QProcess sqlite;
    // The sqlite3 command-line tool reads the file outside Qt, so the check covers what is
    // actually on disk. The tool must be on the PATH.
    sqlite.start(QStringLiteral("sqlite3"), {path(), QStringLiteral("select userpass from userlist")});
    QVERIFY(sqlite.waitForFinished(KT7Test::kStateWaitMs));
    QCOMPARE(sqlite.exitCode(), 0);
    const QStringList stored =
        QString::fromUtf8(sqlite.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three rows: the administrator and the two added accounts.
    QCOMPARE(stored.size(), 3);
    for (const QString& text : stored) {
        QVERIFY2(text.startsWith(QStringLiteral("pbkdf2-sha256$")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Secret1")));
        QVERIFY(!text.contains(kAdminPassword));
    }
    // Same password, different salt.
    QVERIFY(stored.at(1) != stored.at(2));
}

void TestDataBaseUser::clearPasswordOfAnOlderFileIsReplaced()
{
    {
        // Writes a userlist with clear-text passwords on a connection of its own, before the
        // object under test opens the file.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        old.setDatabaseName(path());
        QVERIFY(old.open());
        QSqlQuery query(old);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE userlist(id INTEGER PRIMARY KEY, userid TEXT, userrole TEXT, "
                                          "userpass TEXT, removeable INTEGER, UNIQUE(userid))")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO userlist (userid, userrole, userpass, removeable) VALUES "
                                          "('ADMIN', 'Administrator', '9517', 0), ('eva', 'User', 'old pw', 1)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));

    QVERIFY(open());
    // Opening alone leaves the clear-text value in place.
    QCOMPARE(storedPassword(QStringLiteral("eva")), QStringLiteral("old pw"));
    QString role;
    // A wrong password does not replace the stored clear text.
    QVERIFY(!m_db->checkLogin(QStringLiteral("eva"), QStringLiteral("old"), role));
    QCOMPARE(storedPassword(QStringLiteral("eva")), QStringLiteral("old pw"));
    QVERIFY(m_db->checkLogin(QStringLiteral("eva"), QStringLiteral("old pw"), role));
    QCOMPARE(role, QStringLiteral("User"));
    // After a correct login, the stored value is a hash.
    QVERIFY(DataHandling::PasswordHash::isHash(storedPassword(QStringLiteral("eva"))));
    // The hashed value still accepts the same password.
    QVERIFY(m_db->checkLogin(QStringLiteral("eva"), QStringLiteral("old pw"), role));
    // The administrator's clear-text password is replaced in the same way on login.
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));
    QVERIFY(DataHandling::PasswordHash::isHash(storedPassword(QStringLiteral("ADMIN"))));
}

void TestDataBaseUser::countLimit()
{
    // A maximum of 3. The administrator and u1 make 2 accounts, which is still below the warning.
    QVERIFY(open(3));
    QVERIFY(add(QStringLiteral("u1"), QStringLiteral("User"), QStringLiteral("a")));
    bool ok = false;
    QVERIFY(!m_db->isUserWarningCountReached(&ok));
    QVERIFY(ok);
    QCOMPARE(m_db->lastError()->number(), 0);
    QVERIFY(add(QStringLiteral("u2"), QStringLiteral("User"), QStringLiteral("a")));

    ok = false;
    // With u2 the count reaches 3. The warning is reported with error number 21, its text and
    // severity 1.
    QVERIFY(m_db->isUserWarningCountReached(&ok));
    QVERIFY(ok);
    QCOMPARE(m_db->lastError()->number(), 21);
    QCOMPARE(m_db->lastError()->text(), QStringLiteral("Max user count 3 reached"));
    QCOMPARE(int(m_db->lastError()->severity()), 1);

    // The add at the maximum fails, so u3 cannot log in.
    QVERIFY(!add(QStringLiteral("u3"), QStringLiteral("User"), QStringLiteral("a")));
    QCOMPARE(m_db->lastError()->number(), 21);
    QString role;
    QVERIFY(!m_db->checkLogin(QStringLiteral("u3"), QStringLiteral("a"), role));

    // Replacing is not counted.
    QVERIFY(m_db->replaceUserOnDb(User(QStringLiteral("u4"), QStringLiteral("User"), false, nullptr), QStringLiteral("b")));
    QVERIFY(m_db->checkLogin(QStringLiteral("u4"), QStringLiteral("b"), role));
    QVERIFY(m_db->isUserMaxCountReached(&ok));
}

void TestDataBaseUser::replaceKeepsOrSetsThePassword()
{
    QVERIFY(open());
    QVERIFY(add(QStringLiteral("anna"), QStringLiteral("User"), QStringLiteral("first")));
    // A second add with an existing id fails with error number 7 and leaves the first password in
    // place.
    QVERIFY(!add(QStringLiteral("anna"), QStringLiteral("Administrator"), QStringLiteral("other")));
    QCOMPARE(m_db->lastError()->number(), 7);

    QString role;
    // An empty password keeps the stored one, while the role changes to Service.
    QVERIFY(m_db->replaceUserOnDb(User(QStringLiteral("anna"), QStringLiteral("Service"), false, nullptr), QString()));
    QVERIFY(m_db->checkLogin(QStringLiteral("anna"), QStringLiteral("first"), role));
    QCOMPARE(role, QStringLiteral("Service"));

    QVERIFY(m_db->replaceUserOnDb(User(QStringLiteral("anna"), QStringLiteral("Service"), false, nullptr),
                                  QStringLiteral("second")));
    QVERIFY(!m_db->checkLogin(QStringLiteral("anna"), QStringLiteral("first"), role));
    QVERIFY(m_db->checkLogin(QStringLiteral("anna"), QStringLiteral("second"), role));

    // An account without a role cannot log in, but the role is still written.
    QVERIFY(m_db->replaceUserOnDb(User(QStringLiteral("anna"), QString(), false, nullptr), QString()));
    role = QStringLiteral("before");
    // The rejected login still sets role to the stored empty role.
    QVERIFY(!m_db->checkLogin(QStringLiteral("anna"), QStringLiteral("second"), role));
    QCOMPARE(role, QString());
}

void TestDataBaseUser::administratorIsProtected()
{
    QVERIFY(open());
    // Deleting ADMIN reports success, but the account stays and can still log in.
    QVERIFY(m_db->deleteUserFromDb(QStringLiteral("ADMIN")));
    QString role;
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));

    // Replacing ADMIN sets a new password. A later delete again leaves the account, and removeable
    // stays 0.
    QVERIFY(m_db->replaceUserOnDb(User(QStringLiteral("ADMIN"), QStringLiteral("Administrator"), false, nullptr),
                                  QStringLiteral("new admin pw")));
    QVERIFY(m_db->deleteUserFromDb(QStringLiteral("ADMIN")));
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), QStringLiteral("new admin pw"), role));
    QSqlQuery query(QSqlDatabase::database(m_connection));
    QVERIFY(query.exec(QStringLiteral("SELECT removeable FROM userlist WHERE userid='ADMIN'")) && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
}

void TestDataBaseUser::resetRemovesEveryAccountUntilTheNextStart()
{
    QVERIFY(open());
    QVERIFY(add(QStringLiteral("anna"), QStringLiteral("User"), QStringLiteral("a")));
    // Reset removes every account, the administrator included.
    QVERIFY(m_db->resetUserDb());
    QString role;
    QVERIFY(!m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));
    QVERIFY(!m_db->checkLogin(QStringLiteral("anna"), QStringLiteral("a"), role));

    // The next start creates the administrator again, but the other accounts stay gone.
    reopen();
    QVERIFY(m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));
    QVERIFY(!m_db->checkLogin(QStringLiteral("anna"), QStringLiteral("a"), role));
}

void TestDataBaseUser::userListCarriesIdsAndRoles()
{
    QVERIFY(open());
    QVERIFY(add(QStringLiteral("anna"), QStringLiteral("User"), QStringLiteral("a")));
    // The list holds the administrator first, then the added account. The caller owns the returned
    // objects, which qDeleteAll frees.
    QList<User*> users = m_db->getUserList();
    QCOMPARE(users.size(), 2);
    QCOMPARE(users.at(0)->getUserId(), QStringLiteral("ADMIN"));
    QCOMPARE(users.at(1)->getUserId(), QStringLiteral("anna"));
    QCOMPARE(users.at(1)->getUserRole(), QStringLiteral("User"));
    QVERIFY(!users.at(1)->getSelected());
    qDeleteAll(users);
}

void TestDataBaseUser::failuresWithoutAConnection()
{
    // Never initialised: every operation fails and says why.
    QString role;
    QVERIFY(!m_db->checkLogin(QStringLiteral("ADMIN"), kAdminPassword, role));
    // Without a connection, login fails with error number 7, and the warning check fails with 15
    // and clears ok.
    QCOMPARE(m_db->lastError()->number(), 7);
    bool ok = true;
    QVERIFY(!m_db->isUserWarningCountReached(&ok));
    QVERIFY(!ok);
    QCOMPARE(m_db->lastError()->number(), 15);
    QVERIFY(!add(QStringLiteral("anna"), QStringLiteral("User"), QStringLiteral("a")));
    // getUserList returns an empty list, not null entries.
    QVERIFY(m_db->getUserList().isEmpty());
    QVERIFY(!m_db->resetUserDb());
}

QTEST_GUILESS_MAIN(TestDataBaseUser)
#include "tst_databaseuser.moc"
