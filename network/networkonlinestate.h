#ifndef KT7CONNECTIVITY_NETWORKONLINESTATE_H
#define KT7CONNECTIVITY_NETWORKONLINESTATE_H

#include <QObject>

namespace KT7Connectivity {

// Whether the instrument is on a network, and the session some platforms
// need before a server may listen. The studio server waits on it.
class NetworkOnlineState : public QObject
{
    Q_OBJECT
public:
    explicit NetworkOnlineState(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    virtual bool isOnline() const = 0;
    virtual bool sessionRequired() const = 0;
    // Only where a session is required; sessionOpened() follows once it is.
    virtual void openSession() = 0;

signals:
    void onlineStateChanged(bool isOnline);
    void sessionOpened();
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_NETWORKONLINESTATE_H
