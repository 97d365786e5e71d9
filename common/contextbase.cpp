/*
 * Constructor only passes the parent to QObject; everything else is pure virtual.
 */
#include "common/contextbase.h"

ContextBase::ContextBase(QObject* parent)
    : QObject(parent)
{
}
