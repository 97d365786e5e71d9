#ifndef PATIENTIDVIEWMODEL_H
#define PATIENTIDVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The sample identifier screen: the operator types the sample id of the
// coming run; a test that needs the temperature dongle is refused while the
// dongle is not connected.
class PatientIdViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString patientId READ getPatientId WRITE setPatientId NOTIFY patientIdChanged)
    Q_PROPERTY(QString keyboardLocale READ getKeyboardLocale NOTIFY keyboardLocaleChanged)
    Q_PROPERTY(QString testId READ getTestId NOTIFY testIdChanged)
    Q_PROPERTY(QString lotId READ getLotId NOTIFY lotIdChanged)

public:
    explicit PatientIdViewModel(QObject* parent = nullptr);

    QString getPatientId() const { return m_patientId; }
    QString getKeyboardLocale() const { return m_keyboardLocale; }
    QString getTestId() const { return m_testId; }
    QString getLotId() const { return m_lotId; }

    // Hands the text as it stands to the current run and moves on.
    Q_INVOKABLE void savePatientId();

    void deinit() override;
    void doInit() override;

public slots:
    void setPatientId(const QString& patientId);

signals:
    void next();
    void back();
    void backToFastTrackMode();
    void patientIdChanged(QString patientId);
    void homeButtonClicked();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void keyboardLocaleChanged(QString keyboardLocale);
    void testIdChanged(QString testId);
    void lotIdChanged(QString lotId);

private slots:
    void onShowNotification();

private:
    bool dongleMissing() const;

    QString m_patientId;
    QString m_keyboardLocale;
    QString m_testId;
    QString m_lotId;
};

#endif // PATIENTIDVIEWMODEL_H
