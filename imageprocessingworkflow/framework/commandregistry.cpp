/*
 * Keeps one process-wide map from command tag to factory. Registration, removal and lookup each
 * hold the mutex. create copies the factory under the lock and calls it after the lock is
 * released.
 */
#include "imageprocessingworkflow/framework/commandregistry.h"

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

CommandRegistry& CommandRegistry::instance()
{
    // A function-local static is built once, on first use, and C++11 makes that start thread-safe.
    static CommandRegistry registry;
    return registry;
}

bool CommandRegistry::isCommandTag(qint64 tag)
{
    switch (tag) {
    case CheckDrawerReply:
    case 13:
    case JsonErrorReply:
    case SetParameter:
    case GetParameter:
        return false;
    default:
        // Examples: tag 17 gives true, tag 12 gives false, and both 36 and -1 fall outside 0 to 35
        // and give false.
        return tag >= CaptureImage && tag <= SaturationValue;
    }
}

bool CommandRegistry::registerCommand(CommandTypes tag, Factory factory)
{
    if (!isCommandTag(tag) || !factory)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second registration of the same tag replaces the first.
    m_factories[tag] = std::move(factory);
    return true;
}

void CommandRegistry::unregisterCommand(CommandTypes tag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_factories.erase(tag);
}

CommandRegistry::Factory CommandRegistry::factory(CommandTypes tag) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_factories.find(tag);
    return found == m_factories.end() ? Factory() : found->second;
}

std::unique_ptr<AbstractCommand> CommandRegistry::create(qint64 tag) const
{
    if (!isCommandTag(tag))
        return nullptr;
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // isCommandTag already limited the tag to 0 to 35, so narrowing it to int keeps its value.
        const auto found = m_factories.find(static_cast<int>(tag));
        if (found == m_factories.end())
            return nullptr;
        // The factory is copied, so an unregister on another thread cannot pull it away during
        // this call.
        factory = found->second;
    }
    // Outside the lock: a command's constructor may do real work.
    return std::unique_ptr<AbstractCommand>(factory());
}

} // namespace KT7ImgProcWorkflow
