#include "network/certificates.h"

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
    QSslConfiguration::setDefaultConfiguration(m_configuration);
    return true;
}

} // namespace KT7Connectivity
