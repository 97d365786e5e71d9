/*
 * Loads a PKCS#12 file into the link's TLS configuration, and turns a failed handshake's first
 * error into a message of the network error table. Loading opens the file, calls
 * LegacyPkcs12Support::ensureLoaded, imports key and certificates, and changes the stored and the
 * process-wide configuration only after all of that succeeded. refusal needs no instance.
 */
#include "network/certificates.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include "network/legacypkcs12support.h"
#include "network/networkerrormsgtable.h"

namespace KT7Connectivity {

Certificates::Certificates(QObject* parent)
    : QObject(parent)
    , m_configuration(QSslConfiguration::defaultConfiguration())
{
}

bool Certificates::loadPfxCertificate(const QString& path, const QString& passphrase, KT7ErrorInfo* error,
                                      NetworkErrorMsgTable* table)
{
    QFile file(path);
    // An unreadable file returns before anything changes; the recorded detail holds the QFile
    // error as a number followed by its text.
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << __FILE__ << __LINE__ << path << file.error() << file.errorString();
        if (error && table) {
            table->error(error, NetworkErrorMsgTable::CertificateOpenFailed, path,
                         QStringLiteral("%1 %2").arg(int(file.error())).arg(file.errorString()));
        }
        qCritical() << __FILE__ << __LINE__ << "certificate" << path << "is not imported";
        return false;
    }

    LegacyPkcs12Support::ensureLoaded();
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> further;
    const bool imported = QSslCertificate::importPkcs12(&file, &key, &certificate, &further, passphrase.toUtf8());
    file.close();
    // An import that reports success but yields no key or no certificate still counts as a
    // failure.
    if (!imported || key.isNull() || certificate.isNull()) {
        qCritical() << __FILE__ << __LINE__ << "certificate" << path << "is not imported";
        if (error && table)
            table->error(error, NetworkErrorMsgTable::CertificateLoadFailed, path);
        return false;
    }

    m_configuration.setLocalCertificateChain(QList<QSslCertificate>{certificate} + further);
    m_configuration.setCaCertificates(further);
    m_configuration.setPrivateKey(key);
    m_configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Every TLS socket created later with the default configuration uses this key and chain.
    QSslConfiguration::setDefaultConfiguration(m_configuration);
    return true;
}

void Certificates::refusal(const QList<QSslError>& errors, const QString& hostName, const NetworkErrorMsgTable& table,
                           KT7ErrorInfo* error)
{
    // On an empty list value(0) gives a default QSslError, whose code is NoError, so the default
    // case records its text.
    const QSslError first = errors.value(0);
    const QSslCertificate certificate = first.certificate();
    switch (first.error()) {
    case QSslError::CertificateExpired:
        // The expiry date goes into the message in UTC, in ISO 8601 form.
        table.error(error, NetworkErrorMsgTable::HostCertificateExpired,
                    certificate.expiryDate().toUTC().toString(Qt::ISODate));
        return;
    case QSslError::CertificateNotYetValid:
        table.error(error, NetworkErrorMsgTable::HostCertificateNotYetValid,
                    certificate.effectiveDate().toUTC().toString(Qt::ISODate));
        return;
    case QSslError::HostNameMismatch:
        table.error(error, NetworkErrorMsgTable::HostCertificateWrongName, hostName);
        return;
    // All causes that mean no trusted CA vouches for the host share one message.
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
        table.error(error, NetworkErrorMsgTable::PeerCertificateRefused);
        return;
    case QSslError::NoPeerCertificate:
        table.error(error, NetworkErrorMsgTable::HostCertificateMissing);
        return;
    default:
        table.error(error, NetworkErrorMsgTable::HostCertificateRefused, first.errorString());
        return;
    }
}

} // namespace KT7Connectivity
