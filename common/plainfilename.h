#ifndef PLAINFILENAME_H
#define PLAINFILENAME_H

#include <QString>

namespace Kt7Util {

// A value from a file, a card or a peer that becomes part of a file name
// must name a file inside the folder it is put in: not empty, not ".", no
// separator of either kind, no "..", no control character.
class PlainFileName
{
public:
    static bool isValid(const QString& name);
};

} // namespace Kt7Util

#endif // PLAINFILENAME_H
