#include "network/updatefilereceiver.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "common/plainfilename.h"

namespace KT7Connectivity {

namespace {

const char kPackageSuffix[] = ".tar.bz2";
// Where the package is written before its name is known: the name may come
// after the content. Not a package name, so nothing takes it up.
const char kPartTemplate[] = ".host-download-XXXXXX";
// No package name is longer; a longer one is refused as it is.
const int kMaxNameBytes = 4096;

bool isPackageName(const QString& name)
{
    // Only an update package: the folder also holds files that other parts act on.
    const QLatin1String suffix(kPackageSuffix);
    return Kt7Util::PlainFileName::isValid(name) && name.endsWith(suffix) && name.size() > suffix.size()
           && !name.startsWith(QLatin1Char('.'));
}

// Qt's file reports a write cut short (a full disk) as "Unknown error":
// written here, the reason is the system's own.
bool writeAll(int handle, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(handle, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

const char UpdateFileReceiver::kNotStored[] = "NotStored";

void UpdateFileReceiver::removeLeftovers(const QString& folder)
{
    const QString leftovers = QString::fromLatin1(kPartTemplate).replace(QLatin1Char('X'), QLatin1Char('?'));
    for (const QFileInfo& part : QDir(folder).entryInfoList({leftovers}, QDir::Files | QDir::Hidden | QDir::System)) {
        const bool removed = QFile::remove(part.filePath());
        qInfo() << "leftover download part" << part.filePath() << part.size() << "bytes removed" << removed;
    }
}

UpdateFileReceiver::UpdateFileReceiver(const QString& folder)
    : m_folder(folder)
    , m_scanner(this)
{
}

// An unfinished package goes with its save file.
UpdateFileReceiver::~UpdateFileReceiver() = default;

void UpdateFileReceiver::write(const char* data, qint64 size)
{
    m_scanner.read(data, size);
}

void UpdateFileReceiver::member(const QByteArray& key)
{
    m_member = Member::Other;
    if (key == "CommandResult") {
        m_member = Member::Result;
        m_result = QJsonValue();
    } else if (key == "UpdateFileName") {
        m_member = Member::Name;
        m_hasName = false;
        m_name.clear();
    } else if (key == "UpdateFileContent") {
        m_member = Member::Content;
        // A second content would follow the first into the file.
        m_contentBroken = m_contentBroken || m_hasContent;
        m_hasContent = true;
        openFile();
    }
}

void UpdateFileReceiver::text(const QByteArray& piece)
{
    switch (m_member) {
    case Member::Name:
        m_hasName = true;
        m_name.append(piece.left(kMaxNameBytes + 1 - m_name.size()));
        break;
    case Member::Content: {
        QByteArray decoded;
        if (!m_decoder.add(piece, &decoded))
            m_contentBroken = true;
        writeDecoded(decoded);
        break;
    }
    case Member::Result:
    case Member::Other:
        break;
    }
}

void UpdateFileReceiver::scalar(const QJsonValue& value)
{
    if (m_member == Member::Result)
        m_result = value;
}

void UpdateFileReceiver::openFile()
{
    if (m_file || !m_fileError.isEmpty())
        return;
    m_file = std::make_unique<QTemporaryFile>(m_folder + QLatin1Char('/') + QLatin1String(kPartTemplate));
    if (!m_file->open()) {
        fileFailed(m_file->error());
        return;
    }
    // Asking for the name gives the file one at once (else it would get it
    // only when renamed), so what has arrived can be seen in the folder.
    qInfo() << "update package arrives in" << m_file->fileName();
}

void UpdateFileReceiver::writeDecoded(const QByteArray& decoded)
{
    if (decoded.isEmpty() || !m_file || m_contentBroken)
        return;
    if (!writeAll(int(m_file->handle()), decoded.constData(), decoded.size())) {
        fileFailed(QFileDevice::WriteError, errno);
        return;
    }
    m_written += decoded.size();
}

void UpdateFileReceiver::fileFailed(QFileDevice::FileError code, int systemError)
{
    const QString why = systemError < 0 ? m_file->errorString() : qt_error_string(systemError);
    m_fileError = QStringList{QString::number(int(code)), why};
    // Nothing is left behind: the part file goes with its object.
    m_file.reset();
}

QByteArray UpdateFileReceiver::finish()
{
    QJsonObject summary;
    if (m_scanner.isComplete()) {
        if (!m_result.isUndefined())
            summary.insert(QStringLiteral("CommandResult"), m_result);
        if (m_hasName)
            summary.insert(QStringLiteral("UpdateFileName"), QString::fromUtf8(m_name));
    }
    const bool accepted = summary.value(QStringLiteral("CommandResult")).toInt(0) == 100;
    if (accepted) {
        const QStringList why = store();
        if (!why.isEmpty())
            summary.insert(QLatin1String(kNotStored), QJsonArray::fromStringList(why));
    }
    m_file.reset();
    return QJsonDocument(summary).toJson(QJsonDocument::Compact);
}

QStringList UpdateFileReceiver::store()
{
    const QString name = QString::fromUtf8(m_name);
    if (!isPackageName(name) || m_name.size() > kMaxNameBytes)
        return {QStringLiteral("invalid file name"), QStringLiteral("\"%1\"").arg(name)};
    QByteArray decoded;
    const bool ended = m_hasContent && m_decoder.finish(&decoded);
    writeDecoded(decoded);
    // A refused write is the reason, also when it left nothing written.
    if (!m_fileError.isEmpty())
        return m_fileError;
    if (!ended || m_contentBroken || m_written == 0)
        return {QStringLiteral("invalid file content"), name};
    // As a save file commits: every byte on the disk before the package has its name.
    if (::fsync(int(m_file->handle())) != 0) {
        fileFailed(QFileDevice::WriteError, errno);
        return m_fileError;
    }
    // Whatever holds the name goes: a file or link is replaced at once, a
    // folder (rename cannot replace it) is removed first; what stays of it
    // makes the rename say why.
    const QString target = m_folder + QLatin1Char('/') + name;
    const QFileInfo holder(target);
    if (holder.isDir() && !holder.isSymLink())
        QDir(target).removeRecursively();
    // Kept from here on under its new name, and only then.
    m_file->setAutoRemove(false);
    if (std::rename(QFile::encodeName(m_file->fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        const int reason = errno;
        m_file->remove();
        fileFailed(QFileDevice::RenameError, reason);
        return m_fileError;
    }
    return {};
}

} // namespace KT7Connectivity
