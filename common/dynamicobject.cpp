/*
 * Stores the plug-in's deleter and frees the object through it.
 */
#include "common/dynamicobject.h"

DynamicObject::DynamicObject(Deleter deleter)
    : m_deleter(deleter)
{
}

DynamicObject::~DynamicObject() = default;

void DynamicObject::deleteSelf()
{
    m_deleter(this);
}
