#include "datahandling/protocol/datahelper.h"

#include <QtEndian>

#include <zlib.h>

quint32 DataHelper::convertbe32toh(quint32 word)
{
    return qFromBigEndian(word);
}

QByteArray DataHelper::inflateCapped(const QByteArray& stream, int maxSize)
{
    if (stream.isEmpty() || maxSize <= 0)
        return QByteArray();

    // One byte more than allowed tells a stream that is too large from one
    // that fills the buffer exactly.
    QByteArray out(maxSize + 1, Qt::Uninitialized);
    z_stream z{};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (inflateInit(&z) != Z_OK)
        return QByteArray();
    const int status = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    inflateEnd(&z);

    if (status != Z_STREAM_END || produced > static_cast<uLong>(maxSize))
        return QByteArray();
    out.truncate(static_cast<int>(produced));
    return out;
}
