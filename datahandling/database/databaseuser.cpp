/*
 * Keeps the operator accounts in an SQLite table reached through a named connection. initialize
 * stores the settings and opens the file; only the opening that adds the connection creates the
 * table and inserts the protected administrator. checkLogin reads an account's role and stored
 * password text, checks it with PasswordHash, and rewrites a stored text that is not a hash as
 * one. Every write runs through inTransaction, mostly by way of storeAccount, and a new account is
 * refused once countUsers reaches m_maxUserCount.
 */
#include "datahandling/database/databaseuser.h"

#include <QDebug>
#include <QVariant>

#include "common/user.h"
#include "datahandling/database/passwordhash.h"
#include "datahandling/database/sqliteconnection.h"
#include "datahandling/database/sqltransaction.h"

using DataHandling::PasswordHash;
using DataHandling::SqliteConnection;

namespace {

// UNIQUE(userid) makes kInsert fail on an existing user id, while kReplace deletes the row with
// that user id and inserts a new one. Binding a null id to the INTEGER PRIMARY KEY lets SQLite
// assign the next rowid.
const char kCreate[] =
    "CREATE TABLE IF NOT EXISTS userlist(id INTEGER PRIMARY KEY, userid TEXT,"
    "                            userrole TEXT, userpass TEXT, removeable INTEGER,"
    "                            UNIQUE(userid))";
const char kInsertDefault[] =
    "INSERT INTO userlist (id, userid, userrole, userpass, removeable) "
    "VALUES (:id,:userid,:userrole,:userpass,:removeable)";
const char kInsert[] =
    "INSERT INTO userlist(id, userid, userrole, userpass, removeable) "
    "VALUES (:id,:userid,:userrole,:userpass,:removeable)";
const char kReplace[] =
    "REPLACE INTO userlist(id, userid, userrole, userpass, removeable) "
    "VALUES (:id,:userid,:userrole,:userpass,:removeable)";
const char kSelectUser[] = "SELECT * FROM userlist WHERE userid=:userid";
const char kSelectLogin[] = "SELECT userrole, userpass FROM userlist WHERE userid=:userid";
const char kUpdatePassword[] = "UPDATE userlist SET userpass=:userpass WHERE userid=:userid";
const char kCountUsers[] = "SELECT Count(userid) FROM userlist";
const char kSelectList[] = "SELECT userid, userrole FROM userlist";
// Accounts stored with removeable 0, the administrator among them, are never matched, and no match
// is no error.
const char kDelete[] = "DELETE FROM userlist WHERE userid=:userid AND removeable=1";
const char kDeleteAllUsers[] = "DELETE FROM userlist";

} // namespace

const char* DataBaseUser::defaultUserId()
{
    return "ADMIN";
}

const char* DataBaseUser::defaultUserRole()
{
    return "Administrator";
}

DataBaseUser::DataBaseUser() = default;

DataBaseUser::~DataBaseUser() = default;

// A missing or closed connection is recorded but still returned, so each caller checks isOpen()
// itself.
QSqlDatabase DataBaseUser::connection()
{
    QSqlDatabase db = SqliteConnection::database(m_connectionName);
    if (!db.isValid() || !db.isOpen())
        KT7_DB_ERROR(*this, db.lastError());
    return db;
}

bool DataBaseUser::initialize(const QString& path, const QString& connectionName, int maxUserCount,
                              const QString& defaultAdminPassword)
{
    m_connectionName = connectionName;
    m_maxUserCount = maxUserCount;
    m_defaultAdminPassword = defaultAdminPassword;
    return createConnection(path);
}

bool DataBaseUser::createConnection(const QString& path)
{
    // The tables are made once, by the opening that adds the connection.
    const SqliteConnection::Opening opening = openConnection(m_connectionName, path);
    // Any other outcome than Opened creates nothing; only AlreadyOpen counts as success.
    if (opening != SqliteConnection::Opening::Opened)
        return opening == SqliteConnection::Opening::AlreadyOpen;
    if (!createUserListDb())
        return false;
    // A failed lookup also reads as a missing administrator, so the insert is tried, and it fails
    // on UNIQUE if the row is there.
    if (!isDefaultUserExists(QString::fromLatin1(defaultUserId())))
        return insertDefaultUser();
    return true;
}

bool DataBaseUser::createUserListDb()
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    qDebug().noquote() << kCreate;
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(kCreate)))
        return true;
    KT7_DB_ERROR(*this, query.lastError());
    return false;
}

bool DataBaseUser::isDefaultUserExists(const QString& userId)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(kSelectUser));
    query.bindValue(QStringLiteral(":userid"), userId);
    if (!query.exec()) {
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    }
    return query.next();
}

bool DataBaseUser::insertDefaultUser()
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(kInsertDefault));
    // The null id lets SQLite choose the key; removeable 0 keeps kDelete from removing this
    // account.
    query.bindValue(QStringLiteral(":id"), QVariant(QVariant::Int));
    query.bindValue(QStringLiteral(":userid"), QString::fromLatin1(defaultUserId()));
    query.bindValue(QStringLiteral(":userrole"), QString::fromLatin1(defaultUserRole()));
    // The configured administrator password is stored hashed, never as given.
    query.bindValue(QStringLiteral(":userpass"), PasswordHash::make(m_defaultAdminPassword));
    query.bindValue(QStringLiteral(":removeable"), 0);
    if (query.exec())
        return true;
    KT7_DB_ERROR(*this, query.lastError());
    return false;
}

bool DataBaseUser::storedPassword(const QString& userId, QString* role, QString* password)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(kSelectLogin));
    query.bindValue(QStringLiteral(":userid"), userId);
    if (!query.exec()) {
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    }
    // An unknown user id gives false here without recording an error.
    if (!query.next())
        return false;
    *role = query.value(0).toString();
    *password = query.value(1).toString();
    return true;
}

bool DataBaseUser::checkLogin(const QString& userId, const QString& password, QString& role)
{
    QString storedRole;
    QString stored;
    // With no account, or a failed read, the result is only what verifyWithoutAccount gives, and
    // role is left untouched.
    if (!storedPassword(userId, &storedRole, &stored))
        return PasswordHash::verifyWithoutAccount(password);
    if (!PasswordHash::verify(password, stored))
        return false;
    // The stored text passed verify without being a hash, so it is rewritten as a fresh hash of
    // the password just given, outside any transaction.
    if (!PasswordHash::isHash(stored)) {
        QSqlQuery query(connection());
        query.prepare(QString::fromLatin1(kUpdatePassword));
        query.bindValue(QStringLiteral(":userpass"), PasswordHash::make(password));
        query.bindValue(QStringLiteral(":userid"), userId);
        // The login stands; the clear password is replaced at the next one.
        if (!query.exec())
            KT7_DB_ERROR(*this, query.lastError());
    }
    // The role is written even when empty, and an empty role then refuses the login.
    role = storedRole;
    return !role.isEmpty();
}

bool DataBaseUser::inTransaction(const std::function<bool(QSqlQuery&)>& work)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    DataHandling::SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        KT7_DB_ERROR(*this, transaction.lastError());
        return false;
    }
    QSqlQuery query(db);
    if (!work(query))
        return false;
    // The statement is finished so it is no longer active on the connection when the transaction
    // commits.
    query.finish();
    if (!transaction.commit()) {
        KT7_DB_ERROR(*this, transaction.lastError());
        return false;
    }
    return true;
}

bool DataBaseUser::storeAccount(const char* statement, const QString& userId, const QString& role,
                                const QString& hash, bool removable)
{
    // A null id gives each stored row a new key; with kReplace the row keeps its user id but gets
    // a new id.
    return inTransaction([&](QSqlQuery& query) {
        query.prepare(QString::fromLatin1(statement));
        query.bindValue(QStringLiteral(":id"), QVariant(QVariant::Int));
        query.bindValue(QStringLiteral(":userid"), userId);
        query.bindValue(QStringLiteral(":userrole"), role);
        query.bindValue(QStringLiteral(":userpass"), hash);
        query.bindValue(QStringLiteral(":removeable"), removable ? 1 : 0);
        if (query.exec())
            return true;
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    });
}

bool DataBaseUser::insertUserToDb(const User& user, const QString& password)
{
    bool ok = false;
    // Refused when the count is at or above the maximum (500 of 500 raises the warning) and also
    // when the count could not be read.
    if (isUserWarningCountReached(&ok) || !ok)
        return false;
    return storeAccount(kInsert, user.getUserId(), user.getUserRole(), PasswordHash::make(password), true);
}

bool DataBaseUser::replaceUserOnDb(const User& user, const QString& password)
{
    QString hash;
    QString ignoredRole;
    // A new password is hashed. An empty one keeps the stored text, which may still be a clear
    // password from an older file until the next login. With an empty password and no stored
    // account, the hash of the empty password is stored.
    if (!password.isEmpty() || !storedPassword(user.getUserId(), &ignoredRole, &hash))
        hash = PasswordHash::make(password);
    // Every account except ADMIN can be deleted, even if it was stored with a different flag.
    const bool removable = user.getUserId() != QLatin1String(defaultUserId());
    return storeAccount(kReplace, user.getUserId(), user.getUserRole(), hash, removable);
}

bool DataBaseUser::deleteUserFromDb(const QString& userId)
{
    return inTransaction([&](QSqlQuery& query) {
        query.prepare(QString::fromLatin1(kDelete));
        query.bindValue(QStringLiteral(":userid"), userId);
        if (query.exec())
            return true;
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    });
}

bool DataBaseUser::resetUserDb()
{
    return inTransaction([&](QSqlQuery& query) {
        if (query.exec(QString::fromLatin1(kDeleteAllUsers)))
            return true;
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    });
}

int DataBaseUser::countUsers(bool* ok)
{
    if (ok)
        *ok = false;
    QSqlDatabase db = connection();
    QSqlQuery query(db);
    // A closed connection leaves the query unexecuted, so the error recorded is the query's own.
    if (db.isOpen() && query.exec(QString::fromLatin1(kCountUsers)) && query.next()) {
        if (ok)
            *ok = true;
        return query.value(0).toInt();
    }
    KT7_DB_ERROR(*this, query);
    // A failure gives 0 with ok false, so callers must check ok rather than the count.
    return 0;
}

bool DataBaseUser::isUserMaxCountReached(bool* ok)
{
    // Same comparison as the warning: the maximum itself is reached.
    bool counted = false;
    const int count = countUsers(&counted);
    if (ok)
        *ok = counted;
    // Unlike the warning check, this raises no message.
    return counted && count >= m_maxUserCount;
}

bool DataBaseUser::isUserWarningCountReached(bool* ok)
{
    bool counted = false;
    const int count = countUsers(&counted);
    if (ok)
        *ok = counted;
    if (!counted || count < m_maxUserCount)
        return false;
    // The message recorded by raise is then lowered to warning severity.
    raise(DataHandlingErrorMessageTable::MaxUserCount, m_maxUserCount);
    lastError()->setSeverity(Global::SeverityWarning);
    return true;
}

bool DataBaseUser::userListFromDb()
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(kSelectList))) {
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    }
    // The old pointers are dropped without being deleted; each call creates new User objects for
    // the receiver.
    m_userList.clear();
    while (query.next())
        m_userList.append(new User(query.value(0).toString(), query.value(1).toString(), false, nullptr));
    return true;
}

QList<User*> DataBaseUser::getUserList()
{
    // A failed read returns an empty list, never the previous one.
    if (!userListFromDb())
        m_userList.clear();
    return m_userList;
}
