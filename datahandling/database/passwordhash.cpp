/*
 * Turns passwords into salted PBKDF2-SHA256 strings and checks logins against them. make() draws a
 * random salt, derives a 32-byte key and joins prefix, iteration count, salt and key with '$'.
 * verify() splits a stored text back apart with parse() and derives again with its salt and count;
 * a text that does not parse is compared as a clear password. Every key derivation goes through
 * derive(), which counts it in a process-wide atomic that derivationCount() reads.
 */
#include "datahandling/database/passwordhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <QVector>

#include <atomic>

namespace DataHandling {

namespace {

const QString kPrefix = QStringLiteral("pbkdf2-sha256");
const int kSaltBytes = 16;
const int kHashBytes = 32;
// Bounds a stored count, so that a damaged file cannot stall a login.
const int kMaxIterations = 1000000;
// Any fixed salt of the stored length will do for a login without an account.
const QByteArray kDummySalt = QByteArrayLiteral("kt7-no-account!!");

// Atomic, so derive() may run on several threads at once without losing counts.
std::atomic<quint64> derivations{0};

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Accepts only four '$'-separated parts with the known prefix, a count from 1 to kMaxIterations, a
// non-empty salt and a key of exactly 32 bytes; "pbkdf2-sha256$0$..." fails on the count. The
// fields of parsed are written even when false comes back.
bool parse(const QString& stored, Parsed* parsed)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kPrefix)
        return false;
    bool ok = false;
    parsed->iterations = parts.at(1).toInt(&ok);
    parsed->salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    parsed->hash = QByteArray::fromBase64(parts.at(3).toLatin1());
    return ok && parsed->iterations > 0 && parsed->iterations <= kMaxIterations && !parsed->salt.isEmpty()
        && parsed->hash.size() == kHashBytes;
}

} // namespace

QByteArray PasswordHash::derive(const QString& password, const QByteArray& salt, int iterations)
{
    ++derivations;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

// Different lengths return at once. Otherwise every byte pair is XORed and ORed into one value, so
// the loop runs the full length wherever the first difference lies.
bool PasswordHash::equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

QString PasswordHash::make(const QString& password, int iterations)
{
    // Four 32-bit words from the system generator make the 16 salt bytes, which are then viewed as
    // bytes.
    QVector<quint32> words(kSaltBytes / int(sizeof(quint32)));
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char*>(words.constData()), kSaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, iterations).toBase64()));
}

bool PasswordHash::isHash(const QString& stored)
{
    Parsed parsed;
    return parse(stored, &parsed);
}

bool PasswordHash::verify(const QString& password, const QString& stored)
{
    Parsed parsed;
    // A parsed hash is checked by deriving with its own salt and count and comparing 32 bytes
    // against 32 bytes.
    if (parse(stored, &parsed))
        return equalConstantTime(derive(password, parsed.salt, parsed.iterations), parsed.hash);
    // Digests of equal length, so the compare time does not depend on the text.
    return equalConstantTime(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256),
                             QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256));
}

bool PasswordHash::verifyWithoutAccount(const QString& password)
{
    // The compare result is dropped. The derivation and compare run only to take the same time a
    // real account takes.
    static const QByteArray nothing(kHashBytes, '\0');
    equalConstantTime(derive(password, kDummySalt, defaultIterations), nothing);
    return false;
}

quint64 PasswordHash::derivationCount()
{
    return derivations.load();
}

} // namespace DataHandling
