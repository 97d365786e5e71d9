/*
 * Looks up a message text by number in a table the component hands in as pointers, and wraps a
 * text into an error record.
 */
#include "common/errormessagetablebase.h"

#include <QDebug>

void ErrorMessageTableBase::setMsgTable(const MsgTable* rows, const int* count)
{
    m_rows = rows;
    // The count is read through this pointer at every lookup rather than copied here.
    m_count = count;
}

QString ErrorMessageTableBase::getMsg(int number) const
{
    if (!m_rows || !m_count)
        return QString();

    for (int i = 0; i < *m_count; ++i) {
        if (m_rows[i].number == number)
            return QString::fromLatin1(m_rows[i].text);
    }
    if (*m_count <= 0)
        return QString();
    // Unknown number: row 0's text with its lowest placeholder filled, e.g. number 42 with row 0
    // "Unknown error %1" gives "Unknown error 42".
    return QString::fromLatin1(m_rows[0].text).arg(number, 0, 10, QLatin1Char(' '));
}

void ErrorMessageTableBase::createError(KT7ErrorInfo* info, int number, QString& text,
                                        const char* moduleId) const
{
    if (!info) {
        qCritical() << __FILE__ << __LINE__ << "createError"
                    << "Error is " << static_cast<void*>(info) << "for number " << number;
        return;
    }
    *info = KT7ErrorInfo(QString::fromLatin1(moduleId), number, text);
}
