#ifndef KT7IMGPROCWORKFLOW_JSONCOMMANDPARSER_H
#define KT7IMGPROCWORKFLOW_JSONCOMMANDPARSER_H

#include <memory>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include "common/kt7errorinfo.h"

namespace KT7ImgProcWorkflow {

class AbstractCommand;
class ChecksumedJsonMessages;
class ImageProcessingMethod;

// A command read from a request. A method's slot owns the command it took;
// otherwise the caller owns it through owned.
struct ParsedCommand
{
    AbstractCommand* command = nullptr;
    bool accepted = false;
    std::unique_ptr<AbstractCommand> owned;
};

// One serialized command of a message read as far as its tag and request.
struct DecodedCommand
{
    qint64 tag = 0;
    QJsonObject request;
};

// Turns serialized commands into command objects and reads whole IPM
// documents into methods. A fresh parser serves one message or one IPM and
// keeps the error of its last refusal.
class JsonCommandParser
{
public:
    // IPM files are small; a larger file is not read at all.
    static constexpr qint64 MaxIpmFileSize = 1024 * 1024;

    ParsedCommand parseCommand(const QJsonObject& request, qint64 tag, ImageProcessingMethod* method);
    ParsedCommand deserializeJsonMessage(const QByteArray& serializedCommand, ImageProcessingMethod* method);
    // The tag and request of a serialized command; false (logged) when it holds none.
    static bool decodeJsonMessage(const QByteArray& serializedCommand, DecodedCommand& decoded);
    // Every command of the envelope accepted; stops at the first refusal.
    // Commands without a slot in the method are checked and dropped.
    bool deserializeJsonMessages(ChecksumedJsonMessages& messages, ImageProcessingMethod* method);
    bool parseCommands(const QByteArray& document, ImageProcessingMethod* method);
    bool parseCommandsFromFile(const QString& path, ImageProcessingMethod* method);

    KT7ErrorInfo getErrorInfo() const;

private:
    void setError(int errorCode, const QString& errorMessage);

    int m_errorCode = 1;
    QString m_errorMessage;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONCOMMANDPARSER_H
