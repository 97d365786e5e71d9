/*
 * Declares an abstract QObject interface for the application context, with pure virtual init, a
 * shutdown flag and accessors that return pointers to the business logic, services, parser,
 * printer, export, error and connection objects. It also has two pure virtual slots and one signal
 * that carries a notification as a QVariant. Derived classes supply every method except the
 * constructor; the signal is only declared here.
 */
#ifndef CONTEXTBASE_H
#define CONTEXTBASE_H

#include <QObject>
#include <QString>
#include <QVariant>

class BusinessLogicCollectionBase;
class ServiceCollectionBase;
class ScpiCom;
class PrinterHandling;
class Exporter;
class ExportHandling;
class KT7ErrorInfo;
namespace KT7Connectivity {
class ConnectHandling;
}

// The application context as the screens see it.
class ContextBase : public QObject
{
    Q_OBJECT
public:
    explicit ContextBase(QObject* parent = nullptr);

    virtual bool init(const QString& filePathSettings, const QString& version,
                      const QString& moduleId, const QString& applicationFolder) = 0;
    virtual bool doShutdownSystem() const = 0;
    virtual void setDoShutdownSystem(bool shutdown) = 0;
    virtual const BusinessLogicCollectionBase* businessLogic() const = 0;
    virtual BusinessLogicCollectionBase* businessLogic() = 0;
    virtual const ServiceCollectionBase* services() const = 0;
    virtual ServiceCollectionBase* services() = 0;
    virtual const ScpiCom* scpiParser() const = 0;
    virtual ScpiCom* scpiParser() = 0;
    virtual const PrinterHandling* printer() const = 0;
    virtual PrinterHandling* printer() = 0;
    virtual Exporter* exporter() = 0;
    virtual ExportHandling* exportHandling() = 0;
    virtual const KT7ErrorInfo* lastError() const = 0;
    virtual bool error() const = 0;
    virtual KT7Connectivity::ConnectHandling* testConnectServer() = 0;

public slots:
    // Takes command text and two pointer arguments. What is written through them, and what the
    // bool result means, is left to the implementation.
    virtual bool handleScpiCommandMethod(const QString& inputCommand, QVariant* method,
                                         bool* success) = 0;
    virtual void onRemoteControlChanged(int _remoteCount) = 0;

signals:
    void showNotification(const QVariant& error);
};

#endif // CONTEXTBASE_H
