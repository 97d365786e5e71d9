#ifndef DATAHANDLING_DATABASEUSER_H
#define DATAHANDLING_DATABASEUSER_H

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

#include "datahandling/database/databaseerrorrecord.h"

class User;

// The operator accounts ("user.db"): user id, role and password, and a
// protected default administrator "ADMIN" that is added whenever the file is
// opened without it. Passwords are stored only as salted hashes and never
// leave the object. Used on the main thread only; every failure gives false
// and leaves its message in lastError().
class DataBaseUser : protected DataHandling::DatabaseErrorRecord
{
public:
    using DataHandling::DatabaseErrorRecord::lastError;
    using DataHandling::DatabaseErrorRecord::setLastError;

    static const char* defaultUserId();
    static const char* defaultUserRole();

    DataBaseUser();
    ~DataBaseUser();

    // defaultAdminPassword: the setting for the administrator's password
    // when the row has to be added.
    bool initialize(const QString& path, const QString& connectionName, int maxUserCount,
                    const QString& defaultAdminPassword);
    // A valid connection of the name is kept as it is.
    bool createConnection(const QString& path);
    bool createUserListDb();
    bool isDefaultUserExists(const QString& userId);
    bool insertDefaultUser();

    // True when the password matches and the account has a role; the role is
    // written whenever the password matches. A clear password of an older
    // file is replaced by its hash here.
    bool checkLogin(const QString& userId, const QString& password, QString& role);
    // Refused with message 21 once the maximum is reached.
    bool insertUserToDb(const User& user, const QString& password);
    // Stores the account, replacing one of the same user id; an empty
    // password keeps the stored one of that account.
    bool replaceUserOnDb(const User& user, const QString& password);
    // Deletes a removable account; true also when none matched.
    bool deleteUserFromDb(const QString& userId);
    // Deletes every account, the administrator too, until the next start.
    bool resetUserDb();

    int maxUserCount() const { return m_maxUserCount; }
    bool isUserMaxCountReached(bool* ok = nullptr);
    // True from a count equal to the maximum, with message 21.
    bool isUserWarningCountReached(bool* ok = nullptr);

    bool userListFromDb();
    // The receiver owns the User objects.
    QList<User*> getUserList();

private:
    QSqlDatabase connection();
    // Runs work in a transaction; a false from work (its error recorded) rolls back.
    bool inTransaction(const std::function<bool(QSqlQuery&)>& work);
    bool storeAccount(const char* statement, const QString& userId, const QString& role, const QString& hash,
                      bool removable);
    // The stored password text of an account; false when there is none or the read failed.
    bool storedPassword(const QString& userId, QString* role, QString* password);
    int countUsers(bool* ok);

    QString m_connectionName;
    QList<User*> m_userList;
    int m_maxUserCount = 500;
    QString m_defaultAdminPassword;
};

#endif // DATAHANDLING_DATABASEUSER_H
