/*
 * Backs the sample id screen. doInit takes the keyboard locale and the current method's product
 * and lot ids from the context. When the method needs the external math extension and the dongle
 * reports no connection, doInit shows a notification and sends the screen back to the fast track.
 * The typed id is kept until savePatientId writes it to the data model and emits next.
 */
#include "gui/viewmodels/measurement/patientidviewmodel.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "datahandling/model/method.h"
#include "gui/shell/contextaccess.h"
#include "hardware/externaltemperatuesensor.h"

namespace {
constexpr int kPatientIdCancelWorkflow = 2013;
constexpr int kMissingDongle = 2042;
}

PatientIdViewModel::PatientIdViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    // Pressing home only raises the cancel-workflow notification here.
    connect(this, &PatientIdViewModel::homeButtonClicked, this, &PatientIdViewModel::onShowNotification);
}

void PatientIdViewModel::setPatientId(const QString& patientId)
{
    if (m_patientId == patientId)
        return;
    m_patientId = patientId;
    emit patientIdChanged(m_patientId);
}

void PatientIdViewModel::savePatientId()
{
    if (DataCollectionBase* data = ContextAccess::dataModel(m_context))
        data->setCurrentSampleId(m_patientId);
    // next is emitted even when there is no data model to take the id.
    emit next();
}

void PatientIdViewModel::doInit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
    if (!m_context || !m_context->services() || !m_context->services()->settings()
        || !m_context->businessLogic() || !m_context->businessLogic()->datahandling())
        return;

    m_keyboardLocale = m_context->services()->settings()->guiSettings()->selectedLocale();
    const Method* method = ContextAccess::currentMethod(m_context);
    if (!method)
        return;
    m_testId = method->methodInfo().productId();
    m_lotId = method->methodInfo().lotId();

    if (method->isExternMathExtensionRequired() && dongleMissing()) {
        ContextAccess::show(this, m_context, kMissingDongle);
        emit backToFastTrackMode();
    }
}

bool PatientIdViewModel::dongleMissing() const
{
    const Hardware::ExternalTemperatureSensor* dongle = m_context->services()->externalTemperatureSensor();
    // A missing sensor service does not count as a missing dongle; only a sensor reporting no
    // connection refuses the test. Relies on doInit having checked the services first.
    return dongle && !dongle->getDongleConnected();
}

void PatientIdViewModel::deinit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
}

void PatientIdViewModel::onShowNotification()
{
    ContextAccess::show(this, m_context, kPatientIdCancelWorkflow);
}
