/*
 * Reads IPM envelopes and single serialized commands into command objects. Each command's bytes
 * are parsed twice: first as the outer instance holding the tag, then as the inner request text.
 * The registry builds a command for the tag, and the command is stored in the method's slot or
 * returned as owned. fromJson then decides whether it is accepted. Refusals are recorded through
 * setError. parseCommands first sets a generic parse error and clears it only after the whole
 * envelope has been accepted.
 */
#include "imageprocessingworkflow/framework/jsoncommandparser.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <boost/log/trivial.hpp>

#include "camera/imageprocessingworkflowerrors.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"
#include "imageprocessingworkflow/framework/commandregistry.h"
#include "imageprocessingworkflow/framework/imageprocessingmethod.h"
#include "imageprocessingworkflow/framework/serializedjsoninstance.h"

namespace KT7ImgProcWorkflow {

namespace {

bool parseDocument(const QByteArray& bytes, const char* what, QJsonDocument& document)
{
    QJsonParseError error;
    // error is filled by fromJson and says whether the bytes were valid JSON.
    document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError)
        return true;
    BOOST_LOG_TRIVIAL(error) << "JsonCommandParser: Could not parse json command for " << what << ": "
                             << error.errorString().toStdString();
    return false;
}

} // namespace

ParsedCommand JsonCommandParser::parseCommand(const QJsonObject& request, qint64 tag,
                                              ImageProcessingMethod* method)
{
    ParsedCommand parsed;
    // The registry returns null for tags that are not command tags, such as 12 or 18, and for tags
    // nobody registered.
    std::unique_ptr<AbstractCommand> command = CommandRegistry::instance().create(tag);
    if (!command) {
        setError(CommandNotImplemented, QStringLiteral("Json Command not %1 not implemented").arg(tag));
        BOOST_LOG_TRIVIAL(error) << m_errorMessage.toStdString();
        return parsed;
    }
    // The raw pointer is kept before the move and stays valid, because the object itself does not
    // move with its ownership.
    parsed.command = command.get();
    const ImageProcessingMethod::Slot slot = ImageProcessingMethod::slotOfTag(tag);
    // With a method, a slotted tag such as 32 goes into CaptureSlot and destroys the command that
    // was there. Without a method, or for a tag with no slot, the caller owns the command.
    if (method && slot != ImageProcessingMethod::NoSlot)
        method->setCommand(slot, std::move(command));
    else
        parsed.owned = std::move(command);

    // The command is stored before fromJson runs, so a refused command still occupies the slot or
    // owned.
    parsed.accepted = parsed.command->fromJson(request);
    if (!parsed.accepted)
        setError(parsed.command->errorCode(), parsed.command->errorMessage());
    return parsed;
}

ParsedCommand JsonCommandParser::deserializeJsonMessage(const QByteArray& serializedCommand,
                                                        ImageProcessingMethod* method)
{
    DecodedCommand decoded;
    if (!decodeJsonMessage(serializedCommand, decoded))
        return ParsedCommand();
    return parseCommand(decoded.request, decoded.tag, method);
}

bool JsonCommandParser::decodeJsonMessage(const QByteArray& serializedCommand, DecodedCommand& decoded)
{
    QJsonDocument item;
    if (!parseDocument(serializedCommand, "serializedJsonDocumentInstance", item))
        return false;
    SerializedJsonInstance instance;
    // The outer object must both read and pass the instance's isValid before its inner text is
    // touched.
    if (!instance.fromJson(item.object()) || !instance.isValid())
        return false;
    QJsonDocument request;
    // jsonInstance holds a JSON text of its own, so it is parsed a second time.
    if (!parseDocument(instance.jsonInstance(), "jsonInstanceDocument", request))
        return false;
    decoded.tag = instance.tag();
    // A document that holds an array rather than an object yields an empty request.
    decoded.request = request.object();
    return true;
}

bool JsonCommandParser::deserializeJsonMessages(ChecksumedJsonMessages& messages,
                                                ImageProcessingMethod* method)
{
    for (const QByteArray& serializedCommand : messages.serializedJsonMessages()) {
        // Commands are taken in envelope order. Commands accepted before a refusal stay in the
        // method's slots.
        if (!deserializeJsonMessage(serializedCommand, method).accepted)
            return false;
    }
    return true;
}

bool JsonCommandParser::parseCommands(const QByteArray& document, ImageProcessingMethod* method)
{
    // Every early return below keeps this error, unless parseCommand has already recorded the
    // refused command's own error.
    setError(JsonParseError, QStringLiteral("Could not parse IPM!"));
    if (!method) {
        BOOST_LOG_TRIVIAL(error) << "JsonCommandParser: No method to read the IPM into!";
        return false;
    }
    QJsonDocument envelopeDocument;
    if (!parseDocument(document, "checksumedJsonDocumentMessage", envelopeDocument))
        return false;
    ChecksumedJsonMessages envelope;
    if (!envelope.fromJson(envelopeDocument.object()))
        return false;
    // Up to the first zero byte, like any C string of the sender.
    method->setId(QString::fromUtf8(envelope.id().constData()));
    if (!deserializeJsonMessages(envelope, method))
        return false;
    // A success leaves the same code and empty text as a freshly built parser.
    setError(1, QString());
    return true;
}

bool JsonCommandParser::parseCommandsFromFile(const QString& path, ImageProcessingMethod* method)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Read one byte more than allowed, so that a larger file (or a device
        // that never ends) is recognised without reading all of it.
        const QByteArray content = file.read(MaxIpmFileSize + 1);
        // A file of exactly 1048576 bytes is parsed. If 1048577 bytes come back, the file is
        // larger and is refused unread beyond that point.
        if (content.size() <= MaxIpmFileSize)
            return parseCommands(content, method);
        BOOST_LOG_TRIVIAL(error) << "JsonCommandParser: IPM file larger than " << MaxIpmFileSize
                                 << " bytes: " << path.toStdString();
    }
    // Both a file that cannot be opened and one that is too large end here with IpmFileNotOpened.
    setError(IpmFileNotOpened, QStringLiteral("JsonCommandParser: Could not open ipm file %1").arg(path));
    BOOST_LOG_TRIVIAL(error) << m_errorMessage.toStdString();
    return false;
}

KT7ErrorInfo JsonCommandParser::getErrorInfo() const
{
    // The stored code and text are tagged with the workflow module's id.
    return KT7ErrorInfo(QString::fromLatin1(WorkflowModuleId), m_errorCode, m_errorMessage);
}

void JsonCommandParser::setError(int errorCode, const QString& errorMessage)
{
    m_errorCode = errorCode;
    m_errorMessage = errorMessage;
}

} // namespace KT7ImgProcWorkflow
