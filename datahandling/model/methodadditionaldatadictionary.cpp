/*
 * Looks up, filters and stores the rows of a method's additional data in one list kept in
 * insertion order. Lookups scan the whole list each time, and type and reference are compared
 * without regard to case.
 */
#include "datahandling/model/methodadditionaldatadictionary.h"

// Linear search that stops at the first match, so a later row with the same number is never
// returned.
const AdditionalDataItem& MethodAdditionalDataDictionary::additionalDataRow(int number) const
{
    for (const AdditionalDataItem& item : m_items) {
        if (item.number == number)
            return item;
    }
    // A function-local static outlives every caller, so the returned reference never dangles even
    // when nothing matched.
    static const AdditionalDataItem empty;
    return empty;
}

QList<AdditionalDataItem> MethodAdditionalDataDictionary::dataList(const QString& type) const
{
    QList<AdditionalDataItem> found;
    for (const AdditionalDataItem& item : m_items) {
        if (item.type.compare(type, Qt::CaseInsensitive) == 0)
            found.append(item);
    }
    return found;
}

QList<AdditionalDataItem> MethodAdditionalDataDictionary::dataList(const QString& type,
                                                                   const QString& reference) const
{
    QList<AdditionalDataItem> found;
    for (const AdditionalDataItem& item : m_items) {
        if (item.type.compare(type, Qt::CaseInsensitive) == 0
            && item.reference.compare(reference, Qt::CaseInsensitive) == 0)
            found.append(item);
    }
    return found;
}

bool MethodAdditionalDataDictionary::setAdditionalDataRow(const AdditionalDataItem& item)
{
    // A number larger than the row count is appended: with 3 rows, number 4 is appended, while
    // number 3 goes on to the search below.
    if (item.number > m_items.size()) {
        m_items.append(item);
        return true;
    }
    // indexOf compares rows with AdditionalDataItem's operator==, so which stored row is replaced
    // depends on that operator.
    const int index = m_items.indexOf(item);
    if (index >= 0)
        m_items[index] = item;
    return true;
}
