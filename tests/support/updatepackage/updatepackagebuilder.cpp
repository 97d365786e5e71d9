/*
 * Builds signed update packages inside a temporary folder by running tar, md5sum and openssl. The
 * constructor makes the "signing" and "other" key pairs and records whether that worked.
 * outerArchive stages install/update.cfg, an optional Updater and any extra files, packs them into
 * the inner archive, writes its md5sum line and packs both into the outer archive. sign appends
 * the signature block, and writePackage chains the two. Every step returns an empty array on
 * failure, and the next step treats that empty array as failure.
 */
#include "tests/support/updatepackage/updatepackagebuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "common/systemcommand.h"

namespace KT7Test {

namespace {

// Each tool run may take up to 60 000 ms.
constexpr int kToolTimeoutMs = 60000;

// Default Updater script, in which $2 is the result file. It writes "$2.part" and then renames it,
// so the result file only ever appears complete.
const char kUpdater[] =
    "#!/bin/sh\n"
    "here=\"$(dirname \"$0\")\"\n"
    "out=\"$(dirname \"$2\")\"\n"
    "printf '%s\\n' \"$@\" > \"$out/updater-arguments\"\n"
    "pwd > \"$out/updater-folder\"\n"
    "{ head -n 1 \"$here/update.cfg\"; echo 1; } > \"$2.part\" && mv \"$2.part\" \"$2\"\n";

// Only the success of the tool matters here, and its output is dropped.
bool run(const QString& program, const QStringList& arguments)
{
    return Kt7Util::SystemCommand::run(program, arguments, kToolTimeoutMs).ok;
}

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// True only when the file opened and every byte was written, so an empty array gives an empty file
// and true.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

UpdatePackageBuilder::UpdatePackageBuilder(KeyType type)
{
    // Thanks to short-circuiting, the "other" pair is made only after the folder and the signing
    // pair succeeded; otherwise m_valid stays false.
    m_valid = m_dir.isValid() && makeKey(QStringLiteral("signing"), type) && makeKey(QStringLiteral("other"), type);
}

QString UpdatePackageBuilder::path(const QString& name) const
{
    return m_dir.filePath(name);
}

// Writes name.key, the private key from genpkey, and name.pub.pem, its public half. The pair is
// RSA with 2048 bits or EC on curve P-256.
bool UpdatePackageBuilder::makeKey(const QString& name, KeyType type) const
{
    const QString key = path(name + QStringLiteral(".key"));
    const QStringList algorithm =
        type == KeyType::Rsa
            ? QStringList{QStringLiteral("-algorithm"), QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("rsa_keygen_bits:2048")}
            : QStringList{QStringLiteral("-algorithm"), QStringLiteral("EC"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:P-256")};
    return run(QStringLiteral("openssl"), QStringList{QStringLiteral("genpkey")} + algorithm
                                               + QStringList{QStringLiteral("-out"), key})
           && run(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), key,
                                             QStringLiteral("-pubout"), QStringLiteral("-out"),
                                             path(name + QStringLiteral(".pub.pem"))});
}

QString UpdatePackageBuilder::publicKeyPath() const
{
    return path(QStringLiteral("signing.pub.pem"));
}

QByteArray UpdatePackageBuilder::marker()
{
    return QByteArray("KT7SIGN1", 8);
}

QByteArray UpdatePackageBuilder::outerArchive(const UpdatePackageContents& contents) const
{
    // Each build works in its own subfolder of m_dir, which is removed when work goes out of
    // scope. That happens after the archive bytes have been read.
    QTemporaryDir work(path(QStringLiteral("build-XXXXXX")));
    const QString stage = work.filePath(QStringLiteral("stage"));
    const QString outer = work.filePath(QStringLiteral("outer"));
    if (!work.isValid() || !QDir().mkpath(stage + QStringLiteral("/install")) || !QDir().mkpath(outer)
        || !writeBytes(stage + QStringLiteral("/install/update.cfg"), contents.script))
        return QByteArray();
    // The Updater gets owner read, write and execute and group read and execute, so tar keeps it
    // executable.
    if (contents.withUpdater) {
        const QString updater = stage + QStringLiteral("/install/Updater");
        const bool placed = contents.updaterProgram.isEmpty() ? writeBytes(updater, kUpdater)
                                                              : QFile::copy(contents.updaterProgram, updater);
        if (!placed
            || !QFile::setPermissions(updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   | QFile::ReadGroup | QFile::ExeGroup))
            return QByteArray();
    }
    // QMap visits keys in sorted order. Subfolders named in a key are created, and a key of
    // "update.cfg" or "Updater" overwrites the file staged above.
    for (auto file = contents.files.cbegin(); file != contents.files.cend(); ++file) {
        const QString target = stage + QStringLiteral("/install/") + file.key();
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !writeBytes(target, file.value()))
            return QByteArray();
    }
    const QString inner = outer + QLatin1Char('/') + contents.innerName;
    // "--force-local" stops GNU tar from reading a colon in the path as a remote host, and -j
    // compresses with bzip2.
    if (!run(QStringLiteral("tar"), {QStringLiteral("--force-local"), QStringLiteral("-cjf"), inner,
                                     QStringLiteral("-C"), stage, QStringLiteral("install")}))
        return QByteArray();
    // Inverts up to 16 bytes starting at the middle of the file. For 100 bytes that is bytes 50 to
    // 65, and for 10 bytes only bytes 5 to 9. The checksum below is taken afterwards, so it
    // matches the damaged bytes.
    if (contents.damagedInner) {
        QByteArray bytes = readBytes(inner);
        for (int i = bytes.size() / 2; i < bytes.size() / 2 + 16 && i < bytes.size(); ++i)
            bytes[i] = char(~bytes.at(i));
        if (!writeBytes(inner, bytes))
            return QByteArray();
    }
    // md5sum itself, run as the instrument's check expects it: in the folder, on the bare name.
    const auto md5sum = Kt7Util::SystemCommand::run(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && md5sum -- \"$2\""), QStringLiteral("sh"), outer,
         contents.innerName},
        kToolTimeoutMs);
    // The md5sum output line (digest, two spaces, the bare name) is stored unchanged as the
    // checksum file.
    QByteArray line = md5sum.output;
    if (!md5sum.ok || line.isEmpty())
        return QByteArray();
    // Changes the first hex digit of the digest: '0' becomes '1' and any other digit becomes '0',
    // so the digest always differs.
    if (contents.wrongChecksum)
        line[0] = line.at(0) == '0' ? '1' : '0';
    if (!writeBytes(outer + QLatin1Char('/') + contents.checksumName, line))
        return QByteArray();
    const QString archive = work.filePath(QStringLiteral("package.tar.bz2"));
    // "--" keeps inner or checksum names that begin with '-' from being read as options.
    if (!run(QStringLiteral("tar"), {QStringLiteral("--force-local"), QStringLiteral("-cjf"), archive,
                                     QStringLiteral("-C"), outer, QStringLiteral("--"), contents.innerName,
                                     contents.checksumName}))
        return QByteArray();
    return readBytes(archive);
}

// Signs with SHA-256 and appends the signature, the marker and the signature length. For a
// 2048-bit RSA key the signature has 256 bytes, so the length bytes are 00 00 01 00 and 268 bytes
// are appended in all.
QByteArray UpdatePackageBuilder::sign(const QByteArray& package, Key key) const
{
    QTemporaryDir work(path(QStringLiteral("sign-XXXXXX")));
    const QString input = work.filePath(QStringLiteral("package"));
    const QString signature = work.filePath(QStringLiteral("signature"));
    // Key::Other signs with the second pair, whose public key is not the one publicKeyPath
    // returns.
    const QString keyFile = path(key == Key::Signing ? QStringLiteral("signing.key") : QStringLiteral("other.key"));
    if (!work.isValid() || !writeBytes(input, package)
        || !run(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"),
                                            keyFile, QStringLiteral("-out"), signature, input}))
        return QByteArray();
    const QByteArray bytes = readBytes(signature);
    // An empty signature file counts as failure, like a failed openssl run.
    if (bytes.isEmpty())
        return QByteArray();
    char length[4];
    qToBigEndian<quint32>(quint32(bytes.size()), length);
    return package + bytes + marker() + QByteArray(length, 4);
}

bool UpdatePackageBuilder::writePackage(const QString& path, const UpdatePackageContents& contents) const
{
    const QByteArray outer = outerArchive(contents);
    // Signing is skipped when building the outer archive failed.
    const QByteArray package = outer.isEmpty() ? QByteArray() : sign(outer);
    return !package.isEmpty() && writeBytes(path, package);
}

} // namespace KT7Test
