/*
 * Reads a method from the barcode card through the measurement workflow. attach binds this object
 * to a context and forwards the workflow's processFinished as finished. start asks the workflow to
 * read and starts the tick timer. cancel stops the ticks and tells the workflow. detach stops the
 * ticks and drops the forwarding.
 */
#include "gui/viewmodels/measurement/methodcardreading.h"

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/measurementworkflowbase.h"
#include "common/servicecollectionbase.h"

MethodCardReading::MethodCardReading(QObject* parent)
    : QObject(parent)
    , m_ticks(this)
{
    m_ticks.setInterval(TickMs);
    connect(&m_ticks, &QTimer::timeout, this, &MethodCardReading::tick);
}

MeasurementWorkflowBase* MethodCardReading::workflow() const
{
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    return logic ? logic->measurementwf() : nullptr;
}

void MethodCardReading::attach(ContextBase* context)
{
    // The old forwarding is dropped first, so re-attaching cannot emit finished twice.
    disconnect(m_finished);
    m_context = context;
    if (MeasurementWorkflowBase* wf = workflow())
        m_finished = connect(wf, &MeasurementWorkflowBase::processFinished, this, &MethodCardReading::finished);
}

void MethodCardReading::detach()
{
    m_ticks.stop();
    disconnect(m_finished);
}

bool MethodCardReading::start()
{
    MeasurementWorkflowBase* wf = workflow();
    if (!wf)
        return false;
    // Safe to dereference: workflow() only returns non-null when the context and its business
    // logic both exist.
    ServiceCollectionBase* services = m_context->businessLogic()->services();
    const KT7Settings* settings = services ? services->settings() : nullptr;
    const QString user = settings ? settings->guiSettings()->currentUser() : QString();
    if (!wf->readMethodFromBarcodeCard(user))
        return false;
    // The guard keeps the tick phase when start is called again.
    if (!m_ticks.isActive())
        m_ticks.start();
    return true;
}

void MethodCardReading::cancel()
{
    m_ticks.stop();
    if (MeasurementWorkflowBase* wf = workflow())
        wf->readMethodFromBarcodeCardCanceled();
}
