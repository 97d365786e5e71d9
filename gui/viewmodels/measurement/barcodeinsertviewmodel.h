/*
 * Declares the card-reading and dilution screen. Its step flags and progress are properties the
 * view binds to, the view drives it by emitting the button signals, and private slots handle them.
 * It owns the dilution list model and a MethodCardReading member, which gets the context in doInit
 * and loses it in deinit. back and next tell the surrounding flow to leave the screen in one
 * direction or the other.
 */
#ifndef BARCODEINSERTVIEWMODEL_H
#define BARCODEINSERTVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/measurement/dilutionlistmodel.h"
#include "gui/viewmodels/measurement/methodcardreading.h"

// Forward declaration; only a pointer to it is used here.
class DataCollectionBase;

// Reads a method card for the coming run without storing it, then offers
// the specimen and dilution choices of the method read.
class BarcodeInsertViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool barcodeDetected READ getBarcodeDetected WRITE setBarcodeDetected NOTIFY barcodeDetectedChanged)
    Q_PROPERTY(bool readBarcodeConfirmed READ getReadBarcodeConfirmed WRITE setReadBarcodeConfirmed NOTIFY
                   readBarcodeConfirmedChanged)
    Q_PROPERTY(bool continueConfirmed READ getContinueConfirmed WRITE setContinueConfirmed NOTIFY
                   continueConfirmedChanged)
    Q_PROPERTY(bool showOnlyDilution READ getShowOnlyDilution WRITE setShowOnlyDilution NOTIFY
                   showOnlyDilutionChanged)
    Q_PROPERTY(int progressInPercent READ getProgressInPercent NOTIFY testStatusUpdated)
    Q_PROPERTY(DilutionListModel* dilutionList READ getDilutionList CONSTANT)
    Q_PROPERTY(bool backToDilution READ getBackToDilution WRITE setBackToDilution NOTIFY backToDilutionChanged)
public:
    explicit BarcodeInsertViewModel(QObject* parent = nullptr);
    ~BarcodeInsertViewModel() override;

    // Return the stored values, which change through the setters (with signals) or through clear
    // (without).
    bool getBarcodeDetected() const { return m_barcodeDetected; }
    bool getReadBarcodeConfirmed() const { return m_readBarcodeConfirmed; }
    bool getContinueConfirmed() const { return m_continueConfirmed; }
    bool getShowOnlyDilution() const { return m_showOnlyDilution; }
    int getProgressInPercent() const { return m_progressInPercent; }
    DilutionListModel* getDilutionList() const { return m_dilutionList; }
    bool getBackToDilution() const { return m_backToDilution; }

    void setBarcodeDetected(bool barcodeDetected);
    void setReadBarcodeConfirmed(bool readBarcodeConfirmed);
    void setContinueConfirmed(bool continueConfirmed);
    void setShowOnlyDilution(bool showOnlyDilution);

    void deinit() override;
    void doInit() override;

public slots:
    // A slot, so it can be set through a connection before entry; doInit then jumps straight to
    // the dilution step.
    void setBackToDilution(bool backToDilution);

signals:
    void back();
    void next();
    // Also the notify signal of progressInPercent, carrying the new value.
    void testStatusUpdated(int progressInPercent);
    void barcodeDetectedChanged(bool barcodeDetected);
    void readBarcodeConfirmedChanged(bool readBarcodeConfirmed);
    void continueConfirmedChanged(bool continueConfirmed);
    void showOnlyDilutionChanged(bool showOnlyDilution);
    void readBarcodeBtnClicked();
    void continueBtnClicked();
    void cancelBtnClicked();
    // Emitted by the view with the chosen factor, text and reference; onCurrentDilutionSelection
    // applies them.
    void currentDilutionSelection(double factor, QString dilutionText, QString ref);
    void backToDilutionChanged(bool backToDilution);
    // Returns the screen to its first step, with change signals for the flags.
    void startingPosition();

private slots:
    void barcodeCardDetected(bool status);
    void statusUpdate();
    void onCurrentDilutionSelection(double factor, const QString& dilutionText, const QString& ref);
    void onReadBarcodeBtn();
    void onContinueBtn();
    void onCancelBtn();
    void onStartingPosition();
    // Guarded steps: each acts only when the flags show the matching point in the flow.
    void private_GoToReadBarcode();
    void private_GoToMethodInfo();
    void private_GoToHome();

private:
    // The data collection reached through the context, or null.
    DataCollectionBase* data() const;
    void resetUserData();
    void clear();
    // Dilution text, reference and factor of every sample of the current method.
    bool applyDilution(double factor, const QString& dilutionText, const QString& ref);

    // readBarcodeConfirmed is set when a read is requested, barcodeDetected when the reader
    // finishes, continueConfirmed and showOnlyDilution on continuing to the list.
    bool m_barcodeDetected = false;
    bool m_readBarcodeConfirmed = false;
    bool m_continueConfirmed = false;
    bool m_showOnlyDilution = false;
    // 0 after clear; advanced on each tick by MethodCardReading::nextProgress.
    int m_progressInPercent = 0;
    bool m_backToDilution = false;
    // Owned without a parent and deleted in the destructor.
    DilutionListModel* m_dilutionList;
    // Constructed with this as its argument; its tick and finished signals are connected in the
    // constructor.
    MethodCardReading m_reading;
};

#endif // BARCODEINSERTVIEWMODEL_H
