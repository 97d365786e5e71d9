/*
 * Runs the openssl command-line tool to give tests an export certificate and to open envelopes
 * encrypted for it. One call makes a self-signed certificate and its private key, and the other
 * decrypts a DER S/MIME envelope with that pair. Each call reports only whether openssl succeeded
 * within the shared time limit. The certificate has to be made first, and the same key and
 * certificate paths are then passed to the decryption.
 */
#include "tests/support/updatepackage/exportkeys.h"

#include "common/systemcommand.h"

namespace KT7Test {

namespace {

// Each openssl run may take up to 60 000 ms before it counts as failed.
constexpr int kKeyToolTimeoutMs = 60000;

} // namespace

bool makeExportCertificate(const QString& keyPath, const QString& certificatePath)
{
    // "-nodes" writes the private key without a passphrase, so the later decryption can use it
    // without one.
    return Kt7Util::SystemCommand::run(
               QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certificatePath,
                QStringLiteral("-subj"), QStringLiteral("/CN=kt7-export"), QStringLiteral("-days"), QStringLiteral("2")},
               kKeyToolTimeoutMs)
        .ok;
}

bool decryptEnvelope(const QString& envelope, const QString& certificatePath, const QString& keyPath,
                     const QString& output)
{
    return Kt7Util::SystemCommand::run(
               QStringLiteral("openssl"),
               {QStringLiteral("smime"), QStringLiteral("-decrypt"), QStringLiteral("-inform"), QStringLiteral("DER"),
                QStringLiteral("-in"), envelope, QStringLiteral("-recip"), certificatePath, QStringLiteral("-inkey"),
                keyPath, QStringLiteral("-out"), output},
               kKeyToolTimeoutMs)
        .ok;
}

} // namespace KT7Test
