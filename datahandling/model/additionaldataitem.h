#ifndef DATAHANDLING_ADDITIONALDATAITEM_H
#define DATAHANDLING_ADDITIONALDATAITEM_H

#include <QString>

// One row of a method's additional data. Rows are identified by number.
class AdditionalDataItem
{
public:
    bool operator==(const AdditionalDataItem& other) const { return number == other.number; }
    bool operator!=(const AdditionalDataItem& other) const { return !(*this == other); }

    int number = 0;
    QString name;
    QString value;
    QString unit;
    QString text;
    QString option;
    // "MATHEXT" and "METHOD" mean something to the program.
    QString type;
    QString reference;
};

#endif // DATAHANDLING_ADDITIONALDATAITEM_H
