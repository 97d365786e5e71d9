#ifndef DATAHANDLING_LOTID_H
#define DATAHANDLING_LOTID_H

#include <QString>

namespace DataHandling {

// Lot ids with a version: "L123.2" is version 2 of the lot base "L123".
class LotId
{
public:
    // The text before the first "."; the whole id when it has none.
    static QString base(const QString& lotId);
    // The second "."-separated piece as a decimal integer; 0 with ok false
    // when there is none or it is no integer.
    static int version(const QString& lotId, bool* ok = nullptr);
    // A LIKE pattern matching every text that starts with prefix, with the
    // wildcards and the escape character "\" of prefix taken literally.
    static QString likePrefixPattern(const QString& prefix);
};

} // namespace DataHandling

#endif // DATAHANDLING_LOTID_H
