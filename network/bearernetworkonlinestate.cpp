/*
 * Reports the online state and opens a network session through Qt's bearer-management classes. The
 * manager's online changes and the session's opened signal are passed on as the base class's
 * signals. Each openSession replaces the previous session and logs every state change of the new
 * one.
 */
#include "network/bearernetworkonlinestate.h"

#include <QDebug>
#include <QNetworkSession>

// Silences deprecation warnings for the rest of this file, whose calls all go to the bearer API.
QT_WARNING_DISABLE_DEPRECATED

namespace KT7Connectivity {

BearerNetworkOnlineState::BearerNetworkOnlineState(QObject* parent)
    : NetworkOnlineState(parent)
{
    connect(&m_manager, &QNetworkConfigurationManager::onlineStateChanged, this,
            &NetworkOnlineState::onlineStateChanged);
}

bool BearerNetworkOnlineState::isOnline() const
{
    return m_manager.isOnline();
}

bool BearerNetworkOnlineState::sessionRequired() const
{
    return m_manager.capabilities().testFlag(QNetworkConfigurationManager::NetworkSessionRequired);
}

void BearerNetworkOnlineState::openSession()
{
    if (m_session)
        m_session->deleteLater();
    m_session = new QNetworkSession(m_manager.defaultConfiguration(), this);
    // The lambda captures this raw pointer, not m_session, so its log lines name the session it
    // was made for even after a later call replaces m_session.
    QNetworkSession* session = m_session;
    connect(session, &QNetworkSession::opened, this, &NetworkOnlineState::sessionOpened);
    connect(session, &QNetworkSession::stateChanged, this, [session](QNetworkSession::State state) {
        qCritical() << "Network session state:" << state;
        if (state == QNetworkSession::Invalid)
            qCritical().noquote() << "Invalid network session state: " + session->errorString();
        else if (state == QNetworkSession::NotAvailable)
            qCritical().noquote() << "Network not available: " + session->errorString();
    });
    qCritical().noquote() << QStringLiteral("Opening network session.");
    m_session->open();
}

} // namespace KT7Connectivity
