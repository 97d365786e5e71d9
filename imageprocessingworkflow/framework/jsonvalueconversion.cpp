/*
 * Turns loosely typed JSON values into bytes, bounded integers, 32-bit unsigned values, finite
 * floats and booleans. Each numeric path rounds or parses first, then checks finiteness and range,
 * and casts only a value already known to fit the target type.
 */
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"

#include <cmath>
#include <limits>

#include <QLocale>
#include <QString>

namespace KT7ImgProcWorkflow {

namespace {

// 2^63: the first double outside qint64.
constexpr double kInt64Limit = 9223372036854775808.0;
// 2^32; a rounded number is folded into [0, 2^32) with it.
constexpr double kUInt32Modulus = 4294967296.0;

// An optional leading '-' then at least one ASCII digit; '-' alone, the empty string and any other
// character are refused.
bool isDecimalInteger(const QString& text)
{
    const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == start)
        return false;
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

QByteArray JsonValueConversion::bytes(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().toUtf8();
    case QJsonValue::Double:
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    default:
        return QByteArray();
    }
}

bool JsonValueConversion::toInteger(const QJsonValue& value, qint64 minimum, qint64 maximum,
                                    qint64& out)
{
    qint64 result = 0;
    if (value.isDouble()) {
        // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        const double rounded = std::round(value.toDouble());
        // -2^63 is the lowest qint64 and 2^63 is just past the highest, so the cast below is
        // defined for every value that passes.
        if (!std::isfinite(rounded) || rounded < -kInt64Limit || rounded >= kInt64Limit)
            return false;
        result = static_cast<qint64>(rounded);
    } else if (value.isString()) {
        const QString text = value.toString();
        bool ok = false;
        result = text.toLongLong(&ok, 10);
        // toLongLong reports overflow through ok; isDecimalInteger then narrows the accepted forms
        // to plain digits.
        if (!ok || !isDecimalInteger(text))
            return false;
    } else {
        return false;
    }
    if (result < minimum || result > maximum)
        return false;
    out = result;
    return true;
}

bool JsonValueConversion::toUInt32Modulo(const QJsonValue& value, quint32& out)
{
    if (!value.isDouble()) {
        qint64 result = 0;
        if (!toInteger(value, 0, std::numeric_limits<quint32>::max(), result))
            return false;
        out = static_cast<quint32>(result);
        return true;
    }
    const double rounded = std::round(value.toDouble());
    if (!std::isfinite(rounded))
        return false;
    // fmod keeps the sign of its dividend: -1 gives -1, which is raised to 4294967295; 4294967297
    // gives 1.
    double reduced = std::fmod(rounded, kUInt32Modulus);
    if (reduced < 0)
        reduced += kUInt32Modulus;
    out = static_cast<quint32>(reduced);
    return true;
}

bool JsonValueConversion::toFloat(const QJsonValue& value, float& out)
{
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // Trimmed first, so surrounding whitespace is accepted here.
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    // A double beyond the float range, such as 1e39, is refused rather than cast.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(number);
    return true;
}

bool JsonValueConversion::toBool(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        // 0.4 rounds to 0 and is false; 0.5 and -0.5 round away from zero and are true.
        return std::round(value.toDouble()) != 0.0;
    case QJsonValue::String: {
        const QString text = value.toString();
        // Only these three strings are false: "no" or " 0" are true.
        return !(text.isEmpty() || text == QLatin1String("0")
                 || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    default:
        return false;
    }
}

} // namespace KT7ImgProcWorkflow
