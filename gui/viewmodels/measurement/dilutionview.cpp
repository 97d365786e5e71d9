/*
 * Keeps the given name, value and reference exactly as passed.
 */
#include "gui/viewmodels/measurement/dilutionview.h"

DilutionView::DilutionView(const QString& name, double value, const QString& ref)
    : m_name(name)
    , m_value(value)
    , m_ref(ref)
{
}
