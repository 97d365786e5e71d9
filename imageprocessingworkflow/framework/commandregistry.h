#ifndef KT7IMGPROCWORKFLOW_COMMANDREGISTRY_H
#define KT7IMGPROCWORKFLOW_COMMANDREGISTRY_H

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <QtGlobal>

#include "imageprocessingworkflow/framework/commandtypes.h"

namespace KT7ImgProcWorkflow {

class AbstractCommand;

// Which command class each tag makes. The command libraries above this one
// register their classes at start-up; a tag nobody registered has no command.
class CommandRegistry
{
public:
    // Builds a new command without parent, ready for fromJson.
    using Factory = std::function<AbstractCommand*()>;

    static CommandRegistry& instance();

    // Tags that can name a command at all: not the reply-only tags, not the
    // parameter values, nothing outside 0 to 35.
    static bool isCommandTag(qint64 tag);

    // Replaces an earlier factory of the tag; false for a tag that is no command tag.
    bool registerCommand(CommandTypes tag, Factory factory);
    void unregisterCommand(CommandTypes tag);
    // The factory registered for the tag; empty when there is none.
    Factory factory(CommandTypes tag) const;

    // A new command of the tag, or none when no command is registered for it.
    std::unique_ptr<AbstractCommand> create(qint64 tag) const;

private:
    CommandRegistry() = default;

    mutable std::mutex m_mutex;
    std::map<int, Factory> m_factories;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_COMMANDREGISTRY_H
