#ifndef KT7IMGPROCWORKFLOW_JSONVALUECONVERSION_H
#define KT7IMGPROCWORKFLOW_JSONVALUECONVERSION_H

#include <QByteArray>
#include <QJsonValue>
#include <QtGlobal>

namespace KT7ImgProcWorkflow {

// How the command protocol reads loosely typed JSON values. Every number is
// checked against the target's range before it is cast.
class JsonValueConversion
{
public:
    // A string gives its UTF-8 bytes, a number its shortest decimal text,
    // a boolean "true" or "false"; null, arrays and objects give nothing.
    static QByteArray bytes(const QJsonValue& value);

    // A number rounded to the nearest integer (halves away from zero), or a
    // string of decimal digits with an optional leading '-'. False for
    // anything else and for values outside [minimum, maximum].
    static bool toInteger(const QJsonValue& value, qint64 minimum, qint64 maximum, qint64& out);

    // Like toInteger for an unsigned 32-bit target, except that a number is
    // reduced modulo 2^32 instead of refused.
    static bool toUInt32Modulo(const QJsonValue& value, quint32& out);

    // A number or a string holding one, as a finite float.
    static bool toFloat(const QJsonValue& value, float& out);

    // Numbers are true when they round to a value other than zero; strings
    // are false when empty, "0" or "false" in any case; other values false.
    static bool toBool(const QJsonValue& value);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONVALUECONVERSION_H
