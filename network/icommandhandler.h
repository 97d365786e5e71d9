#ifndef KT7CONNECTIVITY_ICOMMANDHANDLER_H
#define KT7CONNECTIVITY_ICOMMANDHANDLER_H

#include <cstdint>

#include <QByteArray>
#include <QObject>

#include "network/messagetype.h"

namespace KT7Connectivity {

// The handler a connection makes for one kind of command. The connection
// hands it every payload of that kind and turns its signals into frames.
class ICommandHandler : public QObject
{
    Q_OBJECT
public:
    explicit ICommandHandler(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The payload is valid only during the call.
    virtual void onHandleCommand(const QByteArray& command) = 0;
    // A message handed over is still at work after the call returned; its
    // connection is then not closed for being quiet, nor given to another.
    virtual bool isBusy() const { return false; }
    // The peer keeps work here that a close would drop (a method under
    // edit); its connection is then not given to another.
    virtual bool keepsUnsavedWork() const { return false; }

signals:
    // The bytes belong to the handler and stay valid only until the emission
    // returns; the connection copies them into one frame at once.
    void reply(KT7Connectivity::MessageType messageType, const char* message, int32_t messageSize);
    void close();
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_ICOMMANDHANDLER_H
