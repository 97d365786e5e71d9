#ifndef KT7IMGPROCWORKFLOW_IPMSTORE_H
#define KT7IMGPROCWORKFLOW_IPMSTORE_H

#include <vector>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace KT7ImgProcWorkflow {

// The image-processing methods kept as "<id>.ipm" files in the method
// folder. A stored method is known by the envelope ID inside its file; only
// a save derives the file name from it.
class IpmStore
{
public:
    // Larger files are no methods a studio sends; they are never read into memory.
    static constexpr qint64 MaximumFileSize = 1024 * 1024;
    // Longest ID in UTF-8 bytes; with ".ipm" it stays a valid file name.
    static constexpr int MaximumIdLength = 200;

    struct Entry
    {
        QString path; // absolute
        bool readable = false;
        QString id; // the envelope ID when readable
    };

    // An ID that can name a file of the folder: not empty, no separator, not
    // a hidden name, no control character, at most MaximumIdLength bytes.
    static bool isValidId(const QString& id);

    // The visible "*.ipm" files in file-name order, each with its envelope ID
    // read once; files above MaximumFileSize are unreadable.
    static std::vector<Entry> entries();

    // The whole file; false when it cannot be opened or is too large.
    static bool readDocument(const QString& path, QByteArray& content);

    // Replaces the file named after the ID atomically, then removes the
    // other files that carry the ID, so that no lookup finds an older
    // version. False, with the reason logged, when the ID is not valid, the
    // document is too large to be read back, the file cannot be written or
    // an older copy cannot be removed.
    static bool save(const QString& id, const QByteArray& document);

    // Text up to a first zero byte, as IDs and documents are read.
    static QString textOf(const QByteArray& bytes);

private:
    // The configured method folder; empty when no settings are loaded.
    static QString folder();
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IPMSTORE_H
