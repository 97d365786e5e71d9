/*
 * Passes the parent on to QObject and gives emitError an empty default body.
 */
#include "common/servicecollectionbase.h"

ServiceCollectionBase::ServiceCollectionBase(QObject* parent)
    : QObject(parent)
{
}

void ServiceCollectionBase::emitError(Global::NotificationType, int, const QString&, int,
                                      const QString&)
{
}
