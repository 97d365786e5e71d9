#ifndef BUSINESSLOGICCOLLECTION_H
#define BUSINESSLOGICCOLLECTION_H

#include <memory>

#include "camera/camerachoice.h"
#include "common/businesslogiccollectionbase.h"
#include "common/kt7errorinfo.h"
#include "context/businesslogiccollectionerrormsgtable.h"
#include "context/contextsetup.h"
#include "datahandling/model/datamodel.h"
#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"
#include "measurementworkflow/measurementworkflow.h"
#include "servicecollection/servicecollection.h"

class NotificationTableBase;

// The non-GUI business objects of the instrument: the services, the data
// model, the studio's JSON command handlers, the measurement workflow and
// the active camera. init starts them once and records the failing part's
// error; the destructor ends the worker before the camera it uses goes,
// and the services last.
class BusinessLogicCollection : public BusinessLogicCollectionBase
{
    Q_OBJECT
public:
    // The tables are not owned; the service collection gets them.
    BusinessLogicCollection(QObject* parent, NotificationTableBase* notificationTable,
                            NotificationTableBase* eventLogMessageTable, const ContextSetup& setup = ContextSetup());
    ~BusinessLogicCollection() override;
    BusinessLogicCollection(const BusinessLogicCollection&) = delete;
    BusinessLogicCollection& operator=(const BusinessLogicCollection&) = delete;

    // Every step runs whatever failed before, up to an exception; false when any failed.
    bool init(const QString& filePathSettings, const QString& version, const QString& moduleId,
              const QString& applicationFolder) override;

    const MeasurementWorkflowBase* measurementwf() const override { return &m_workflow; }
    MeasurementWorkflowBase* measurementwf() override { return &m_workflow; }
    const ServiceCollectionBase* services() const override { return &m_services; }
    ServiceCollectionBase* services() override { return &m_services; }
    KT7Connectivity::IJsonCommandHandlerFactory* jsonComandHandlerFactory() override { return &m_jsonFactory; }
    const DataCollectionBase* datahandling() const override { return &m_dataModel; }
    DataCollectionBase* datahandling() override { return &m_dataModel; }

    KT7ErrorInfo lastError() const { return m_lastError; }

    // The parts as what they are, for the context and for tests.
    ServiceCollection& serviceCollection() { return m_services; }
    DataModel& dataModel() { return m_dataModel; }
    MeasurementWorkflow& workflow() { return m_workflow; }
    KT7ImgProcWorkflow::JsonCommandHandlerFactory& jsonFactory() { return m_jsonFactory; }
    // The camera made by init, also one that did not start; null before.
    KT7ImgProcWorkflow::ICameraInterface* camera() const { return m_camera.get(); }

private:
    bool start(const QString& filePathSettings, const QString& version, const QString& moduleId,
               const QString& applicationFolder);
    void recordFailure(const QString& what);

    ServiceCollection m_services;
    DataModel m_dataModel;
    KT7ImgProcWorkflow::JsonCommandHandlerFactory m_jsonFactory;
    std::unique_ptr<KT7ImgProcWorkflow::ICameraInterface> m_camera;
    MeasurementWorkflow m_workflow;
    KT7ErrorInfo m_lastError;
    BusinessLogicCollectionErrorMsgTable m_messages;
    KT7ImgProcWorkflow::CameraChoice::HardwareCameraFactory m_hardwareCamera;
};

#endif // BUSINESSLOGICCOLLECTION_H
