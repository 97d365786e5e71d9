#ifndef KT7TEST_COMMANDEXCHANGE_H
#define KT7TEST_COMMANDEXCHANGE_H

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <QtGlobal>

namespace KT7ImgProcWorkflow {
class PipelineContext;
}

namespace KT7Test {

// The pipeline of every exchange, as the studio link's handlers share theirs.
KT7ImgProcWorkflow::PipelineContext& studioPipeline();

// One studio message through a fresh JsonCommandHandler, as the link sees it.
struct CommandAnswer
{
    int type = -1;      // frame type; -1 when nothing but the close came
    QByteArray payload; // the frame as sent
    bool closed = false; // over the link: the instrument closed after answering
    int tag = -1;       // "Tag" of a reply
    QJsonObject reply;  // its "JI" document

    // A type-21 answer's "ErrorCode"; 0 otherwise.
    int errorCode() const;
    bool refused() const { return type == 20; }
};

// The answer as the studio reads it from a reply's type and payload.
CommandAnswer commandAnswer(int type, const QByteArray& payload);

CommandAnswer exchange(const QByteArray& document);
CommandAnswer exchange(const QStringList& serializedCommands);
CommandAnswer exchange(qint64 tag, const QJsonObject& request);

} // namespace KT7Test

#endif // KT7TEST_COMMANDEXCHANGE_H
