/*
 * Shows one stored measurement result and prints it as a label, once or as a batch of run numbers.
 * The run is handed over through setResult or setResultsToPrint before entry; doInit reads the
 * settings, connects to the printer's finished signal and loads the result from the result
 * database. A label image from the view passes through printResult, which flips it and starts an
 * asynchronous print; onPrinterReady then reports the outcome or, in a batch, loads the next run
 * and schedules the batch text. deinit clears every result field and drops the printer connection.
 */
#include "gui/viewmodels/measurement/detailresultviewmodel.h"

#include <QDebug>
#include <QTimer>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/printerhandling.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/systempath.h"
#include "datahandling/database/databaseresult.h"
#include "gui/shell/contextaccess.h"
#include "gui/shell/handovertrace.h"
#include "gui/shell/standinrecord.h"

namespace {
constexpr int kPrintError = 2020;
constexpr int kLoadResultFailed = 2021;
constexpr int kPrinted = 3002;
constexpr double kNoTemperature = -300.0;

// Assigns and emits the member's change signal only on a real change; setName and setLotId store
// without any signal, and setValues always signals.
template<typename T, typename Signal>
void store(DetailResultViewModel* viewModel, T& member, const T& value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    emit(viewModel->*signal)(member);
}
} // namespace

DetailResultViewModel::DetailResultViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    connect(this, &DetailResultViewModel::printImage, this, &DetailResultViewModel::onPrintImage);
    connect(this, &DetailResultViewModel::errorOccurs, this, &DetailResultViewModel::onErrorOccurs);
    connect(this, &DetailResultViewModel::checkBatchPrinting, this, &DetailResultViewModel::onCheckBatchPrinting);
}

QUrl DetailResultViewModel::getPrintTemplate() const
{
    // The relative template path is resolved against the system path and handed to the view as a
    // file URL.
    return QUrl::fromLocalFile(Kt7Util::SystemPath::resolve(QString::fromLatin1(kPrintTemplatePath)));
}

void DetailResultViewModel::setName(const QString& name) { m_name = name; }
void DetailResultViewModel::setDate(const QDateTime& date) { store(this, m_date, date, &DetailResultViewModel::dateChanged); }
void DetailResultViewModel::setUser(const QString& user) { store(this, m_user, user, &DetailResultViewModel::userChanged); }
void DetailResultViewModel::setPatientId(const QString& patientId)
{
    store(this, m_patientId, patientId, &DetailResultViewModel::patientIdChanged);
}
void DetailResultViewModel::setLotId(const QString& lotId) { m_lotId = lotId; }
void DetailResultViewModel::setMainResult(const QString& mainResult)
{
    store(this, m_mainResult, mainResult, &DetailResultViewModel::mainResultChanged);
}
void DetailResultViewModel::setValues(const QStringList& values)
{
    m_values = values;
    emit valuesChanged(m_values);
}
void DetailResultViewModel::setExpiry(const QDate& expiry) { store(this, m_expiry, expiry, &DetailResultViewModel::expiryChanged); }
void DetailResultViewModel::setRunNumber(int runNumber)
{
    store(this, m_runNumber, runNumber, &DetailResultViewModel::runNumberChanged);
}
void DetailResultViewModel::setSelected(bool selected) { store(this, m_selected, selected, &DetailResultViewModel::selectedChanged); }
void DetailResultViewModel::setProductId(const QString& productId)
{
    store(this, m_productId, productId, &DetailResultViewModel::productIdChanged);
}
void DetailResultViewModel::setManualPrinting(bool manualPrinting)
{
    store(this, m_manualPrinting, manualPrinting, &DetailResultViewModel::manualPrintingChanged);
}
void DetailResultViewModel::setBatchCount(const QString& batchCount)
{
    store(this, m_batchCount, batchCount, &DetailResultViewModel::batchCountChanged);
}
void DetailResultViewModel::setDilution(const QString& dilution)
{
    store(this, m_dilution, dilution, &DetailResultViewModel::dilutionChanged);
}
void DetailResultViewModel::setRange(const QString& range) { store(this, m_range, range, &DetailResultViewModel::rangeChanged); }
void DetailResultViewModel::setTemperature(const QString& temperature)
{
    store(this, m_temperature, temperature, &DetailResultViewModel::temperatureChanged);
}

void DetailResultViewModel::setResult(int runNo)
{
    ViewModelTrace::handOver(this, QStringLiteral("setResult(%1)").arg(runNo));
    // Only stored here; doInit loads the result, and a run of -1 there shows the load failure.
    m_runNumber = runNo;
}

void DetailResultViewModel::setResultsToPrint(QVector<int> listRunNo)
{
    ViewModelTrace::handOver(this, QStringLiteral("setResultsToPrint(%1)").arg(ViewModelStandIn::runList(listRunNo)));
    // A non-empty list overrides the single run in doInit: its first entry is shown and manual
    // printing is switched on.
    m_listRunNo = listRunNo;
}

QString DetailResultViewModel::temperatureText(const QString& value, const QString& unit)
{
    bool ok = false;
    const double temperature = value.toDouble(&ok);
    // Unparsable text or a value at or below -300 gives "~"; for example "21.456" with unit "C"
    // gives "21.46 C".
    if (!ok || temperature <= kNoTemperature)
        return QStringLiteral("~");
    return QStringLiteral("%1 %2").arg(temperature, 0, 'f', 2).arg(unit);
}

void DetailResultViewModel::doInit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
    // Without settings nothing is loaded, not even the result, and no failure is shown.
    if (!m_context || !m_context->services() || !m_context->services()->settings())
        return;
    KT7Settings* settings = m_context->services()->settings();
    // FAILSAFE order mode preselects; clear resets m_selectedMode.
    if (settings->guiSettings()->workflowOrderMode() == Global::FAILSAFE)
        m_selectedMode = true;
    m_dateFormat = settings->guiSettings()->dateFormat();
    if (const SettingsDevice* device = settings->settingsDevice()) {
        m_serialNo = device->serialNo();
        m_deviceId = device->deviceId();
        m_deviceName = device->deviceName();
        if (PrinterHandling* printer = m_context->printer()) {
            // The previous connection is dropped first, so a second entry does not connect twice
            // and handle each print result twice.
            disconnect(m_printerConnection);
            m_printerConnection = connect(printer, &PrinterHandling::finished, this,
                                          &DetailResultViewModel::onPrinterReady);
        }
    }
    if (!m_listRunNo.isEmpty()) {
        m_runNumber = m_listRunNo.first();
        setManualPrinting(true);
    }
    loadLastResult();
}

void DetailResultViewModel::loadLastResult()
{
    // With no run (-1) or a failed read, the load failure is shown with the run number as
    // information and the screen is left.
    if (m_runNumber != -1 && readResult())
        return;
    const QString information = QString::number(m_runNumber);
    showNumbered(kLoadResultFailed, &information);
    emit back();
}

bool DetailResultViewModel::readResult()
{
    // Cleared first, so a result without a temperature does not keep the previous run's text.
    m_temperature.clear();
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    DataBaseResult* results = services ? services->databaseResult() : nullptr;
    if (!results || !services->settings())
        return false;
    const SettingsSystem* system = services->settings()->settingsSystem();
    // With an external sensor, the query also returns the temperature value and unit; both queries
    // must succeed.
    if (system && system->getOptionExternalTemperatureSensor()) {
        QString value;
        QString unit;
        if (!results->singleResultFromDb(m_runNumber, m_name, m_productId, m_lotId, m_expiry, m_user, m_date,
                                         m_mainResult, m_patientId, value, unit)
            || !results->singleParameterResultsFromDb(m_runNumber, m_values))
            return false;
        m_temperature = temperatureText(value, unit);
        return true;
    }
    return results->singleResultFromDb(m_runNumber, m_name, m_productId, m_lotId, m_expiry, m_user, m_date,
                                       m_mainResult, m_patientId)
        && results->singleParameterResultsFromDb(m_runNumber, m_values);
}

void DetailResultViewModel::printResult(QVariant image)
{
    QImage label = image.value<QImage>();
    // Mirrored and turned by 180 degrees: the printer feeds the label upside down.
    label = label.mirrored(true, false);
    label = label.transformed(QTransform().rotate(180), Qt::FastTransformation);
    emit printImage(label);
}

void DetailResultViewModel::onPrintImage(QImage image)
{
    // Without a context or printer nothing is printed and no error is shown.
    if (m_context && m_context->printer())
        m_context->printer()->asyncStartPrintImage(image);
}

void DetailResultViewModel::onErrorOccurs(QString information)
{
    showNumbered(kPrintError, &information);
}

void DetailResultViewModel::onPrinterReady(int readystate)
{
    // Any non-zero state is a print error; in manual printing it also ends the batch and leaves
    // the screen, while a single print keeps the screen.
    if (readystate != 0) {
        showNumbered(kPrintError);
        if (m_manualPrinting) {
            setManualPrinting(false);
            emit back();
        }
        return;
    }
    if (!m_manualPrinting) {
        showNumbered(kPrinted);
        return;
    }
    // Batch [5, 7, 9]: after 5 prints, run 7 is loaded and the list becomes [7, 9], and after the
    // gap the text reads "just printing: 7"; after 9 prints the list holds one entry, so the
    // screen leaves.
    if (m_listRunNo.size() > 1) {
        m_runNumber = m_listRunNo.at(1);
        loadLastResult();
        m_listRunNo.removeFirst();
        QTimer::singleShot(kBatchGapMs, this, &DetailResultViewModel::onCheckBatchPrinting);
        return;
    }
    showNumbered(kPrinted);
    setManualPrinting(false);
    emit back();
}

void DetailResultViewModel::onCheckBatchPrinting()
{
    // Sets the text only while the shown run is still the head of the list, so a timer that fires
    // after deinit emptied the list does nothing.
    if (!m_listRunNo.isEmpty() && m_runNumber == m_listRunNo.first())
        setBatchCount(tr("just printing: ") + QString::number(m_runNumber));
}

void DetailResultViewModel::private_GoToSameTestAgain()
{
    emit sameTestAgain();
}

void DetailResultViewModel::showNumbered(int number, const QString* information)
{
    // Called without information for notifications that carry no extra text.
    ContextAccess::show(this, m_context, number, information);
}

void DetailResultViewModel::deinit()
{
    qDebug() << __func__ << "-" << metaObject()->className();
    clear();
    // Else a batch whose first run was the last label of the previous one
    // would not change the text, and the screen would start no label.
    m_batchCount.clear();
    // Without this, a finished signal after leaving would still reach onPrinterReady.
    disconnect(m_printerConnection);
}

void DetailResultViewModel::clear()
{
    // -1 is the no-run value that loadLastResult treats as a failure.
    m_runNumber = -1;
    m_name.clear();
    m_user.clear();
    m_patientId.clear();
    m_productId.clear();
    m_temperature.clear();
    m_lotId.clear();
    m_mainResult.clear();
    m_values.clear();
    m_dilution.clear();
    m_range.clear();
    m_date = QDateTime();
    m_expiry = QDate();
    m_selected = false;
    m_selectedMode = false;
    m_manualPrinting = false;
    // With the list emptied, a pending onCheckBatchPrinting timer finds nothing to label.
    m_listRunNo.clear();
}
