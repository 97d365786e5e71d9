#ifndef EXCHANGERUNNER_H
#define EXCHANGERUNNER_H

#include <QByteArray>
#include <QMap>
#include <QObject>

#include <memory>

#include "common/kt7errorinfo.h"
#include "network/hostexchange.h"

namespace KT7Connectivity {

// Runs the host exchanges on its thread: starts them, reports each end with
// its number and cancels those left at the end. Used on its own thread only.
class ExchangeRunner : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void start(quint64 id, const HostExchange::Request& request, std::shared_ptr<ReplySink> sink);
    // Ends every exchange without a report.
    void cancelAll();

signals:
    void ended(quint64 id, bool ok, QByteArray data, KT7ErrorInfo error);

private:
    QMap<quint64, HostExchange*> m_exchanges;
};

} // namespace KT7Connectivity

#endif // EXCHANGERUNNER_H
