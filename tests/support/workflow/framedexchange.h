#ifndef KT7TEST_FRAMEDEXCHANGE_H
#define KT7TEST_FRAMEDEXCHANGE_H

#include <QByteArray>
#include <QtGlobal>

#include "tests/support/workflow/commandexchange.h"

namespace KT7Test {

// One studio message in a type-0 frame over its own connection to the link
// on 127.0.0.1, as the studio sends it; waits for the answer and the close.
CommandAnswer exchangeOverLink(quint16 port, const QByteArray& document, int timeoutMs = 30000);

} // namespace KT7Test

#endif // KT7TEST_FRAMEDEXCHANGE_H
