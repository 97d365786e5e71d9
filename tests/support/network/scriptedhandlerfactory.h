#ifndef KT7TEST_SCRIPTEDHANDLERFACTORY_H
#define KT7TEST_SCRIPTEDHANDLERFACTORY_H

#include <functional>
#include <memory>

#include <QByteArray>
#include <QStringList>

#include "network/ijsoncommandhandlerfactory.h"
#include "network/iscpihandlerfactory.h"
#include "network/messagetype.h"

namespace KT7Test {

// What a scripted handler does with each command; kind is the handler's own
// message type (0 JSON, 2 SCPI).
using HandlerScript = std::function<void(KT7Connectivity::ICommandHandler& handler,
                                         KT7Connectivity::MessageType kind, const QByteArray& command)>;

namespace HandlerScripts {
// Answers with the command, in the handler's own type.
HandlerScript echo();
HandlerScript reply(KT7Connectivity::MessageType type, const QByteArray& payload);
HandlerScript replyAndClose(KT7Connectivity::MessageType type, const QByteArray& payload);
HandlerScript closeOnly();
HandlerScript silent();
} // namespace HandlerScripts

// What the handlers of one factory did, kept beyond the factory's life:
// "make json", "call scpi <command>", "return scpi", "delete json", ...
struct HandlerRecord
{
    QStringList events;
    int live = 0;
    // A handler whose last command was this one reports its message at work.
    QByteArray busyWith;
    // A handler handed this command keeps unsaved work of its peer from then on.
    QByteArray keepsWith;
    int calls(const QString& kind) const;
};

// Makes command handlers of both kinds that follow the script. Installed, it
// is the process-wide factory of both kinds until it is destroyed.
class ScriptedHandlerFactory : public KT7Connectivity::IJsonCommandHandlerFactory,
                               public KT7Connectivity::IScpiHandlerFactory
{
public:
    explicit ScriptedHandlerFactory(HandlerScript script = HandlerScripts::echo());
    ~ScriptedHandlerFactory() override;
    ScriptedHandlerFactory(const ScriptedHandlerFactory&) = delete;
    ScriptedHandlerFactory& operator=(const ScriptedHandlerFactory&) = delete;

    void install();
    // New handlers follow the new script; those made keep theirs.
    void setScript(HandlerScript script) { m_script = std::move(script); }
    const HandlerRecord& record() const { return *m_record; }
    HandlerRecord& record() { return *m_record; }

    KT7Connectivity::IJsonCommandHandler* createJsonCommandHandlerInstance() override;
    KT7Connectivity::IScpiHandler* createScpiHandlerInstance() override;

private:
    HandlerScript m_script;
    std::shared_ptr<HandlerRecord> m_record;
    bool m_installed = false;
};

} // namespace KT7Test

#endif // KT7TEST_SCRIPTEDHANDLERFACTORY_H
