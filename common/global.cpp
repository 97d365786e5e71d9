/*
 * Constructs the QObject that carries the shared enumerations for QML.
 */
#include "common/global.h"

Global::Global(QObject* parent)
    : QObject(parent)
{
}
