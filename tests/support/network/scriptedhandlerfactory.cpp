/*
 * A factory hands out JSON and SCPI handlers that all follow one script and log into one shared
 * HandlerRecord. Each handler logs its making, the start and return of every command, and its
 * deletion, and keeps the live count. Because each handler holds the record by shared_ptr, a
 * handler that outlives the factory still logs safely. install registers the factory process-wide
 * for both kinds, and the destructor clears both registrations.
 */
#include "tests/support/network/scriptedhandlerfactory.h"

#include <type_traits>

#include "network/commandhandlerfactory.h"

namespace KT7Test {

namespace {

template <class Kind>
class ScriptedHandler : public Kind
{
public:
    // Each handler copies the script current at its making, so a later setScript reaches only
    // handlers made after it.
    ScriptedHandler(HandlerScript script, std::shared_ptr<HandlerRecord> record)
        : m_script(std::move(script))
        , m_record(std::move(record))
    {
        ++m_record->live;
        m_record->events << QStringLiteral("make ") + name();
    }

    ~ScriptedHandler() override
    {
        --m_record->live;
        m_record->events << QStringLiteral("delete ") + name();
    }

    void onHandleCommand(const QByteArray& command) override
    {
        m_record->events << QStringLiteral("call %1 %2").arg(name(), QString::fromLatin1(command));
        m_last = command;
        // Once the keepsWith command is seen, the flag stays true through later commands. An empty
        // keepsWith never matches.
        m_keeps = m_keeps || (!m_record->keepsWith.isEmpty() && command == m_record->keepsWith);
        // The script runs between the "call" and "return" events, so whatever it logs falls
        // between them.
        m_script(*this, kind(), command);
        m_record->events << QStringLiteral("return ") + name();
    }

    // Unlike keeps, busy follows only the latest command. It ends as soon as any other command
    // arrives, and an empty busyWith never matches.
    bool isBusy() const override { return !m_record->busyWith.isEmpty() && m_last == m_record->busyWith; }
    bool keepsUnsavedWork() const override { return m_keeps; }

private:
    // Decided at compile time: the IJsonCommandHandler kind reports JsonCommandMessage and "json",
    // and any other Kind reports ScpiMessage and "scpi".
    static constexpr bool isJson = std::is_same<Kind, KT7Connectivity::IJsonCommandHandler>::value;
    static KT7Connectivity::MessageType kind()
    {
        return isJson ? KT7Connectivity::JsonCommandMessage : KT7Connectivity::ScpiMessage;
    }
    static QString name() { return isJson ? QStringLiteral("json") : QStringLiteral("scpi"); }

    HandlerScript m_script;
    std::shared_ptr<HandlerRecord> m_record;
    QByteArray m_last;
    bool m_keeps = false;
};

void emitReply(KT7Connectivity::ICommandHandler& handler, KT7Connectivity::MessageType type, const QByteArray& payload)
{
    emit handler.reply(type, payload.constData(), payload.size());
}

} // namespace

namespace HandlerScripts {

HandlerScript echo()
{
    return [](KT7Connectivity::ICommandHandler& handler, KT7Connectivity::MessageType kind, const QByteArray& command) {
        // Replies in the kind the handler passed, so a JSON handler answers in JSON and an SCPI
        // handler in SCPI.
        emitReply(handler, kind, command);
    };
}

HandlerScript reply(KT7Connectivity::MessageType type, const QByteArray& payload)
{
    // The reply type is fixed when the script is made and may differ from the handler's own kind;
    // the command is ignored.
    return [type, payload](KT7Connectivity::ICommandHandler& handler, KT7Connectivity::MessageType, const QByteArray&) {
        emitReply(handler, type, payload);
    };
}

HandlerScript replyAndClose(KT7Connectivity::MessageType type, const QByteArray& payload)
{
    return [type, payload](KT7Connectivity::ICommandHandler& handler, KT7Connectivity::MessageType, const QByteArray&) {
        emitReply(handler, type, payload);
        // The reply is emitted before close, so receivers get the answer ahead of the close.
        emit handler.close();
    };
}

HandlerScript closeOnly()
{
    return [](KT7Connectivity::ICommandHandler& handler, KT7Connectivity::MessageType, const QByteArray&) {
        emit handler.close();
    };
}

HandlerScript silent()
{
    return [](KT7Connectivity::ICommandHandler&, KT7Connectivity::MessageType, const QByteArray&) {};
}

} // namespace HandlerScripts

int HandlerRecord::calls(const QString& kind) const
{
    const QString prefix = QStringLiteral("call ") + kind + QLatin1Char(' ');
    int count = 0;
    for (const QString& event : events)
        count += event.startsWith(prefix) ? 1 : 0;
    return count;
}

ScriptedHandlerFactory::ScriptedHandlerFactory(HandlerScript script)
    : m_script(std::move(script))
    , m_record(std::make_shared<HandlerRecord>())
{
}

ScriptedHandlerFactory::~ScriptedHandlerFactory()
{
    // Both slots are set to null, so afterwards neither kind has a registered factory.
    if (m_installed) {
        KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(nullptr);
        KT7Connectivity::CommandHandlerFactory::instance().setScpiHandlerFactory(nullptr);
    }
}

void ScriptedHandlerFactory::install()
{
    KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(this);
    KT7Connectivity::CommandHandlerFactory::instance().setScpiHandlerFactory(this);
    m_installed = true;
}

KT7Connectivity::IJsonCommandHandler* ScriptedHandlerFactory::createJsonCommandHandlerInstance()
{
    return new ScriptedHandler<KT7Connectivity::IJsonCommandHandler>(m_script, m_record);
}

KT7Connectivity::IScpiHandler* ScriptedHandlerFactory::createScpiHandlerInstance()
{
    return new ScriptedHandler<KT7Connectivity::IScpiHandler>(m_script, m_record);
}

} // namespace KT7Test
