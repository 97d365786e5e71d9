/*
 * Drives the method-card screen through its steps: reading the card, continuing to the dilution
 * list, then applying a choice and moving on. The constructor connects the view's button signals
 * to private handlers, and MethodCardReading reports progress ticks and the read result back. The
 * four step flags mark how far the operator has got, and the private_GoTo slots act only when
 * those flags show the matching step. A chosen dilution is written into the data collection
 * reached through the context, and clear resets all flags without signals when the state is left.
 */
#include "gui/viewmodels/measurement/barcodeinsertviewmodel.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "datahandling/model/method.h"

namespace {

// The choice taken when the screen is left home from the dilution list.
const char* const kDefaultDilution = "SERUM 1:20 (REF. RANGE 20-100 \u00b5g/ml)";
// Factor 20 matches the 1:20 in the default dilution text.
const char* const kDefaultReference = "1";
constexpr double kDefaultFactor = 20.0;

} // namespace

BarcodeInsertViewModel::BarcodeInsertViewModel(QObject* parent)
    : AbstractViewModel(parent)
    , m_dilutionList(new DilutionListModel)
    , m_reading(this)
{
    // The view triggers each step by emitting the matching signal; these connections route each
    // one to its handler.
    connect(this, &BarcodeInsertViewModel::currentDilutionSelection, this,
            &BarcodeInsertViewModel::onCurrentDilutionSelection);
    connect(this, &BarcodeInsertViewModel::readBarcodeBtnClicked, this, &BarcodeInsertViewModel::onReadBarcodeBtn);
    connect(this, &BarcodeInsertViewModel::continueBtnClicked, this, &BarcodeInsertViewModel::onContinueBtn);
    connect(this, &BarcodeInsertViewModel::cancelBtnClicked, this, &BarcodeInsertViewModel::onCancelBtn);
    connect(this, &BarcodeInsertViewModel::startingPosition, this, &BarcodeInsertViewModel::onStartingPosition);
    // Each tick advances the progress value; finished carries whether the card was read.
    connect(&m_reading, &MethodCardReading::tick, this, &BarcodeInsertViewModel::statusUpdate);
    connect(&m_reading, &MethodCardReading::finished, this, &BarcodeInsertViewModel::barcodeCardDetected);
}

BarcodeInsertViewModel::~BarcodeInsertViewModel()
{
    // The dilution list is created without a parent, so it must be deleted here; m_reading is a
    // member and is destroyed with the object.
    delete m_dilutionList;
}

DataCollectionBase* BarcodeInsertViewModel::data() const
{
    // Null when no context or business logic is attached, so every caller checks the result.
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    return logic ? logic->datahandling() : nullptr;
}

void BarcodeInsertViewModel::setBarcodeDetected(bool barcodeDetected)
{
    if (m_barcodeDetected == barcodeDetected)
        return;
    m_barcodeDetected = barcodeDetected;
    emit barcodeDetectedChanged(m_barcodeDetected);
}

void BarcodeInsertViewModel::setReadBarcodeConfirmed(bool readBarcodeConfirmed)
{
    if (m_readBarcodeConfirmed == readBarcodeConfirmed)
        return;
    m_readBarcodeConfirmed = readBarcodeConfirmed;
    emit readBarcodeConfirmedChanged(m_readBarcodeConfirmed);
}

void BarcodeInsertViewModel::setContinueConfirmed(bool continueConfirmed)
{
    if (m_continueConfirmed == continueConfirmed)
        return;
    m_continueConfirmed = continueConfirmed;
    emit continueConfirmedChanged(m_continueConfirmed);
}

void BarcodeInsertViewModel::setShowOnlyDilution(bool showOnlyDilution)
{
    if (m_showOnlyDilution == showOnlyDilution)
        return;
    m_showOnlyDilution = showOnlyDilution;
    emit showOnlyDilutionChanged(m_showOnlyDilution);
}

void BarcodeInsertViewModel::setBackToDilution(bool backToDilution)
{
    if (m_backToDilution == backToDilution)
        return;
    m_backToDilution = backToDilution;
    emit backToDilutionChanged(m_backToDilution);
}

void BarcodeInsertViewModel::doInit()
{
    qDebug().noquote() << "doInit - BarcodeInsertViewModel";
    // The reader gets the context on each entry and loses it in deinit. With backToDilution set
    // before entry, the card step is skipped and the dilution list is prepared at once.
    m_reading.attach(m_context);
    if (m_backToDilution)
        onContinueBtn();
}

void BarcodeInsertViewModel::deinit()
{
    qDebug().noquote() << "deinit - BarcodeInsertViewModel";
    m_reading.detach();
    clear();
}

void BarcodeInsertViewModel::onReadBarcodeBtn()
{
    setReadBarcodeConfirmed(true);
    // A reading that cannot start returns to the previous screen; readBarcodeConfirmed stays true
    // until clear or onStartingPosition.
    if (!m_reading.start())
        emit back();
}

void BarcodeInsertViewModel::statusUpdate()
{
    // The step size and its cap come from MethodCardReading::nextProgress.
    m_progressInPercent = MethodCardReading::nextProgress(m_progressInPercent);
    emit testStatusUpdated(m_progressInPercent);
}

void BarcodeInsertViewModel::onCancelBtn()
{
    m_reading.cancel();
    emit back();
}

void BarcodeInsertViewModel::barcodeCardDetected(bool status)
{
    // The detected flag is set even when the read failed, and then the screen goes back.
    m_reading.stopTicks();
    setBarcodeDetected(true);
    if (!status)
        emit back();
}

void BarcodeInsertViewModel::onContinueBtn()
{
    // Stops any progress ticks still arriving from a reading before the dilution step is shown.
    m_reading.stopTicks();
    setContinueConfirmed(true);
    setShowOnlyDilution(true);
    resetUserData();
}

void BarcodeInsertViewModel::resetUserData()
{
    DataCollectionBase* model = data();
    if (model) {
        // Skip-incubation is cleared and the previous dilution text emptied before the list is
        // rebuilt, so a choice from an earlier run does not carry over.
        bool skip = false;
        model->setCurrentSkipIncubation(skip);
        model->setCurrentDilutionSelection(QString());
    }
    // With no data model the list is given null. An empty list means there is no dilution to
    // choose, and the flow moves straight on to the next screen.
    m_dilutionList->setDilution(model ? model->currentMethod() : nullptr);
    if (m_dilutionList->isEmpty())
        emit next();
}

bool BarcodeInsertViewModel::applyDilution(double factor, const QString& dilutionText, const QString& ref)
{
    DataCollectionBase* model = data();
    if (!model)
        return false;
    model->setCurrentDilutionSelection(dilutionText);
    // The factor is written to every sample whether or not the reference was accepted; only the
    // return value reports the reference.
    const bool applied = model->setCurrentAddParamReference(ref);
    for (MethodSampleList& sample : model->currentMethod()->sampleList())
        sample.setDilutionFactor(factor);
    return applied;
}

void BarcodeInsertViewModel::onCurrentDilutionSelection(double factor, const QString& dilutionText,
                                                        const QString& ref)
{
    // next follows only when the reference was accepted; otherwise the screen stays on the list.
    if (applyDilution(factor, dilutionText, ref))
        emit next();
}

void BarcodeInsertViewModel::onStartingPosition()
{
    // The setters emit change signals for the view; clear then also resets backToDilution and
    // progress, without signals.
    setBarcodeDetected(false);
    setReadBarcodeConfirmed(false);
    setContinueConfirmed(false);
    setShowOnlyDilution(false);
    clear();
}

void BarcodeInsertViewModel::clear()
{
    // Writes the members directly, so no change signals are sent.
    m_reading.stopTicks();
    m_barcodeDetected = false;
    m_readBarcodeConfirmed = false;
    m_continueConfirmed = false;
    m_showOnlyDilution = false;
    m_backToDilution = false;
    m_progressInPercent = 0;
}

void BarcodeInsertViewModel::private_GoToReadBarcode()
{
    // Acts only before a read was requested or a card detected, so a repeated trigger does not
    // restart the reading.
    if (!m_barcodeDetected && !m_readBarcodeConfirmed)
        onReadBarcodeBtn();
}

void BarcodeInsertViewModel::private_GoToMethodInfo()
{
    // Needs both a requested read and a detected card, set by onReadBarcodeBtn and
    // barcodeCardDetected.
    if (m_barcodeDetected && m_readBarcodeConfirmed)
        onContinueBtn();
}

void BarcodeInsertViewModel::private_GoToHome()
{
    // Acts only on the dilution step. If the list offers choices, the default is applied first,
    // for example factor 20 with reference "1", so the run leaves with a dilution set.
    if (!m_showOnlyDilution)
        return;
    if (!m_dilutionList->isEmpty())
        applyDilution(kDefaultFactor, QString::fromUtf8(kDefaultDilution), QString::fromLatin1(kDefaultReference));
    emit back();
}
