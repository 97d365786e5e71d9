#include "datahandling/model/methodinfo.h"

#include <QDate>

bool MethodInfo::isExpiryDateValid() const
{
    if (m_expiryDate.isEmpty())
        return true;
    // An unreadable date is invalid and so counts as already past.
    const QDate expiry = QDate::fromString(m_expiryDate, Qt::ISODate);
    return expiry.isValid() && expiry.toJulianDay() >= QDate::currentDate().toJulianDay();
}
