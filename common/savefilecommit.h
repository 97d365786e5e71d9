#ifndef SAVEFILECOMMIT_H
#define SAVEFILECOMMIT_H

class QSaveFile;

namespace Kt7Util {

// Finishes a QSaveFile: the buffered bytes are flushed first, because Qt
// 5.15's commit() reports success even when that last flush failed (a full
// disk), and then the file replaces the old one. On any failure the writing
// is cancelled and the old file stays as it was.
class SaveFileCommit
{
public:
    static bool commit(QSaveFile& file);
};

} // namespace Kt7Util

#endif // SAVEFILECOMMIT_H
