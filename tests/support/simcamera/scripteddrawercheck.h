#ifndef KT7TEST_SCRIPTEDDRAWERCHECK_H
#define KT7TEST_SCRIPTEDDRAWERCHECK_H

#include <memory>
#include <set>

#include "camera/drawercheck.h"

namespace KT7Test {

// Registers a drawer check for its lifetime (putting back the one it
// replaced when it goes) that fails on the listed calls
// (from 1, counted over every check made meanwhile) with code and message.
class ScriptedDrawerCheck
{
public:
    ScriptedDrawerCheck(std::set<int> failingCalls, int errorCode, const QString& errorMessage);
    ~ScriptedDrawerCheck();
    ScriptedDrawerCheck(const ScriptedDrawerCheck&) = delete;
    ScriptedDrawerCheck& operator=(const ScriptedDrawerCheck&) = delete;

    int calls() const { return m_state->calls; }

    struct State
    {
        std::set<int> failingCalls;
        int errorCode = 0;
        QString errorMessage;
        int calls = 0;
    };

private:
    std::shared_ptr<State> m_state;
    KT7ImgProcWorkflow::DrawerCheck::Factory m_replaced;
};

} // namespace KT7Test

#endif // KT7TEST_SCRIPTEDDRAWERCHECK_H
