#ifndef DATAHANDLING_DATAHELPER_H
#define DATAHANDLING_DATAHELPER_H

#include <QByteArray>
#include <QtGlobal>

// Byte-level helpers for compressed code texts.
class DataHelper
{
public:
    // The four bytes of the word, in memory order, read as a big-endian number.
    static quint32 convertbe32toh(quint32 word);

    // Inflates a zlib stream into at most maxSize bytes. Empty when the
    // stream is broken, unfinished or would unpack to more than maxSize.
    static QByteArray inflateCapped(const QByteArray& stream, int maxSize);
};

#endif // DATAHANDLING_DATAHELPER_H
