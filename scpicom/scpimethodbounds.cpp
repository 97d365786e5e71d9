/*
 * Checks a method change against the bounds in a fixed order: list position, then field count,
 * then each field's length. The first breach found is the reason returned.
 */
#include "scpicom/scpimethodbounds.h"

#include "scpicom/scpimethodfields.h"

namespace ScpiMethodBounds {

QString refusal(long long position, long long maxPosition, const ScpiMethodFields& fields)
{
    // Position 101 with maxPosition 100 gives " entry 101 is beyond the 100 a method may hold".
    if (position > maxPosition)
        return QStringLiteral(" entry %1 is beyond the %2 a method may hold").arg(position).arg(maxPosition);
    // MaxFields is 199, so a text with 199 separators, and hence 200 fields, is refused.
    if (fields.count() > MaxFields)
        return QStringLiteral(" %1 fields are more than the %2 a method entry may hold").arg(fields.count()).arg(MaxFields);
    for (int index = 0; index < fields.count(); ++index) {
        // Fields are reported counting from 1: a too-long field at index 0 is named field 1.
        if (fields.text(index).size() > MaxTextLength)
            return QStringLiteral(" field %1 is longer than the %2 characters a method text may hold")
                .arg(index + 1)
                .arg(MaxTextLength);
    }
    return QString();
}

} // namespace ScpiMethodBounds
