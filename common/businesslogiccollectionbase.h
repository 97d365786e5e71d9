/*
 * Declares an abstract QObject interface whose subclasses must implement init, which takes the
 * settings path, version, module id and application folder and returns success. Its accessors
 * return pointers to the measurement workflow, services, data collection and a JSON command
 * handler factory, mostly in const and non-const pairs; nothing is implemented here.
 */
#ifndef BUSINESSLOGICCOLLECTIONBASE_H
#define BUSINESSLOGICCOLLECTIONBASE_H

#include <QObject>
#include <QString>

class MeasurementWorkflowBase;
class ServiceCollectionBase;
class DataCollectionBase;
namespace KT7Connectivity {
class IJsonCommandHandlerFactory;
}

class BusinessLogicCollectionBase : public QObject
{
    Q_OBJECT
public:
    explicit BusinessLogicCollectionBase(QObject* parent = nullptr);

    virtual bool init(const QString& filePathSettings, const QString& version,
                      const QString& moduleId, const QString& applicationFolder) = 0;
    virtual const MeasurementWorkflowBase* measurementwf() const = 0;
    virtual MeasurementWorkflowBase* measurementwf() = 0;
    virtual const ServiceCollectionBase* services() const = 0;
    virtual ServiceCollectionBase* services() = 0;
    virtual KT7Connectivity::IJsonCommandHandlerFactory* jsonComandHandlerFactory() = 0;
    virtual const DataCollectionBase* datahandling() const = 0;
    virtual DataCollectionBase* datahandling() = 0;
};

#endif // BUSINESSLOGICCOLLECTIONBASE_H
