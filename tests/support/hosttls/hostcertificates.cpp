/*
 * Builds test certificates by running the openssl command-line tool in a temporary folder: two
 * self-signed CAs, certificates signed by them, and PKCS#12 files of the instrument's key. Each
 * step reads files that earlier steps wrote there, so the constructor's order matters, and its &&
 * chain stops at the first failure, leaving m_valid false and m_error naming that command. The
 * getters read the PEM and key files back from the folder on each call.
 */
#include "tests/support/hosttls/hostcertificates.h"

#include <QFile>
#include <QProcess>

namespace KT7Test {

namespace {

// The %1 takes the whole subjectAltName value, so one template serves both the one-entry and the
// two-entry servers.
const char kServerExtensions[] = "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=%1\n";
const char kClientExtensions[] = "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n";
// The least "openssl ca" needs to sign with given dates.
const char kCaConfig[] = "[ca]\ndefault_ca=dated\n[dated]\ndatabase=dated-index.txt\nnew_certs_dir=.\n"
                         "serial=dated-serial\ndefault_md=sha256\npolicy=any\nunique_subject=no\n"
                         "[any]\ncommonName=supplied\n";

// Maps a server to the file base name its constructor step writes; a value outside the enum gives
// an empty name, whose files do not exist, so the getters return null objects.
QString serverName(HostCertificates::Server server)
{
    switch (server) {
    case HostCertificates::TrustedServer:
        return QStringLiteral("server");
    case HostCertificates::OtherCaServer:
        return QStringLiteral("otherca-server");
    case HostCertificates::OtherAddressServer:
        return QStringLiteral("otheraddress-server");
    case HostCertificates::ExpiredServer:
        return QStringLiteral("expired-server");
    case HostCertificates::FutureServer:
        return QStringLiteral("future-server");
    }
    return QString();
}

} // namespace

HostCertificates::HostCertificates()
{
    const QString server = QString::fromLatin1(kServerExtensions);
    // The CAs must exist before any signing step, and "instrument" before the PKCS#12 steps, which
    // read instrument.key and instrument.pem.
    m_valid = m_dir.isValid() && makeCa("lab-ca", "Laboratory CA") && makeCa("other-ca", "Other CA")
              && makeSigned("server", "lab-ca", "127.0.0.1", server.arg("IP:127.0.0.1"))
              && makeSigned("otherca-server", "other-ca", "127.0.0.1", server.arg("IP:127.0.0.1"))
              && makeSigned("otheraddress-server", "lab-ca", "host.example",
                            server.arg("IP:10.20.30.40,DNS:host.example"))
              && makeDated("expired-server", "lab-ca", "20200101000000Z", "20200201000000Z")
              && makeDated("future-server", "lab-ca", "20990101000000Z", "20990201000000Z")
              && makeSigned("instrument", "lab-ca", "Instrument 4711", QString::fromLatin1(kClientExtensions))
              && makePfx("instrument-ca.p12", {"lab-ca"}, false) && makePfx("instrument-alone.p12", {}, false)
              && makePfx("instrument-two.p12", {"lab-ca", "other-ca"}, false)
              && makePfx("instrument-legacy.p12", {"lab-ca"}, true);
}

// Runs one openssl command in the temporary folder and returns whether it exited normally with
// code 0.
bool HostCertificates::run(const QStringList& arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(m_dir.path());
    // Merged channels let one readAll give both normal and error output for m_error.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("openssl"), arguments);
    // A tool that cannot start, or runs longer than 60 seconds, also counts as a failure.
    const bool ok = tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!ok)
        m_error = QStringLiteral("openssl %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(tool.readAll()));
    return ok;
}

bool HostCertificates::makeCa(const QString& name, const QString& commonName)
{
    // -nodes leaves the key unencrypted, so later signing steps read it without a pass phrase.
    return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + commonName,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                "-keyout", name + ".key", "-out", name + ".pem"});
}

bool HostCertificates::makeSigned(const QString& name, const QString& ca, const QString& commonName,
                                  const QString& extensions)
{
    // "x509 -req" takes the extensions only from a file, so it is written before the tool runs.
    if (!writeFile(name + ".ext", extensions.toLatin1()))
        return false;
    return run({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + commonName, "-keyout",
                name + ".key", "-out", name + ".csr"})
           && run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                   "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem"});
}

bool HostCertificates::writeFile(const QString& name, const QByteArray& content)
{
    QFile file(m_dir.filePath(name));
    // True only when every byte was written; empty content gives 0 == 0, so this also makes an
    // empty file.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool HostCertificates::makeDated(const QString& name, const QString& ca, const QString& start, const QString& end)
{
    const QString extensions = QString::fromLatin1(kServerExtensions).arg("IP:127.0.0.1");
    // "openssl ca" needs its index database to exist; it is made only once, so the second dated
    // certificate is recorded in the same index as the first, and unique_subject=no lets both
    // carry the same subject.
    if (!writeFile(name + ".ext", extensions.toLatin1()) || !writeFile("dated.cnf", kCaConfig)
        || (!QFile::exists(m_dir.filePath("dated-index.txt")) && !writeFile("dated-index.txt", QByteArray())))
        return false;
    return run({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                name + ".key", "-out", name + ".csr"})
           && run({"ca", "-batch", "-notext", "-config", "dated.cnf", "-create_serial", "-cert", ca + ".pem",
                   "-keyfile", ca + ".key", "-startdate", start, "-enddate", end, "-extfile", name + ".ext",
                   "-in", name + ".csr", "-out", name + ".pem"});
}

bool HostCertificates::makePfx(const QString& name, const QStringList& further, bool legacy)
{
    // Reads the key and certificate the "instrument" step wrote.
    QStringList arguments{"pkcs12", "-export", "-inkey", "instrument.key", "-in", "instrument.pem",
                          "-passout", QStringLiteral("pass:") + passphrase(), "-out", name};
    if (!further.isEmpty()) {
        // One file, in the order given: the PKCS#12 keeps it.
        QFile chain(m_dir.filePath(name + ".chain"));
        // The CA certificates are joined into one file because -certfile takes a single file.
        if (!chain.open(QIODevice::WriteOnly))
            return false;
        for (const QString& ca : further) {
            QFile pem(m_dir.filePath(ca + ".pem"));
            if (!pem.open(QIODevice::ReadOnly) || chain.write(pem.readAll()) < 0)
                return false;
        }
        // Closed so the joined bytes are on disk before openssl reads them.
        chain.close();
        arguments << "-certfile" << name + ".chain";
    }
    // Adds -legacy so the file is written with the tool's older algorithms.
    if (legacy)
        arguments << "-legacy";
    return run(arguments);
}

QSslCertificate HostCertificates::certificate(const QString& name) const
{
    const QList<QSslCertificate> read = QSslCertificate::fromPath(m_dir.filePath(name + ".pem"));
    // Takes the first certificate in the file; a missing or unreadable file gives a null
    // certificate.
    return read.isEmpty() ? QSslCertificate() : read.first();
}

QSslCertificate HostCertificates::laboratoryCa() const
{
    return certificate(QStringLiteral("lab-ca"));
}

QSslCertificate HostCertificates::otherCa() const
{
    return certificate(QStringLiteral("other-ca"));
}

QSslCertificate HostCertificates::instrumentCertificate() const
{
    return certificate(QStringLiteral("instrument"));
}

QSslCertificate HostCertificates::serverCertificate(Server server) const
{
    return certificate(serverName(server));
}

QSslKey HostCertificates::serverKey(Server server) const
{
    QFile file(m_dir.filePath(serverName(server) + ".key"));
    if (!file.open(QIODevice::ReadOnly))
        return QSslKey();
    // Read as an RSA key in PEM, the encoding QSslKey assumes by default.
    return QSslKey(&file, QSsl::Rsa);
}

} // namespace KT7Test
