#ifndef KT7TEST_SWITCHEDONLINESTATE_H
#define KT7TEST_SWITCHEDONLINESTATE_H

#include "network/networkonlinestate.h"

namespace KT7Test {

// An online state the test switches; a session, when required, opens only
// when the test says so.
class SwitchedOnlineState : public KT7Connectivity::NetworkOnlineState
{
public:
    explicit SwitchedOnlineState(bool online = true)
        : m_online(online)
    {
    }

    bool isOnline() const override { return m_online; }
    bool sessionRequired() const override { return m_sessionRequired; }
    void openSession() override { ++m_sessionRequests; }

    void setOnline(bool online)
    {
        m_online = online;
        emit onlineStateChanged(online);
    }
    void setSessionRequired(bool required) { m_sessionRequired = required; }
    void completeSession() { emit sessionOpened(); }
    int sessionRequests() const { return m_sessionRequests; }

private:
    bool m_online;
    bool m_sessionRequired = false;
    int m_sessionRequests = 0;
};

} // namespace KT7Test

#endif // KT7TEST_SWITCHEDONLINESTATE_H
