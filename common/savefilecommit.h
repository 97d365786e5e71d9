#ifndef SAVEFILECOMMIT_H
#define SAVEFILECOMMIT_H

class QSaveFile;

namespace Kt7Util {

// Finishes a QSaveFile: the buffered bytes are flushed first, because Qt
// 5.15's commit() reports success even when that last flush failed (a full
// disk), and then the file replaces the old one. On any failure the new file
// is dropped and the old one stays as it was; errorString() then names the
// file system's own reason ("No space left on device"), not the cancelling.
class SaveFileCommit
{
public:
    static bool commit(QSaveFile& file);
};

} // namespace Kt7Util

#endif // SAVEFILECOMMIT_H
