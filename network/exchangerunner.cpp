/*
 * Keeps each running HostExchange under its number until it ends, then forgets it, schedules its
 * deletion and passes the end on with that number; cancelAll deletes those still running, whose
 * destructors abort their sockets without an ended signal.
 */
#include "network/exchangerunner.h"

#include <utility>

namespace KT7Connectivity {

void ExchangeRunner::start(quint64 id, const HostExchange::Request& request, std::shared_ptr<ReplySink> sink)
{
    auto* exchange = new HostExchange(request, std::move(sink), this);
    m_exchanges.insert(id, exchange);
    connect(exchange, &HostExchange::ended, this, [this, id, exchange](bool ok, QByteArray data, KT7ErrorInfo error) {
        m_exchanges.remove(id);
        // Not here: the exchange's socket is still inside its own signal.
        exchange->deleteLater();
        emit ended(id, ok, data, error);
    });
    exchange->start();
}

void ExchangeRunner::cancelAll()
{
    qDeleteAll(std::exchange(m_exchanges, {}));
}

} // namespace KT7Connectivity
