#ifndef KT7TEST_UPDATEPACKAGEBUILDER_H
#define KT7TEST_UPDATEPACKAGEBUILDER_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace KT7Test {

// What an update package made by UpdatePackageBuilder holds.
struct UpdatePackageContents
{
    QByteArray script = "version;1.2.0;.16678\ncopy;a;b\n";
    QString innerName = QStringLiteral("kt7_1.2.0.tar.bz2");
    QString checksumName = QStringLiteral("kt7_1.2.0.md5sum");
    bool withUpdater = true;
    // The program put in as "install/Updater" (the built updater, say);
    // empty for the stand-in below.
    QString updaterProgram;
    // More files of the package, by their path under "install".
    QMap<QString, QByteArray> files;
    // The checksum file names another digest.
    bool wrongChecksum = false;
    // The inner archive is corrupt; its checksum matches the corrupt bytes.
    bool damagedInner = false;
};

// Update packages as the instrument receives them, made with the real tar,
// bzip2, md5sum and openssl: an outer tar.bz2 holding the inner tar.bz2
// (with "install/update.cfg", "install/Updater" and the contents' files) and its
// md5sum file, followed by the signature block (signature, 8-byte marker,
// signature length as 4 bytes big-endian). The key pairs are made here.
//
// The stand-in updater writes its arguments, one a line, to
// "updater-arguments" and its working folder to "updater-folder" beside the
// result file (its second argument), then the result file itself: the
// script's first line and 1.
class UpdatePackageBuilder
{
public:
    enum class KeyType { Rsa, Ecdsa };
    enum class Key { Signing, Other };

    explicit UpdatePackageBuilder(KeyType type = KeyType::Rsa);

    bool isValid() const { return m_valid; }
    // The PEM public key of the signing key pair.
    QString publicKeyPath() const;

    static QByteArray marker();
    // The outer archive alone; empty when a tool failed.
    QByteArray outerArchive(const UpdatePackageContents& contents = UpdatePackageContents()) const;
    // The package followed by its signature block; empty when signing failed.
    QByteArray sign(const QByteArray& package, Key key = Key::Signing) const;
    // sign(outerArchive(contents)) written to path.
    bool writePackage(const QString& path, const UpdatePackageContents& contents = UpdatePackageContents()) const;

private:
    bool makeKey(const QString& name, KeyType type) const;
    QString path(const QString& name) const;

    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Writes bytes to a file, replacing it.
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace KT7Test

#endif // KT7TEST_UPDATEPACKAGEBUILDER_H
