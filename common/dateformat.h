#ifndef DATEFORMAT_H
#define DATEFORMAT_H

#include <QString>

namespace Kt7Util {

// A date format the operator can choose: date letters (d, M, y), the
// separators ".", "-", "/" and blanks, at least one letter. Quoted text or
// any other character would let the format put text of its own into every
// date shown or exported.
class DateFormat
{
public:
    static bool isValid(const QString& format);
};

} // namespace Kt7Util

#endif // DATEFORMAT_H
