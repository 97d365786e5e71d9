#include "common/savefilecommit.h"

#include <QSaveFile>

namespace Kt7Util {

bool SaveFileCommit::commit(QSaveFile& file)
{
    if (!file.flush()) {
        // cancelWriting() would put its own text over the flush's reason. A
        // write after the failed flush marks the file failed with that reason
        // kept, and commit() then drops it.
        file.write(nullptr, 0);
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace Kt7Util
