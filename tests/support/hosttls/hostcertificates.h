#ifndef KT7TEST_HOSTCERTIFICATES_H
#define KT7TEST_HOSTCERTIFICATES_H

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace KT7Test {

// Certificates for the host link, made with the openssl tool in a temporary
// folder: the laboratory's CA, a second CA that the instrument does not
// trust, servers signed by either, and the instrument's key and certificate
// (signed by the laboratory's CA) packed into PKCS#12 files.
class HostCertificates
{
public:
    enum Server {
        TrustedServer,      // laboratory CA, for IP 127.0.0.1
        OtherCaServer,      // second CA, for IP 127.0.0.1
        OtherAddressServer, // laboratory CA, for another address only
        ExpiredServer,      // laboratory CA, for IP 127.0.0.1, valid in January 2020 only
        FutureServer        // laboratory CA, for IP 127.0.0.1, valid from 2099 on
    };

    static const char* passphrase() { return "Kt7 host link, test 1"; }

    HostCertificates();

    // False when a tool call failed; error() says which.
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }

    QSslCertificate laboratoryCa() const;
    QSslCertificate otherCa() const;
    QSslCertificate instrumentCertificate() const;
    QSslCertificate serverCertificate(Server server) const;
    QSslKey serverKey(Server server) const;

    // The instrument's PKCS#12 files, pass phrase passphrase():
    // with the laboratory CA after the instrument's certificate,
    QString pfxWithLaboratoryCa() const { return file("instrument-ca.p12"); }
    // without further certificates,
    QString pfxAlone() const { return file("instrument-alone.p12"); }
    // with the laboratory CA and then the other CA,
    QString pfxWithTwoCas() const { return file("instrument-two.p12"); }
    // as pfxWithLaboratoryCa, written with the older tools' algorithms.
    QString pfxLegacy() const { return file("instrument-legacy.p12"); }

    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    bool run(const QStringList& arguments);
    bool makeCa(const QString& name, const QString& commonName);
    bool makeSigned(const QString& name, const QString& ca, const QString& commonName, const QString& extensions);
    // As makeSigned, valid from start to end ("YYYYMMDDHHMMSSZ").
    bool makeDated(const QString& name, const QString& ca, const QString& start, const QString& end);
    bool writeFile(const QString& name, const QByteArray& content);
    bool makePfx(const QString& name, const QStringList& further, bool legacy);
    QSslCertificate certificate(const QString& name) const;

    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
};

} // namespace KT7Test

#endif // KT7TEST_HOSTCERTIFICATES_H
