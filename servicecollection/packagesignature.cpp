/*
 * Checks a signed update package against a PEM public key and copies its signed part to an output
 * file in the same pass. copyVerified reads the trailer at the package's end (marker, then the
 * signature length), streams the bytes before the signature in pieces both through an SHA-256
 * verify context and into a QSaveFile, then checks the signature that follows them. The output is
 * committed only after the signature matches; every failure cancels it, sets why and, where it is
 * known, a Failure kind.
 */
#include "servicecollection/packagesignature.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "common/savefilecommit.h"

namespace Services {

namespace {

// Bytes of the big-endian signature length that follows the marker in the trailer.
constexpr int kLengthSize = 4;
// Size of each piece read, hashed and written; goOn is asked after each one.
constexpr qint64 kChunkSize = 64 * 1024;

// These deleters let unique_ptr free the OpenSSL objects on every return path.
struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioDeleter
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Returns null with why set when the file cannot be opened or holds no PEM public key; why must
// point somewhere, which copyVerified ensures before calling.
std::unique_ptr<EVP_PKEY, KeyDeleter> readPublicKey(const QString& path, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("public key unreadable (%1): %2").arg(file.errorString(), path);
        return nullptr;
    }
    const QByteArray pem = file.readAll();
    // The memory BIO reads straight from pem's buffer, and pem is declared first, so it outlives
    // the BIO.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key)
        *why = QStringLiteral("no public key: %1").arg(path);
    return key;
}

} // namespace

const QByteArray& PackageSignature::marker()
{
    // The length 8 is given, so no terminating NUL becomes part of the marker.
    static const QByteArray bytes("KT7SIGN1", 8);
    return bytes;
}

bool PackageSignature::copyVerified(const QString& packagePath, const QString& publicKeyPath,
                                    const QString& outputPath, QString* why, const std::function<bool()>& goOn,
                                    Failure* failure)
{
    // A failed check leaves OpenSSL's error queue for nobody else to find.
    struct ErrorQueueClear
    {
        // Runs on every return, successful or not.
        ~ErrorQueueClear() { ERR_clear_error(); }
    } clearErrors;
    QString reason;
    // why and failure are pointed at locals when not given, so the code below can always write
    // through them.
    if (!why)
        why = &reason;
    Failure kind = Failure::Other;
    if (!failure)
        failure = &kind;
    *failure = Failure::Other;
    const auto key = readPublicKey(publicKeyPath, why);
    if (!key) {
        *failure = Failure::NoKey;
        return false;
    }

    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("package unreadable: %1").arg(package.errorString());
        *failure = Failure::PackageUnreadable;
        return false;
    }
    const qint64 size = package.size();
    // The trailer is 8 + 4 = 12 bytes. Example: a 10000-byte package with a 256-byte signature has
    // its trailer at bytes 9988 to 9999, the signature at 9732 to 9987, and 9732 signed bytes
    // before it.
    const qint64 trailerSize = marker().size() + kLengthSize;
    if (size < trailerSize || !package.seek(size - trailerSize)) {
        *why = QStringLiteral("no signature block");
        *failure = Failure::NotSigned;
        return false;
    }
    const QByteArray trailer = package.read(trailerSize);
    if (trailer.size() != trailerSize || !trailer.startsWith(marker())) {
        *why = QStringLiteral("no signature block");
        *failure = Failure::NotSigned;
        return false;
    }
    const quint32 signatureSize = qFromBigEndian<quint32>(trailer.constData() + marker().size());
    // Zero, over maxSignatureSize, or longer than everything before the trailer counts as
    // unsigned; the last check also keeps signedSize from going negative.
    if (signatureSize == 0 || signatureSize > quint32(maxSignatureSize)
        || qint64(signatureSize) > size - trailerSize) {
        *why = QStringLiteral("signature length %1 does not fit the package").arg(signatureSize);
        *failure = Failure::NotSigned;
        return false;
    }
    const qint64 signedSize = size - trailerSize - signatureSize;

    // The digest is SHA-256; the key's type decides whether RSA or ECDSA is checked.
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        *why = QStringLiteral("signature check could not be set up");
        return false;
    }
    // The bytes checked are the bytes copied: what is unpacked later cannot
    // differ from what was verified, whatever happens to the package file.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write (%1): %2").arg(output.errorString(), outputPath);
        return false;
    }
    // The trailer read moved the position to the end; the signed part starts at byte 0.
    if (!package.seek(0)) {
        *why = QStringLiteral("package unreadable");
        *failure = Failure::PackageUnreadable;
        output.cancelWriting();
        return false;
    }
    for (qint64 done = 0; done < signedSize;) {
        // Never reads past signedSize, so the signature itself is neither hashed nor copied.
        const QByteArray chunk = package.read(qMin(kChunkSize, signedSize - done));
        // An empty read before signedSize is reached means the package can no longer be read.
        if (chunk.isEmpty()) {
            *why = QStringLiteral("package could not be read: %1").arg(packagePath);
            *failure = Failure::PackageUnreadable;
            output.cancelWriting();
            return false;
        }
        if (EVP_DigestVerifyUpdate(context.get(), chunk.constData(), size_t(chunk.size())) != 1
            || output.write(chunk) != chunk.size()) {
            *why = QStringLiteral("package could not be copied (%1): %2").arg(output.errorString(), outputPath);
            output.cancelWriting();
            return false;
        }
        done += chunk.size();
        // Asked after the piece was hashed and written; stopping cancels the output.
        if (goOn && !goOn()) {
            *why = QStringLiteral("copy stopped");
            output.cancelWriting();
            return false;
        }
    }
    // The loop left the position at signedSize, exactly where the signature begins.
    const QByteArray signature = package.read(signatureSize);
    if (signature.size() != int(signatureSize)) {
        *why = QStringLiteral("package could not be read: %1").arg(packagePath);
        *failure = Failure::PackageUnreadable;
        output.cancelWriting();
        return false;
    }
    // Any result other than 1 is reported as a mismatch.
    if (EVP_DigestVerifyFinal(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                 size_t(signature.size())) != 1) {
        *why = QStringLiteral("signature does not match");
        *failure = Failure::Mismatch;
        output.cancelWriting();
        return false;
    }
    // Only here does the output appear under outputPath, after the signature matched.
    if (!Kt7Util::SaveFileCommit::commit(output)) {
        *why = QStringLiteral("cannot write (%1): %2").arg(output.errorString(), outputPath);
        return false;
    }
    return true;
}

} // namespace Services
