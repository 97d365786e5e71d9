#ifndef KT7TEST_REPLYRECORDER_H
#define KT7TEST_REPLYRECORDER_H

#include <QByteArray>
#include <QList>
#include <QStringList>

#include "network/icommandhandler.h"

namespace KT7Test {

// Copies every reply of a handler during its emission (the bytes are not
// valid afterwards) and keeps the order of replies and closes.
class ReplyRecorder
{
public:
    struct Reply
    {
        int type;
        QByteArray payload;
    };

    explicit ReplyRecorder(KT7Connectivity::ICommandHandler* handler);

    QList<Reply> replies;
    // "reply" and "close" in the order they came.
    QStringList events;

    void clear();
};

} // namespace KT7Test

#endif // KT7TEST_REPLYRECORDER_H
