/*
 * Collects every piece in one array; finish() hands it over and leaves the buffer empty.
 */
#include "network/replybuffer.h"

#include <utility>

namespace KT7Connectivity {

void ReplyBuffer::write(const char* data, qint64 size)
{
    m_body.append(data, int(size));
}

QByteArray ReplyBuffer::finish()
{
    return std::exchange(m_body, QByteArray());
}

} // namespace KT7Connectivity
