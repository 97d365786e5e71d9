#ifndef SCPICOM_SCPIPARAMETER_H
#define SCPICOM_SCPIPARAMETER_H

#include <cstdint>

#include <QByteArray>

#include "scpicom/scpicommandtable.h"

// One parameter as the parser translated it for its slot's parameter type.
struct ScpiParameter {
    uint32_t type = ScpiTable::NoParameter;  // NoParameter: slot empty
    bool real = false;
    double value = 0.0;
    long long whole = 0;
    bool wholeFits = true;
    bool boolean = false;
    QByteArray text;  // quoted string: the bytes between the outer quotes
};

#endif // SCPICOM_SCPIPARAMETER_H
