#ifndef KT7TEST_EXPORTKEYS_H
#define KT7TEST_EXPORTKEYS_H

#include <QString>

namespace KT7Test {

// A self-signed certificate (RSA 2048) with its private key, as the
// instrument's export certificate, made with the real openssl.
bool makeExportCertificate(const QString& keyPath, const QString& certificatePath);
// Opens an S/MIME envelope (DER) with the certificate's private key.
bool decryptEnvelope(const QString& envelope, const QString& certificatePath, const QString& keyPath,
                     const QString& output);

} // namespace KT7Test

#endif // KT7TEST_EXPORTKEYS_H
