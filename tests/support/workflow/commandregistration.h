#ifndef KT7TEST_COMMANDREGISTRATION_H
#define KT7TEST_COMMANDREGISTRATION_H

#include <QByteArray>
#include <QList>
#include <QPair>

#include "imageprocessingworkflow/framework/commandregistry.h"

namespace KT7Test {

// Registers test commands for its lifetime; afterwards each tag has the
// command it had before again (or none).
class CommandRegistration
{
public:
    CommandRegistration() = default;
    ~CommandRegistration();
    CommandRegistration(const CommandRegistration&) = delete;
    CommandRegistration& operator=(const CommandRegistration&) = delete;

    bool add(KT7ImgProcWorkflow::CommandTypes tag, KT7ImgProcWorkflow::CommandRegistry::Factory factory);
    // A ScriptedCommand that needs the given request version and replies with the tag.
    bool addScripted(KT7ImgProcWorkflow::CommandTypes tag, const QByteArray& version = "1.0.0");

private:
    // The replaced factories, oldest first.
    QList<QPair<KT7ImgProcWorkflow::CommandTypes, KT7ImgProcWorkflow::CommandRegistry::Factory>> m_replaced;
};

} // namespace KT7Test

#endif // KT7TEST_COMMANDREGISTRATION_H
