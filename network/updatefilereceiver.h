#ifndef UPDATEFILERECEIVER_H
#define UPDATEFILERECEIVER_H

#include <QByteArray>
#include <QFileDevice>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>

#include "network/base64streamdecoder.h"
#include "network/jsonmemberscanner.h"
#include "network/replysink.h"

class QTemporaryFile;

namespace KT7Connectivity {

// Takes the host's answer to the update download as it arrives: the
// package's base64 text is decoded and written on the way into a part file
// in the folder, never held whole. The part file becomes the package, under
// the name the answer gives and over whatever held that name, only when the
// whole answer is a JSON object, accepted by the host, with a plain package
// name and content, and every byte is on the disk; otherwise nothing of it
// is left.
//
// What it makes of the answer is the answer without the package text: its
// "CommandResult" and "UpdateFileName", and, when an accepted package could
// not be stored, kNotStored with the two texts that say why.
class UpdateFileReceiver : public ReplySink, private JsonMemberScanner::Handler
{
public:
    static const char kNotStored[];

    explicit UpdateFileReceiver(const QString& folder);
    // The part files of downloads a kill or a power cut ended; at start,
    // before any download runs.
    static void removeLeftovers(const QString& folder);
    ~UpdateFileReceiver() override;

    void write(const char* data, qint64 size) override;
    QByteArray finish() override;

private:
    enum class Member { Other, Result, Name, Content };

    void member(const QByteArray& key) override;
    void text(const QByteArray& piece) override;
    void scalar(const QJsonValue& value) override;

    void openFile();
    void writeDecoded(const QByteArray& decoded);
    // With the system's error number, its text; else the file's.
    void fileFailed(QFileDevice::FileError code, int systemError = -1);
    // Empty when the package was stored, else why not.
    QStringList store();

    const QString m_folder;
    JsonMemberScanner m_scanner;
    Member m_member = Member::Other;
    QJsonValue m_result;
    bool m_hasName = false;
    QByteArray m_name;
    bool m_hasContent = false;
    Base64StreamDecoder m_decoder;
    qint64 m_written = 0;
    bool m_contentBroken = false;
    std::unique_ptr<QTemporaryFile> m_file;
    QStringList m_fileError;
};

} // namespace KT7Connectivity

#endif // UPDATEFILERECEIVER_H
