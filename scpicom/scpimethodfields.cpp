/*
 * Splits a METHod set text at ";" into fields and converts single fields to whole, flag or real
 * values, with "~" accepted as a value left open. All conversions leave the output untouched on
 * failure.
 */
#include "scpicom/scpimethodfields.h"

#include <cmath>

namespace {

const QLatin1String kOpen("~");

} // namespace

const QString ScpiMethodFields::_tagSeparator = QStringLiteral(";");

ScpiMethodFields::ScpiMethodFields(const QString& text)
    : m_text(text)
    , m_fields(text.split(_tagSeparator, Qt::KeepEmptyParts))
{
}

bool ScpiMethodFields::toWhole(int index, int& value) const
{
    bool ok = false;
    // A missing index yields an empty text, which fails the conversion.
    const int number = m_fields.value(index).toInt(&ok, 10);
    if (ok)
        value = number;
    return ok;
}

bool ScpiMethodFields::toFlag(int index, bool& value) const
{
    int number = 0;
    if (!toWhole(index, number))
        return false;
    // Only positive numbers set the flag: "2" is true, while "0" and "-1" are false.
    value = number > 0;
    return true;
}

bool ScpiMethodFields::toReal(int index, double& value) const
{
    bool ok = false;
    const double number = m_fields.value(index).toDouble(&ok);
    // "nan" and "inf" read as doubles but are no values a method can hold.
    if (!ok || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

bool ScpiMethodFields::isRealOrOpen(int index) const
{
    double unused = 0.0;
    return text(index) == kOpen || toReal(index, unused);
}

bool ScpiMethodFields::isWholeOrOpen(int index) const
{
    int unused = 0;
    return text(index) == kOpen || toWhole(index, unused);
}

QString ScpiMethodFields::joined(int first, int count) const
{
    // Fields a;b;c;d with first 1 and count 2 give "b;c".
    return m_fields.mid(first, count).join(_tagSeparator);
}
