/*
 * Collects answer fields as texts in call order and joins them with the separator constant that
 * ScpiMethodFields defines.
 */
#include "scpicom/scpifieldanswer.h"

#include "scpicom/scpimethodfields.h"

ScpiFieldAnswer& ScpiFieldAnswer::text(const QString& value)
{
    m_fields << value;
    return *this;
}

ScpiFieldAnswer& ScpiFieldAnswer::whole(int value)
{
    return text(QString::number(value));
}

ScpiFieldAnswer& ScpiFieldAnswer::flag(bool value)
{
    return text(QLatin1String(value ? "1" : "0"));
}

ScpiFieldAnswer& ScpiFieldAnswer::fixed(double value, int decimals)
{
    return text(QString::number(value, 'f', decimals));
}

ScpiFieldAnswer& ScpiFieldAnswer::significant(double value)
{
    // For example, 1234567 becomes 1.23457e+06 and 0.5 stays 0.5.
    return text(QString::number(value, 'g', 6));
}

QString ScpiFieldAnswer::joined() const
{
    return m_fields.join(ScpiMethodFields::_tagSeparator);
}
