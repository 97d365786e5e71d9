/*
 * Tests the certificate loader and the network error table against PKCS#12 files that
 * HostCertificates generates once per run. The error table is checked entry by entry and for how
 * it fills arguments. Loading is checked for the TLS configuration it builds and for the
 * process-wide default configuration. Failed loads are checked to leave both configurations as
 * they were, and to fill an error record only when both a record and a table are given.
 * initTestCase has to succeed first, because the _data slots read their file paths from
 * m_certificates.
 */
#include <QSslConfiguration>
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "network/certificates.h"
#include "network/networkerrormsgtable.h"
#include "tests/support/hosttls/hostcertificates.h"
#include "tests/support/logcapture.h"

using KT7Connectivity::Certificates;
using KT7Test::HostCertificates;
using KT7Test::LogCapture;

class TestCertificates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void errorTable_data();
    void errorTable();
    void chainAndTrust_data();
    void chainAndTrust();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void failureWithoutRecordOrTable_data();
    void failureWithoutRecordOrTable();

private:
    // Created in initTestCase and used by both the _data slots and the test slots; it is null
    // before initTestCase runs.
    std::unique_ptr<HostCertificates> m_certificates;
};

// If this check fails, initTestCase fails and no test slot runs, which matters because every row
// needs these files.
void TestCertificates::initTestCase()
{
    m_certificates = std::make_unique<HostCertificates>();
    QVERIFY2(m_certificates->isValid(), qPrintable(m_certificates->error()));
}

// Rows pair a message number with its raw template, with the placeholders left unfilled. Number 42
// lies beyond the table's 26 entries and gives the fallback text that carries the number.
void TestCertificates::errorTable_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("fallback") << 42 << "Not found 42";
    QTest::newRow("open") << 2 << "Certificate %1 open failed reason %2";
    QTest::newRow("peer") << 5 << "Peer certificate does not match any local certificate";
    QTest::newRow("time-out") << 7 << "Network reply timout exceeded (200)";
    QTest::newRow("303") << 8 << "Internal connect server error %1";
    QTest::newRow("update") << 17 << "ISW update can not be saved reason %1 %2";
    QTest::newRow("19") << 19 << "Internal connect server error %1";
    QTest::newRow("queued run") << 20 << "Queued result of run %1 cannot be read and is passed over: %2";
    QTest::newRow("expired") << 21 << "Host certificate expired on %1";
    QTest::newRow("wrong name") << 23 << "Host certificate is not issued for %1";
    QTest::newRow("other cause") << 24 << "Host certificate refused: %1";
    QTest::newRow("last") << 25 << "Host sent no certificate";
}

void TestCertificates::errorTable()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    const NetworkErrorMsgTable table;
    // The table size is checked in every row, so adding or removing an entry makes this test fail.
    QCOMPARE(NetworkErrorMsgTable::mMsgTableSize, 26);
    QCOMPARE(table.getMsg(number), text);
    QCOMPARE(QString::fromLatin1(NetworkInfo::ModuleId()), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(QString::fromLatin1(NetworkInfo::Version()), QStringLiteral("1.3.0"));

    // Four texts go into %1 to %4 in order.
    LogCapture log;
    KT7ErrorInfo error;
    // ReplyError fills the record with number 6 and the network module id. The four strings follow
    // the template's fixed words, separated by single spaces.
    table.error(&error, NetworkErrorMsgTable::ReplyError, QStringLiteral("Network 203"), QStringLiteral("gone"),
                QStringLiteral("404"), QStringLiteral("Not Found"));
    QCOMPARE(error.number(), 6);
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(error.text(), QStringLiteral("Network reply error reason Network 203 gone 404 Not Found"));
}

// Each row names a PKCS#12 file and the certificates it holds besides the instrument's own, in the
// order they appear in the file. The legacy row uses a file written with older algorithms and must
// load the same way.
void TestCertificates::chainAndTrust_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<QSslCertificate>>("further");
    QTest::newRow("key and certificate only") << m_certificates->pfxAlone() << QList<QSslCertificate>{};
    QTest::newRow("laboratory CA") << m_certificates->pfxWithLaboratoryCa()
                                   << QList<QSslCertificate>{m_certificates->laboratoryCa()};
    QTest::newRow("two further, in file order")
        << m_certificates->pfxWithTwoCas()
        << QList<QSslCertificate>{m_certificates->laboratoryCa(), m_certificates->otherCa()};
    QTest::newRow("older tools' algorithms") << m_certificates->pfxLegacy()
                                             << QList<QSslCertificate>{m_certificates->laboratoryCa()};
}

void TestCertificates::chainAndTrust()
{
    QFETCH(QString, file);
    QFETCH(QList<QSslCertificate>, further);
    Certificates certificates;
    KT7ErrorInfo error;
    QVERIFY(certificates.loadPfxCertificate(file, QString::fromLatin1(HostCertificates::passphrase()), &error,
                                            nullptr));
    // A successful load leaves the record's number at -1, the value it has when no error was
    // filled in.
    QCOMPARE(error.number(), -1);

    // TLS presents the first entry as the client certificate.
    const QSslConfiguration* configuration = certificates.getSslConf();
    // The local chain is the instrument certificate followed by the file's further certificates in
    // file order. With no further certificates, the chain is the instrument certificate alone.
    QCOMPARE(configuration->localCertificateChain(),
             QList<QSslCertificate>{m_certificates->instrumentCertificate()} + further);
    QCOMPARE(configuration->localCertificate(), m_certificates->instrumentCertificate());
    // Trusted are the file's further certificates only: no system roots, not our own.
    QCOMPARE(configuration->caCertificates(), further);
    QVERIFY(!configuration->privateKey().isNull());
    QCOMPARE(configuration->peerVerifyMode(), QSslSocket::VerifyPeer);

    // Later TLS connections of the process start from it.
    QCOMPARE(QSslConfiguration::defaultConfiguration().localCertificateChain(),
             configuration->localCertificateChain());
    // A newly built Certificates object sees the same CA list, so the loaded trust is not held per
    // instance.
    QCOMPARE(Certificates().getSslConf()->caCertificates(), further);
}

// A wrong pass phrase and a PEM file both give error 3 with the path filled in. A missing file
// gives error 2 with the file's open error code and message appended.
void TestCertificates::refusedFileChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    const QString missing = m_certificates->file("missing.p12");
    QTest::newRow("wrong pass phrase") << m_certificates->pfxWithLaboratoryCa() << "wrong" << 3
                                       << QStringLiteral("Certificate %1 load failed")
                                              .arg(m_certificates->pfxWithLaboratoryCa());
    QTest::newRow("not a PKCS#12 file") << m_certificates->file("lab-ca.pem")
                                        << HostCertificates::passphrase() << 3
                                        << QStringLiteral("Certificate %1 load failed")
                                               .arg(m_certificates->file("lab-ca.pem"));
    QTest::newRow("missing file") << missing << HostCertificates::passphrase() << 2
                                  << QStringLiteral("Certificate %1 open failed reason 5 No such file or directory")
                                         .arg(missing);
}

void TestCertificates::refusedFileChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, passphrase);
    QFETCH(int, number);
    QFETCH(QString, text);
    Certificates certificates;
    // A good file is loaded first, so the refused load has a non-empty configuration it could
    // overwrite.
    QVERIFY(certificates.loadPfxCertificate(m_certificates->pfxAlone(),
                                            QString::fromLatin1(HostCertificates::passphrase()), nullptr, nullptr));
    // Copies of the object's configuration and of the process default, taken before the failing
    // load so they can be compared afterwards.
    const QSslConfiguration before = *certificates.getSslConf();
    const QSslConfiguration defaultBefore = QSslConfiguration::defaultConfiguration();

    LogCapture log;
    NetworkErrorMsgTable table;
    KT7ErrorInfo error;
    // Both the record and the table are passed here, so the failure fills the record.
    QVERIFY(!certificates.loadPfxCertificate(file, passphrase, &error, &table));
    QCOMPARE(error.number(), number);
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(error.text(), text);
    QCOMPARE(*certificates.getSslConf(), before);
    QCOMPARE(QSslConfiguration::defaultConfiguration(), defaultBefore);
    // A refusal also writes at least one critical log line containing "is not imported".
    QVERIFY(log.count(QtCriticalMsg, QStringLiteral("is not imported")) >= 1);
}

// Each row leaves out the error record, the message table, or both.
void TestCertificates::failureWithoutRecordOrTable_data()
{
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<bool>("withTable");
    QTest::newRow("no record") << false << true;
    QTest::newRow("no table") << true << false;
    QTest::newRow("neither") << false << false;
}

void TestCertificates::failureWithoutRecordOrTable()
{
    QFETCH(bool, withRecord);
    QFETCH(bool, withTable);
    LogCapture log;
    NetworkErrorMsgTable table;
    KT7ErrorInfo error;
    Certificates certificates;
    // Both a missing file and a wrong pass phrase are tried on the same objects, so the second
    // attempt also shows that the first one left the record untouched.
    for (const QString& file : {m_certificates->file("missing.p12"), m_certificates->pfxWithLaboratoryCa()}) {
        QVERIFY(!certificates.loadPfxCertificate(file, QStringLiteral("wrong"), withRecord ? &error : nullptr,
                                                 withTable ? &table : nullptr));
        // The record keeps its defaults, number -1 and a null text, both when it was not passed
        // and when the table was missing.
        QCOMPARE(error.number(), -1);
        QCOMPARE(error.text(), QString());
    }
}

QTEST_GUILESS_MAIN(TestCertificates)
#include "tst_certificates.moc"
