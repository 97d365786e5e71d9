/*
 * Swaps factories in the global CommandRegistry for the object's lifetime and undoes each swap
 * when it is destroyed. add records whatever factory the tag had before, and the destructor walks
 * those records newest first.
 */
#include "tests/support/workflow/commandregistration.h"

#include "tests/support/workflow/scriptedcommand.h"

namespace KT7Test {

using KT7ImgProcWorkflow::CommandRegistry;
using KT7ImgProcWorkflow::CommandTypes;

CommandRegistration::~CommandRegistration()
{
    // Undoing newest first means a tag added twice ends with the factory it had before the first
    // add; an empty recorded factory unregisters the tag.
    for (auto it = m_replaced.crbegin(); it != m_replaced.crend(); ++it) {
        if (it->second)
            CommandRegistry::instance().registerCommand(it->first, it->second);
        else
            CommandRegistry::instance().unregisterCommand(it->first);
    }
}

bool CommandRegistration::add(CommandTypes tag, CommandRegistry::Factory factory)
{
    CommandRegistry::Factory replaced = CommandRegistry::instance().factory(tag);
    if (!CommandRegistry::instance().registerCommand(tag, std::move(factory)))
        return false;
    // Recorded only after registration succeeded, so a failed add leaves nothing to undo.
    m_replaced.append(qMakePair(tag, std::move(replaced)));
    return true;
}

bool CommandRegistration::addScripted(CommandTypes tag, const QByteArray& version)
{
    return add(tag, [tag, version] { return new ScriptedCommand(tag, version); });
}

} // namespace KT7Test
