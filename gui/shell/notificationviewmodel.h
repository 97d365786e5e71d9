/*
 * Declares the view model behind the notification overlay. Type, number and the three texts are
 * properties with notify signals, and their setters are public slots, so they can be connected to
 * directly. The overlay calls the invokable answer methods on a button press, and each maps to its
 * own answer signal, with close telling the view to hide the overlay.
 */
#ifndef NOTIFICATIONVIEWMODEL_H
#define NOTIFICATIONVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The one notification on show and the operator's answer to it.
class NotificationViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(Global::NotificationType type READ getType WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(int id READ getId WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString header READ getHeader WRITE setHeader NOTIFY headerChanged)
    Q_PROPERTY(QString description READ getDescription WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString information READ getInformation WRITE setInformation NOTIFY informationChanged)
public:
    explicit NotificationViewModel(QObject* parent = nullptr);

    // The chart event that shows a notification of this type; empty for none.
    static QString chartEvent(Global::NotificationType type);

    // Invoked from the overlay; each emits its own answer signal and then close.
    Q_INVOKABLE void confirmNotification();
    Q_INVOKABLE void yesNotification();
    Q_INVOKABLE void noNotification();
    Q_INVOKABLE void shutdownDevice();
    // The overlay stays open: the reset's own notification replaces it.
    Q_INVOKABLE void resetDevice();
    Q_INVOKABLE void cleanMode();

    Global::NotificationType getType() const { return m_type; }
    int getId() const { return m_id; }
    QString getHeader() const { return m_header; }
    QString getDescription() const { return m_description; }
    QString getInformation() const { return m_information; }

    void doInit() override;
    // Clears number and texts without notice; the type stays.
    void deinit() override;

signals:
    // Emitted by every answer method except resetDevice, and by closeNotification.
    void close();
    void confirm();
    void yesConfirm();
    void noConfirm();
    void typeChanged(Global::NotificationType type);
    void idChanged(int id);
    void headerChanged(QString header);
    void descriptionChanged(QString description);
    void informationChanged(QString information);
    void shutDownConfirm();
    void resetConfirm();
    void cleanModeConfirm();

public slots:
    // Declared as slots so they can be connected to; each emits its change signal only on a real
    // change.
    void setType(Global::NotificationType type);
    void setId(int id);
    void setHeader(const QString& header);
    void setDescription(const QString& description);
    void setInformation(const QString& information);
    void closeNotification();

private:
    // INFOTYPE after construction; deinit leaves it untouched, so it keeps the last shown type
    // between notifications.
    Global::NotificationType m_type = Global::INFOTYPE;
    // 0 after construction and again after deinit.
    int m_id = 0;
    QString m_header;
    QString m_description;
    QString m_information;
};

#endif // NOTIFICATIONVIEWMODEL_H
