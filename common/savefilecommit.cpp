#include "common/savefilecommit.h"

#include <QSaveFile>

namespace {

// The file's error text, set from outside: cancelWriting() puts its own over
// the reason the write failed, which the caller logs.
class ErrorText : public QSaveFile
{
public:
    static void set(QSaveFile& file, const QString& text) { (file.*&ErrorText::setErrorString)(text); }
};

} // namespace

namespace Kt7Util {

bool SaveFileCommit::commit(QSaveFile& file)
{
    if (!file.flush()) {
        // After a short write (a partition writes what fits) Qt has no
        // reason; writing the rest gets the file system's own.
        file.flush();
        const QString reason = file.errorString();
        file.cancelWriting();
        ErrorText::set(file, reason);
        return false;
    }
    return file.commit();
}

} // namespace Kt7Util
