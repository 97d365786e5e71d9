/*
 * Declares the five clock fields as QML properties written through private setters that notify
 * only on change, and a read-only date format that is read on entry. The save request comes in as
 * the saveSelectedDateFormat signal, which the object connects to its own private slot.
 */
#ifndef DATETIMEVIEWMODEL_H
#define DATETIMEVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

// The date and time screen: the clock's date and time as the operator
// edits them, set on the system and hardware clock by Save together with
// the date format the other screens show dates in.
class DateTimeViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(int day READ getDay WRITE setDay NOTIFY dayChanged)
    Q_PROPERTY(int month READ getMonth WRITE setMonth NOTIFY monthChanged)
    Q_PROPERTY(int year READ getYear WRITE setYear NOTIFY yearChanged)
    Q_PROPERTY(int hour READ getHour WRITE setHour NOTIFY hourChanged)
    Q_PROPERTY(int minute READ getMinute WRITE setMinute NOTIFY minuteChanged)
    Q_PROPERTY(QString dateFormat READ getDateFormat NOTIFY dateFormatChanged)
public:
    explicit DateTimeViewModel(QObject* parent = nullptr);

    int getDay() const { return m_day; }
    int getMonth() const { return m_month; }
    int getYear() const { return m_year; }
    int getHour() const { return m_hour; }
    int getMinute() const { return m_minute; }
    QString getDateFormat() const { return m_dateFormat; }

    void doInit() override;
    void deinit() override;

signals:
    // Emitted after a save that reached the clock, and when the settings are missing.
    void back();
    void home();
    void dayChanged(int day);
    void monthChanged(int month);
    void yearChanged(int year);
    void hourChanged(int hour);
    void minuteChanged(int minute);
    // Carries the format chosen on the screen; the constructor connects it to
    // onSaveSelectedDateFormat.
    void saveSelectedDateFormat(QString dateFormat);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    // Emitted only when a failed format save restores the stored one; doInit sets the format
    // silently.
    void dateFormatChanged(QString dateFormat);

private slots:
    // Private, yet QML reaches them as the WRITE accessors of the properties.
    void setDay(int day);
    void setMonth(int month);
    void setYear(int year);
    void setHour(int hour);
    void setMinute(int minute);
    void onSaveSelectedDateFormat(QString dateFormat);

private:
    void showFailure(const QString& information);

    // Zero until doInit; a zero day or month makes QDate invalid, so a save before entry shows
    // "Invalid date".
    int m_day = 0;
    int m_month = 0;
    int m_year = 0;
    int m_hour = 0;
    int m_minute = 0;
    // The format in effect; empty until doInit reads the GUI settings.
    QString m_dateFormat;
};

#endif // DATETIMEVIEWMODEL_H
