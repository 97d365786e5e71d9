#include "gui/shell/messageviewmodel.h"

MessageViewModel::MessageViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}
