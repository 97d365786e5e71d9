/*
 * Records a command handler's reply and close signals into two lists that a test reads after the
 * handler has run. Each reply's bytes go to replies, and each signal adds one word to events.
 */
#include "tests/support/workflow/replyrecorder.h"

namespace KT7Test {

ReplyRecorder::ReplyRecorder(KT7Connectivity::ICommandHandler* handler)
{
    // The handler is the connection's context object, so the lambdas stay connected while it lives
    // and keep using this. The recorder must outlive the handler.
    QObject::connect(handler, &KT7Connectivity::ICommandHandler::reply, handler,
                     [this](KT7Connectivity::MessageType type, const char* data, int32_t size) {
                         replies.append(Reply{type, QByteArray(data, size)});
                         events << QStringLiteral("reply");
                     });
    QObject::connect(handler, &KT7Connectivity::ICommandHandler::close, handler,
                     [this] { events << QStringLiteral("close"); });
}

void ReplyRecorder::clear()
{
    replies.clear();
    events.clear();
}

} // namespace KT7Test
