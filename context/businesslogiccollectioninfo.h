#ifndef BUSINESSLOGICCOLLECTIONINFO_H
#define BUSINESSLOGICCOLLECTIONINFO_H

#include <QString>

// Identity of the business-logic module in error records.
class BusinessLogicCollectionInfo
{
public:
    static const char* ModuleId();
    static QString Version();
};

#endif // BUSINESSLOGICCOLLECTIONINFO_H
