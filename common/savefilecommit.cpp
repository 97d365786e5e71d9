#include "common/savefilecommit.h"

#include <QSaveFile>

namespace Kt7Util {

bool SaveFileCommit::commit(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace Kt7Util
