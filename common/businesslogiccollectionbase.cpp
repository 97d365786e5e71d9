/*
 * Constructor of the abstract base; it only hands the parent to QObject.
 */
#include "common/businesslogiccollectionbase.h"

BusinessLogicCollectionBase::BusinessLogicCollectionBase(QObject* parent)
    : QObject(parent)
{
}
