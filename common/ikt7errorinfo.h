/*
 * Abstract error record: module id, number and text have only getters, while treatment mode,
 * severity and user also have setters, so holders of the interface can reclassify an error but not
 * change what it is.
 */
#ifndef IKT7ERRORINFO_H
#define IKT7ERRORINFO_H

#include <QString>

#include "common/global.h"

class IKT7ErrorInfo
{
public:
    virtual ~IKT7ErrorInfo() = default;

    virtual QString moduleId() const = 0;
    virtual int number() const = 0;
    virtual QString text() const = 0;
    virtual QString errorMessage() const = 0;
    virtual Global::TreatMode mode() const = 0;
    virtual void setMode(Global::TreatMode mode) = 0;
    virtual Global::ErrorSeverity severity() const = 0;
    virtual void setSeverity(Global::ErrorSeverity severity) = 0;
    virtual QString user() const = 0;
    virtual void setUser(const QString& user) = 0;
};

#endif // IKT7ERRORINFO_H
