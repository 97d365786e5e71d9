/*
 * Declares the viewmodel for the result detail screen: each field of the shown result is a QML
 * property whose getter returns the member, with a setter and a change signal of the same stem.
 * Properties without WRITE (selectedMode, serialNo, deviceId, deviceName, dateFormat) have no
 * public setter, so only the class itself can change them. resultsToPrint hands out m_listRunNo,
 * the batch's run numbers, and setResultsToPrint takes the same QVector<int> type. doInit and
 * deinit override the shell's AbstractViewModel hooks, and m_printerConnection keeps a single
 * connection handle so that this one link can be undone by itself.
 */
#ifndef DETAILRESULTVIEWMODEL_H
#define DETAILRESULTVIEWMODEL_H

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The result detail screen: one stored result, the way to a new test and
// the label print, for one run or for a batch of runs one after the other.
class DetailResultViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString name READ getName WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QDateTime date READ getDate WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString user READ getUser WRITE setUser NOTIFY userChanged)
    Q_PROPERTY(QString patientId READ getPatientId WRITE setPatientId NOTIFY patientIdChanged)
    Q_PROPERTY(QString lotId READ getLotId WRITE setLotId NOTIFY lotIdChanged)
    Q_PROPERTY(QString mainResult READ getMainResult WRITE setMainResult NOTIFY mainResultChanged)
    Q_PROPERTY(QStringList values READ getValues WRITE setValues NOTIFY valuesChanged)
    Q_PROPERTY(QDate expiry READ getExpiry WRITE setExpiry NOTIFY expiryChanged)
    Q_PROPERTY(int runNumber READ getRunNumber WRITE setRunNumber NOTIFY runNumberChanged)
    Q_PROPERTY(bool selected READ getSelected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedMode READ getSelectedMode NOTIFY selectedModeChanged)
    Q_PROPERTY(QString serialNo READ getSerialNo NOTIFY serialNoChanged)
    Q_PROPERTY(QString deviceId READ getDeviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(QString deviceName READ getDeviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString dateFormat READ getDateFormat NOTIFY dateFormatChanged)
    Q_PROPERTY(QString productId READ getProductId WRITE setProductId NOTIFY productIdChanged)
    Q_PROPERTY(bool manualPrinting READ getManualPrinting WRITE setManualPrinting NOTIFY manualPrintingChanged)
    Q_PROPERTY(QString batchCount READ getBatchCount WRITE setBatchCount NOTIFY batchCountChanged)
    Q_PROPERTY(QString dilution READ getDilution WRITE setDilution NOTIFY dilutionChanged)
    Q_PROPERTY(QString range READ getRange WRITE setRange NOTIFY rangeChanged)
    Q_PROPERTY(QString temperature READ getTemperature WRITE setTemperature NOTIFY temperatureChanged)
    // The label template the screen fills and grabs.
    Q_PROPERTY(QUrl printTemplate READ getPrintTemplate CONSTANT)

public:
    // A compile-time class constant of 1500; being static constexpr, it can be read as
    // DetailResultViewModel::kBatchGapMs without any instance.
    static constexpr int kBatchGapMs = 1500;
    // An absolute path fixed at compile time, so it names the same file on every device regardless
    // of the working directory.
    static constexpr const char* kPrintTemplatePath = "/opt/Device/isw/print/print.qml";

    explicit DetailResultViewModel(QObject* parent = nullptr);

    // Every inline getter returns its member by value; the Qt string and list types are implicitly
    // shared, so these copies are cheap.
    QString getName() const { return m_name; }
    QDateTime getDate() const { return m_date; }
    QString getUser() const { return m_user; }
    QString getPatientId() const { return m_patientId; }
    QString getLotId() const { return m_lotId; }
    QString getMainResult() const { return m_mainResult; }
    QStringList getValues() const { return m_values; }
    QDate getExpiry() const { return m_expiry; }
    // Returns -1, the member's initial value, until a run number has been set.
    int getRunNumber() const { return m_runNumber; }
    bool getSelected() const { return m_selected; }
    // Read-only to QML: the property has no WRITE and there is no public setter, so only the class
    // itself changes it.
    bool getSelectedMode() const { return m_selectedMode; }
    // These four are read-only properties too; only their NOTIFY signals tell QML that the class
    // changed one.
    QString getSerialNo() const { return m_serialNo; }
    QString getDeviceId() const { return m_deviceId; }
    QString getDeviceName() const { return m_deviceName; }
    QString getDateFormat() const { return m_dateFormat; }
    QString getProductId() const { return m_productId; }
    bool getManualPrinting() const { return m_manualPrinting; }
    QString getBatchCount() const { return m_batchCount; }
    QString getDilution() const { return m_dilution; }
    QString getRange() const { return m_range; }
    QString getTemperature() const { return m_temperature; }
    // Out of line, unlike the other getters; it backs the CONSTANT printTemplate property, so QML
    // reads it once and waits for no change signal.
    QUrl getPrintTemplate() const;
    // Not a Q_PROPERTY, so QML cannot bind to it; the returned QVector is an implicitly shared
    // copy of m_listRunNo.
    QVector<int> resultsToPrint() const { return m_listRunNo; }

    // These are the setters named in the WRITE clauses; each has a change signal with the same
    // stem under signals.
    void setName(const QString& name);
    void setDate(const QDateTime& date);
    void setUser(const QString& user);
    void setPatientId(const QString& patientId);
    void setLotId(const QString& lotId);
    void setMainResult(const QString& mainResult);
    void setValues(const QStringList& values);
    void setExpiry(const QDate& expiry);
    void setRunNumber(int runNumber);
    void setSelected(bool selected);
    void setProductId(const QString& productId);
    void setManualPrinting(bool manualPrinting);
    void setBatchCount(const QString& batchCount);
    void setDilution(const QString& dilution);
    void setRange(const QString& range);
    void setTemperature(const QString& temperature);

    // Turns the grabbed template upside down and sends it to the printer.
    Q_INVOKABLE void printResult(QVariant image);

    // The stored temperature text as the screen shows it: two decimals and
    // the unit, or "~" when it is no temperature.
    static QString temperatureText(const QString& value, const QString& unit);

    // Overrides of the shell's AbstractViewModel init and deinit hooks.
    void deinit() override;
    void doInit() override;

public slots:
    // Public slots, so a signal that carries a run number or a list of run numbers can be
    // connected straight to them.
    void setResult(int runNo);
    // Takes the list by value; because QVector is implicitly shared, the data is only copied if
    // one side later changes it.
    void setResultsToPrint(QVector<int> listRunNo);

signals:
    void nameChanged(QString name);
    void dateChanged(QDateTime date);
    void userChanged(QString user);
    void patientIdChanged(QString patientId);
    void lotIdChanged(QString lotId);
    void mainResultChanged(QString mainResult);
    void valuesChanged(QStringList values);
    void expiryChanged(QDate expiry);
    void runNumberChanged(int runNumber);
    void selectedChanged(bool selected);
    void selectedModeChanged(bool selectedMode);
    void serialNoChanged(QString serialNo);
    void deviceIdChanged(QString deviceId);
    void deviceNameChanged(QString deviceName);
    void dateFormatChanged(QString dateFormat);
    void productIdChanged(QString productId);
    void manualPrintingChanged(bool manualPrinting);
    void batchCountChanged(QString batchCount);
    void dilutionChanged(QString dilution);
    void rangeChanged(QString range);
    void temperatureChanged(QString temperature);

    void back();
    void sameTestAgain();
    void backToFastTrackMode();
    void errorOccurs(QString information);
    void printImage(QImage image);
    void checkBatchPrinting();
    // Its five arguments follow what MeasuringRoad::show emits, so that template helper can be
    // instantiated with this class as its ViewModel.
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private slots:
    // Private slots can only be reached through connections or Qt's meta-object system, not
    // through ordinary calls from outside the class.
    void private_GoToSameTestAgain();
    void onPrintImage(QImage image);
    void onErrorOccurs(QString information);
    void onPrinterReady(int readystate);
    void onCheckBatchPrinting();

private:
    void loadLastResult();
    bool readResult();
    void clear();
    // Same shape as MeasuringRoad::show's last parameter; there, a null pointer keeps the
    // catalogue row's own information.
    void showNumbered(int number, const QString* information = nullptr);

    QString m_name;
    QString m_user;
    QDateTime m_date;
    QString m_patientId;
    QString m_lotId;
    QString m_mainResult;
    QStringList m_values;
    QDate m_expiry;
    // Both flags start false and the run number starts at -1, so a fresh object reports no
    // selection and no run.
    bool m_selected = false;
    int m_runNumber = -1;
    bool m_selectedMode = false;
    QString m_serialNo;
    QString m_deviceId;
    QString m_deviceName;
    QString m_dateFormat;
    QString m_productId;
    QString m_temperature;
    // The run numbers handed back by resultsToPrint, in the order they were stored.
    QVector<int> m_listRunNo;
    bool m_manualPrinting = false;
    QString m_batchCount;
    QString m_dilution;
    QString m_range;
    // A default-constructed handle is invalid; QObject::disconnect on it does nothing and returns
    // false.
    QMetaObject::Connection m_printerConnection;
};

#endif // DETAILRESULTVIEWMODEL_H
