#ifndef READBARCODEVIEWMODEL_H
#define READBARCODEVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/measurement/methodcardreading.h"

// Reads a method barcode card through the measurement workflow, stores the
// method read and hands it to the test selection.
class ReadBarcodeViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool barcodeDetected READ getBarcodeDetected WRITE setBarcodeDetected NOTIFY barcodeDetectedChanged)
    Q_PROPERTY(bool readBarcodeConfirmed READ getReadBarcodeConfirmed WRITE setReadBarcodeConfirmed NOTIFY
                   readBarcodeConfirmedChanged)
    Q_PROPERTY(int progressInPercent READ getProgressInPercent NOTIFY testStatusUpdated)
public:
    explicit ReadBarcodeViewModel(QObject* parent = nullptr);

    bool getBarcodeDetected() const { return m_barcodeDetected; }
    bool getReadBarcodeConfirmed() const { return m_readBarcodeConfirmed; }
    int getProgressInPercent() const { return m_progressInPercent; }

    // The header's second line: the lot id shifted right by as many blanks
    // as it is longer than the name.
    static QString paddedLotId(const QString& name, const QString& lotId);

    void deinit() override;
    void doInit() override;

public slots:
    void setBarcodeDetected(bool barcodeDetected);
    void setReadBarcodeConfirmed(bool readBarcodeConfirmed);

signals:
    void back();
    void selectCurrentTest(QString productId, QString lotId);
    void barcodeDetectedChanged(bool barcodeDetected);
    void readBarcodeConfirmedChanged(bool readBarcodeConfirmed);
    void readBarcodeButtonClicked();
    void readBarcodeCanceledClicked();
    void testStatusUpdated(int progressInPercent);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private slots:
    void barcodeCardDetected(bool status);
    void readBarcodeConfirmed();
    void statusUpdate();
    void onReadBarcodeCanceled();

private:
    void storeCurrentMethod();

    bool m_barcodeDetected = false;
    bool m_readBarcodeConfirmed = false;
    int m_progressInPercent = 0;
    MethodCardReading m_reading;
};

#endif // READBARCODEVIEWMODEL_H
