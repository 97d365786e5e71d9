/*
 * Runs one studio document through a JsonCommandHandler bound to one shared static pipeline and
 * turns the first recorded reply into a CommandAnswer. The overloads for serialized commands and
 * for a tag and request wrap their input in an envelope and end in the document overload, and
 * commandAnswer parses the payload's outer Tag and the JSON nested as text under JI.
 */
#include "tests/support/workflow/commandexchange.h"

#include <QJsonDocument>

#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"

namespace KT7Test {

int CommandAnswer::errorCode() const
{
    return type == 21 ? reply.value(QLatin1String("ErrorCode")).toInt() : 0;
}

KT7ImgProcWorkflow::PipelineContext& studioPipeline()
{
    // Built on first call and kept for the whole test process, so state one exchange leaves in it
    // is seen by the next.
    static KT7ImgProcWorkflow::PipelineContext pipeline;
    return pipeline;
}

CommandAnswer exchange(const QByteArray& document)
{
    KT7ImgProcWorkflow::JsonCommandHandler handler(studioPipeline());
    ReplyRecorder recorder(&handler);
    handler.onHandleCommand(document);
    // No reply at all leaves the default answer with type -1.
    if (recorder.replies.isEmpty())
        return CommandAnswer();
    return commandAnswer(recorder.replies.first().type, recorder.replies.first().payload);
}

CommandAnswer commandAnswer(int type, const QByteArray& payload)
{
    CommandAnswer answer;
    answer.type = type;
    answer.payload = payload;
    const QJsonObject outer = QJsonDocument::fromJson(answer.payload).object();
    // A payload that is not a JSON object yields tag -1 and an empty reply.
    answer.tag = outer.value(QLatin1String("Tag")).toInt(-1);
    // JI holds a JSON document as a string, so it is parsed a second time.
    answer.reply = QJsonDocument::fromJson(outer.value(QLatin1String("JI")).toString().toUtf8()).object();
    return answer;
}

CommandAnswer exchange(const QStringList& serializedCommands)
{
    return exchange(envelope(serializedCommands));
}

CommandAnswer exchange(qint64 tag, const QJsonObject& request)
{
    return exchange(QStringList{serializedCommand(tag, request)});
}

} // namespace KT7Test
