/*
 * Installs, for its lifetime, a drawer-check factory whose checks pass or fail by a call count
 * shared with the owning object, and puts the replaced factory back on destruction.
 */
#include "tests/support/simcamera/scripteddrawercheck.h"

namespace KT7Test {

namespace {

class Check : public KT7ImgProcWorkflow::DrawerCheck
{
public:
    explicit Check(std::shared_ptr<ScriptedDrawerCheck::State> state)
        : m_state(std::move(state))
    {
    }
    bool drawerIsInserted(const cv::Mat&) override
    {
        // The count rises before the lookup, so calls are numbered from 1. With failingCalls {2},
        // the second check fails and the first and third pass.
        return m_state->failingCalls.count(++m_state->calls) == 0;
    }
    int errorCode() const override { return m_state->errorCode; }
    QString errorMessage() const override { return m_state->errorMessage; }

private:
    std::shared_ptr<ScriptedDrawerCheck::State> m_state;
};

} // namespace

ScriptedDrawerCheck::ScriptedDrawerCheck(std::set<int> failingCalls, int errorCode, const QString& errorMessage)
    : m_state(std::make_shared<State>())
{
    m_state->failingCalls = std::move(failingCalls);
    m_state->errorCode = errorCode;
    m_state->errorMessage = errorMessage;
    // The lambda captures a shared pointer, not this, so checks it made keep the state alive.
    std::shared_ptr<State> state = m_state;
    m_replaced =
        KT7ImgProcWorkflow::DrawerCheck::registerFactory([state]() { return std::make_unique<Check>(state); });
}

ScriptedDrawerCheck::~ScriptedDrawerCheck()
{
    // registerFactory returned the replaced factory at construction; handing it back restores it.
    KT7ImgProcWorkflow::DrawerCheck::registerFactory(std::move(m_replaced));
}

} // namespace KT7Test
