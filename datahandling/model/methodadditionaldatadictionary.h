#ifndef DATAHANDLING_METHODADDITIONALDATADICTIONARY_H
#define DATAHANDLING_METHODADDITIONALDATADICTIONARY_H

#include <QList>
#include <QString>

#include "datahandling/model/additionaldataitem.h"

// The rows of a method's additional data, in reading order.
class MethodAdditionalDataDictionary
{
public:
    const QList<AdditionalDataItem>& items() const { return m_items; }
    QList<AdditionalDataItem>& items() { return m_items; }

    // The first row of that number, or a shared empty row.
    const AdditionalDataItem& additionalDataRow(int number) const;
    // Rows whose type matches without regard to case.
    QList<AdditionalDataItem> dataList(const QString& type) const;
    // Rows whose type and reference match without regard to case.
    QList<AdditionalDataItem> dataList(const QString& type, const QString& reference) const;
    // Appends a row numbered past the end, replaces a row of the same number,
    // drops anything else. Always true.
    bool setAdditionalDataRow(const AdditionalDataItem& item);

private:
    QList<AdditionalDataItem> m_items;
};

#endif // DATAHANDLING_METHODADDITIONALDATADICTIONARY_H
