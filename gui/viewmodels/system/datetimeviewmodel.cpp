/*
 * Keeps the date and time the operator edits as five integer fields, fills them from the clock on
 * entry, and on save builds one QDateTime from them and hands it to the system settings. Every
 * setter goes through the shared assign helper, which emits the matching change signal only when
 * the value differs. The screen asks for a save by emitting saveSelectedDateFormat, which the
 * constructor routes to onSaveSelectedDateFormat. That slot checks the date first, then stores a
 * changed date format, and only then sets the clock, so a rejected format or an impossible date
 * leaves the clock untouched.
 */
#include "gui/viewmodels/system/datetimeviewmodel.h"

#include <QDateTime>
#include <QDebug>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "gui/shell/contextaccess.h"

namespace {

// Notification id shown once the clock was set.
const int kDateTimeChanged = 3004;

// Stores the value and tells only of a change.
template<typename Signal>
void assign(DateTimeViewModel* model, int& member, int value, Signal changed)
{
    // An equal value returns before the store, so no signal goes out; setDay(5) with m_day already
    // 5 does nothing.
    if (member == value)
        return;
    member = value;
    // ->* calls the signal through its member pointer on model.
    emit(model->*changed)(value);
}

} // namespace

DateTimeViewModel::DateTimeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    // The slot is private, so this connection is the only way the screen starts a save.
    connect(this, &DateTimeViewModel::saveSelectedDateFormat, this, &DateTimeViewModel::onSaveSelectedDateFormat);
}

void DateTimeViewModel::doInit()
{
    qDebug().noquote() << "doInit - DateTimeViewModel";
    // One snapshot, so all five fields come from the same instant and never mix an hour with the
    // next hour's minute.
    const QDateTime now = QDateTime::currentDateTime();
    setDay(now.date().day());
    setMonth(now.date().month());
    setYear(now.date().year());
    setHour(now.time().hour());
    setMinute(now.time().minute());
    // Stored without dateFormatChanged; without GUI settings the format stays as it was.
    if (const GuiSettings* gui = ContextAccess::guiSettings(m_context))
        m_dateFormat = gui->dateFormat();
}

void DateTimeViewModel::setDay(int day)
{
    assign(this, m_day, day, &DateTimeViewModel::dayChanged);
}

void DateTimeViewModel::setMonth(int month)
{
    assign(this, m_month, month, &DateTimeViewModel::monthChanged);
}

void DateTimeViewModel::setYear(int year)
{
    assign(this, m_year, year, &DateTimeViewModel::yearChanged);
}

void DateTimeViewModel::setHour(int hour)
{
    assign(this, m_hour, hour, &DateTimeViewModel::hourChanged);
}

void DateTimeViewModel::setMinute(int minute)
{
    assign(this, m_minute, minute, &DateTimeViewModel::minuteChanged);
}

void DateTimeViewModel::onSaveSelectedDateFormat(QString dateFormat)
{
    KT7Settings* settings = ContextAccess::settings(m_context);
    SettingsSystem* system = settings ? settings->settingsSystem() : nullptr;
    GuiSettings* gui = settings ? settings->guiSettings() : nullptr;
    // Both settings objects are needed: without either, nothing is saved and the screen just goes
    // back.
    if (!system || !gui) {
        emit back();
        return;
    }
    // Seconds and milliseconds are zeroed; a day 31 in a 30-day month gives an invalid QDate, so
    // time is invalid too.
    const QDateTime time(QDate(m_year, m_month, m_day), QTime(m_hour, m_minute, 0, 0));
    // The arrows let any day stand in any month: the operator corrects it here.
    if (!time.isValid()) {
        showFailure(tr("Invalid date"));
        return;
    }
    // Nothing changes unless the format is stored: the screen shows the stored one again.
    // The format in effect needs no save (a file without it holds the default).
    if (dateFormat != gui->dateFormat() && !gui->setDateFormat(dateFormat)) {
        m_dateFormat = gui->dateFormat();
        emit dateFormatChanged(m_dateFormat);
        ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError, tr("Date format not saved"));
        return;
    }
    // Both outcomes, success or failure, end with back.
    if (system->setCurrentTime(time))
        ContextAccess::show(this, m_context, kDateTimeChanged);
    else
        showFailure(tr("Date and time not set"));
    emit back();
}

void DateTimeViewModel::showFailure(const QString& information)
{
    ContextAccess::show(this, m_context, ContextAccess::kSystemError, &information);
}

void DateTimeViewModel::deinit()
{
    qDebug().noquote() << "deinit - DateTimeViewModel";
}
