#include "tests/support/workflow/commandregistration.h"

#include "tests/support/workflow/scriptedcommand.h"

namespace KT7Test {

using KT7ImgProcWorkflow::CommandRegistry;
using KT7ImgProcWorkflow::CommandTypes;

CommandRegistration::~CommandRegistration()
{
    for (CommandTypes tag : m_tags)
        CommandRegistry::instance().unregisterCommand(tag);
}

bool CommandRegistration::add(CommandTypes tag, CommandRegistry::Factory factory)
{
    if (!CommandRegistry::instance().registerCommand(tag, std::move(factory)))
        return false;
    m_tags << tag;
    return true;
}

bool CommandRegistration::addScripted(CommandTypes tag, const QByteArray& version)
{
    return add(tag, [tag, version] { return new ScriptedCommand(tag, version); });
}

} // namespace KT7Test
