#ifndef CERTIFICATES_H
#define CERTIFICATES_H

#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class KT7ErrorInfo;
class NetworkErrorMsgTable;

namespace KT7Connectivity {

// The TLS configuration of the host link. A loaded PKCS#12 file gives the
// private key, the instrument's certificate as the first entry of the local
// chain (TLS presents that one to the host), its further certificates after
// it, and those further certificates as the only trusted CAs: the host is
// verified against them, with its name, and against nothing else.
class Certificates : public QObject
{
    Q_OBJECT

public:
    // Starts from the process's current default TLS configuration.
    explicit Certificates(QObject* parent = nullptr);

    QSslConfiguration* getSslConf() { return &m_configuration; }
    const QSslConfiguration* getSslConf() const { return &m_configuration; }

    // On success the configuration also becomes the process-wide default.
    // A failure leaves both as they were; it is recorded only when error and
    // table are both given.
    bool loadPfxCertificate(const QString& path, const QString& passphrase, KT7ErrorInfo* error,
                            NetworkErrorMsgTable* table);

    // Why the host was refused, from the handshake's errors (the first one
    // decides): its own message for an expired or not yet valid certificate,
    // one for another name than hostName, message 5 when no trusted CA
    // vouches for it, and the TLS layer's text for any other cause.
    static void refusal(const QList<QSslError>& errors, const QString& hostName, const NetworkErrorMsgTable& table,
                        KT7ErrorInfo* error);

private:
    QSslConfiguration m_configuration;
};

} // namespace KT7Connectivity

#endif // CERTIFICATES_H
