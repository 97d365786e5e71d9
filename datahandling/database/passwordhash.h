#ifndef DATAHANDLING_PASSWORDHASH_H
#define DATAHANDLING_PASSWORDHASH_H

#include <QByteArray>
#include <QString>

namespace DataHandling {

// Stored form of a user password: "pbkdf2-sha256$<iterations>$<salt>$<hash>",
// salt and hash in base64. A stored text of another form is a clear password
// from an older file.
class PasswordHash
{
public:
    static const int defaultIterations = 10000;

    // A new random salt on every call.
    static QString make(const QString& password, int iterations = defaultIterations);
    static bool isHash(const QString& stored);
    // Compares in constant time; a clear stored password is compared the same way.
    static bool verify(const QString& password, const QString& stored);
    // For a login without a stored account: false, after the same key
    // derivation a stored hash takes, so that the time does not tell which
    // user ids exist.
    static bool verifyWithoutAccount(const QString& password);
    // How many keys this process has derived.
    static quint64 derivationCount();

private:
    static QByteArray derive(const QString& password, const QByteArray& salt, int iterations);
    static bool equalConstantTime(const QByteArray& a, const QByteArray& b);
};

} // namespace DataHandling

#endif // DATAHANDLING_PASSWORDHASH_H
