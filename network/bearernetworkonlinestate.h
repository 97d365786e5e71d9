#ifndef KT7CONNECTIVITY_BEARERNETWORKONLINESTATE_H
#define KT7CONNECTIVITY_BEARERNETWORKONLINESTATE_H

#include <QNetworkConfigurationManager>

#include "network/networkonlinestate.h"

class QNetworkSession;

namespace KT7Connectivity {

// The online state as Qt's bearer management reports it. That API is
// deprecated in Qt 5.15 and has no successor there, so its use stays in
// this class.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
class BearerNetworkOnlineState : public NetworkOnlineState
{
    Q_OBJECT
public:
    explicit BearerNetworkOnlineState(QObject* parent = nullptr);

    bool isOnline() const override;
    bool sessionRequired() const override;
    void openSession() override;

private:
    QNetworkConfigurationManager m_manager;
    QNetworkSession* m_session = nullptr;
};
QT_WARNING_POP

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_BEARERNETWORKONLINESTATE_H
