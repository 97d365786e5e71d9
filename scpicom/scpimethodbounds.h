#ifndef SCPICOM_SCPIMETHODBOUNDS_H
#define SCPICOM_SCPIMETHODBOUNDS_H

#include <QString>

class ScpiMethodFields;

// What a method built over the studio link may hold at most, so that no
// connection can grow the method under edit without bound: the lists of
// scans, samples and parameters at most MaxEntries entries, the final
// evaluation matrix at most MaxEvaluationRows rows, every entry at most
// MaxFields fields (so a parameter at most MaxEntries bins, each a result and
// all but the last a limit) and every text at most MaxTextLength characters.
// A real method stays far below them.
namespace ScpiMethodBounds {

constexpr int MaxEntries = 100;
constexpr int MaxEvaluationRows = 1000;
constexpr int MaxTextLength = 256;
constexpr int MaxFields = 2 * MaxEntries - 1;

// Why a change that writes the fields to that list position is refused;
// empty when it stays within the bounds.
QString refusal(long long position, long long maxPosition, const ScpiMethodFields& fields);

} // namespace ScpiMethodBounds

#endif // SCPICOM_SCPIMETHODBOUNDS_H
