/*
 * Constructor only passes the parent to QObject; the rest is pure virtual.
 */
#include "common/datacollectionbase.h"

DataCollectionBase::DataCollectionBase(QObject* parent)
    : QObject(parent)
{
}
