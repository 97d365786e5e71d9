/*
 * init stores the context before doInit, so doInit can already use it.
 */
#include "gui/shell/abstractviewmodel.h"

AbstractViewModel::AbstractViewModel(QObject* parent)
    : QObject(parent)
{
}

void AbstractViewModel::init(ContextBase* context)
{
    m_context = context;
    doInit();
}
