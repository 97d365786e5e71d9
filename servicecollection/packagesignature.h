#ifndef SERVICES_PACKAGESIGNATURE_H
#define SERVICES_PACKAGESIGNATURE_H

#include <QByteArray>
#include <QString>

#include <functional>

namespace Services {

// A signed update package is the package itself, then its detached
// signature (SHA-256 with RSA or ECDSA, as "openssl dgst -sign" writes it),
// then the marker and the signature's length as 4 bytes, big-endian.
class PackageSignature
{
public:
    static const QByteArray& marker();
    // Longest signature accepted (RSA with 8192-bit keys writes 1024 bytes).
    static constexpr int maxSignatureSize = 4096;

    // What a failed check failed on. PackageUnreadable: the package's medium
    // went or cannot be read, which says nothing about its signature;
    // NoKey: the key file is missing or holds no public key, the package is
    // not at fault; NotSigned: no signature block; Mismatch: the signature is
    // not the key's over these bytes (another signer or changed bytes).
    enum class Failure { Other, PackageUnreadable, NoKey, NotSigned, Mismatch };

    // Checks the package at packagePath against the PEM public key and
    // writes the signed bytes, read once, to outputPath. On any failure
    // outputPath is not created and why says what failed, the reason before
    // any path; failure, when given, what it failed on.
    // goOn, when given, is asked after every piece copied; false stops the copy.
    static bool copyVerified(const QString& packagePath, const QString& publicKeyPath, const QString& outputPath,
                             QString* why, const std::function<bool()>& goOn = {}, Failure* failure = nullptr);
};

} // namespace Services

#endif // SERVICES_PACKAGESIGNATURE_H
