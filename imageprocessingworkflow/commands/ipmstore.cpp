/*
 * Gives the commands access to the IPM files of the configured method folder. It lists them with
 * their IDs, reads one within a size limit, and extracts a document's text. Saving writes a
 * document through QSaveFile, then deletes other files that carry the same ID. The size is checked
 * on saving as well as on reading, so any saved file can be read back.
 */
#include "imageprocessingworkflow/commands/ipmstore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/plainfilename.h"
#include "common/savefilecommit.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

QString IpmStore::folder()
{
    const SettingsDevice* device = SettingsController::instance()->deviceSettings();
    // Without device settings the folder is empty, which save treats as no configured folder.
    return device ? device->folderMethod() : QString();
}

bool IpmStore::isValidId(const QString& id)
{
    // The length limit counts UTF-8 bytes, not characters: 100 two-byte characters count as 200.
    return Kt7Util::PlainFileName::isValid(id) && !id.startsWith(QLatin1Char('.')) && id.toUtf8().size() <= MaximumIdLength;
}

std::vector<IpmStore::Entry> IpmStore::entries()
{
    std::vector<Entry> result;
    for (const QFileInfo& info : Utility::getIpmFileInfos()) {
        Entry entry;
        entry.path = info.absoluteFilePath();
        // An oversized file is logged and its ID is never read; only its path is filled in.
        if (info.size() > MaximumFileSize)
            BOOST_LOG_TRIVIAL(error) << "IpmStore: " << entry.path.toStdString() << " is larger than "
                                     << MaximumFileSize << " bytes";
        else
            entry.readable = Utility::getIpmID(entry.path, entry.id);
        // Every listed file is kept, readable or not, in the order the utility returned them.
        result.push_back(entry);
    }
    return result;
}

bool IpmStore::readDocument(const QString& path, QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size > MaximumFileSize)
        return false;
    // One byte more than it had: a file that grows meanwhile is refused, not read half or without bound.
    content = file.read(size + 1);
    // Example: a 10-byte file read with a limit of 11 returns 10 bytes and succeeds. Had it grown
    // to 12 bytes, 11 would come back and the read would fail.
    return content.size() == size;
}

bool IpmStore::save(const QString& id, const QByteArray& document)
{
    if (!isValidId(id)) {
        BOOST_LOG_TRIVIAL(error) << "SaveImageProcessingCommand: The IPM ID '" << id.toStdString()
                                 << "' cannot name a file";
        return false;
    }
    // A file the store could not read back would be a method lost.
    if (document.size() > MaximumFileSize) {
        BOOST_LOG_TRIVIAL(error) << "SaveImageProcessingCommand: The IPM '" << id.toStdString() << "' has "
                                 << document.size() << " bytes, more than " << MaximumFileSize;
        return false;
    }
    const QString methodFolder = folder();
    if (methodFolder.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << "SaveImageProcessingCommand: No method folder is configured";
        return false;
    }
    // Example: ID A1 in folder m gives m/A1.ipm.
    const QString path = QStringLiteral("%1/%2.ipm").arg(methodFolder, id);
    QSaveFile file(path);
    // QSaveFile never creates the folder: a missing method folder fails here.
    if (!file.open(QIODevice::WriteOnly)) {
        BOOST_LOG_TRIVIAL(error) << "Unable to open file" << file.errorString().toStdString();
        return false;
    }
    const bool written = file.write(document) == document.size();
    // After a short write the temporary file is discarded and commit is skipped, so any existing
    // file stays as it was.
    if (!written)
        file.cancelWriting();
    if (!written || !Kt7Util::SaveFileCommit::commit(file)) {
        BOOST_LOG_TRIVIAL(error) << "Could not save IPM file " << path.toStdString() << ": "
                                 << file.errorString().toStdString();
        return false;
    }

    // Compared by absolute path, as entries gives it, so the file just written is kept. Any other
    // readable file with the same ID is deleted, so that lookups find one copy.
    const QString savedPath = QFileInfo(path).absoluteFilePath();
    bool olderCopiesRemoved = true;
    for (const Entry& entry : entries()) {
        if (!entry.readable || entry.id != id || entry.path == savedPath)
            continue;
        if (!QFile::remove(entry.path)) {
            BOOST_LOG_TRIVIAL(error) << "SaveImageProcessingCommand: Could not remove the older copy "
                                     << entry.path.toStdString() << " of the IPM ID '" << id.toStdString() << "'";
            olderCopiesRemoved = false;
        }
    }
    // A failed removal makes save return false even though the new file is already committed.
    return olderCopiesRemoved;
}

QString IpmStore::textOf(const QByteArray& bytes)
{
    // The text ends at the first zero byte. Example: the bytes a, b, zero, c give "ab".
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace KT7ImgProcWorkflow
