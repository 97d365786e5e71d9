/*
 * Builds code texts from ordered field lists: each field is closed by ':', and a CRC-32 over the
 * joined text can be appended. Method, additional-data and IPM texts get a full uppercase
 * checksum, while cassettes carry only the top byte of one. The compress and split helpers turn a
 * finished text into a base64 payload with a length prefix, or into pieces of falling length.
 */
#include "tests/support/codetext/codetextgenerator.h"

#include <QtEndian>

#include <zlib.h>

namespace KT7Test {

quint32 CodeTextGenerator::crc32(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // zlib's running CRC is seeded with crc32(0, Z_NULL, 0), its initial value, and then fed the
    // UTF-8 bytes.
    return static_cast<quint32>(
        ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
                static_cast<uInt>(bytes.size())));
}

QString CodeTextGenerator::join(const QStringList& fields)
{
    QString text;
    // The last field also gets a ':', so {"a","b"} gives "a:b:" and an empty list gives an empty
    // string.
    for (const QString& field : fields)
        text += field + QLatin1Char(':');
    return text;
}

QString CodeTextGenerator::withChecksum(const QStringList& fields)
{
    const QString body = join(fields);
    // The checksum covers the last field's closing ':'. It is written in hex without leading zeros
    // and then closed by a ':' of its own.
    return body + QString::number(crc32(body), 16).toUpper() + QLatin1Char(':');
}

QString CodeTextGenerator::cassette(const QString& product, const QString& lot)
{
    const QString body = join({QStringLiteral("11"), QStringLiteral("1"), product, lot});
    // Only the top 8 bits are used, in lowercase hex without padding: a CRC of 0x0A123456 gives
    // "a". The CRC covers the four fields without the byte.
    return cassetteWithByte(product, lot, QString::number(crc32(body) >> 24, 16));
}

QString CodeTextGenerator::cassetteWithByte(const QString& product, const QString& lot,
                                            const QString& byte)
{
    // Any byte string is accepted, so a test can write a wrong or badly formed byte.
    return join({QStringLiteral("11"), QStringLiteral("1"), product, lot, byte});
}

QStringList CodeTextGenerator::methodFields()
{
    return {
        // header and method header
        "12", "1", "0", "card 1", "2099-12-31", "CRP", "P-100", "L-7",
        // samples: name, dilution, factor, switch-off, seconds
        "1", "Serum", "1", "2.5", "0", "600",
        // scans: roi, x start, x end, noise, placeholder, sample
        "1", "roi-1", "10", "80", "3", "", "1",
        // parameters
        "1", "T", "1", "0", "1", "1", "42.25", "0.5", "0", "1", "3", "1.5", "2.5", "2",
        "1", "2", "1;0.5", "4", "CRP", "mg/l", "2", "100", "0.1", "1e-3;2", "0", "0", "-",
        // bins: count, limit 1, results
        "2", "0.5", "low", "high",
        // final rows: result, one condition per parameter
        "1", "positive", "2",
    };
}

QString CodeTextGenerator::method()
{
    return withChecksum(methodFields());
}

QStringList CodeTextGenerator::additionalDataFields()
{
    return {
        "16", "1", "0", "card 1", "2099-12-31", "CRP", "P-100", "L-7", "dropped",
        "Cutoff;1.5;mg/l;false",
        "Lot;L\\u003A9;;Lot override;false;METHOD;Serum",
        "Plugin;crp.so;;Math;false;MATHEXT;Serum",
    };
}

QString CodeTextGenerator::additionalData()
{
    return withChecksum(additionalDataFields());
}

QString CodeTextGenerator::ipm(const QString& ipmText)
{
    return withChecksum({QStringLiteral("13"), QStringLiteral("1"), ipmText});
}

QString CodeTextGenerator::compress(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return compressBytes(bytes, static_cast<quint32>(bytes.size()));
}

QString CodeTextGenerator::compressBytes(const QByteArray& bytes, quint32 declaredLength)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray stream(static_cast<int>(size), Qt::Uninitialized);
    ::compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION);
    stream.truncate(static_cast<int>(size));
    QByteArray block(4, '\0');
    // The prefix holds declaredLength rather than the real byte count, so a test can declare a
    // length the stream does not have.
    qToBigEndian(declaredLength, block.data());
    return QString::fromLatin1((block + stream).toBase64());
}

std::vector<QString> CodeTextGenerator::split(const QString& text, int pieces)
{
    // Piece k takes weight pieces - k of the text, so lengths fall strictly
    // for texts of a reasonable size.
    const int weights = pieces * (pieces + 1) / 2;
    std::vector<QString> parts;
    int start = 0;
    for (int k = 0; k < pieces; ++k) {
        // The rounding remainder goes to the last piece: 60 characters in 3 pieces gives weights
        // 6, then 60*3/6 = 30, 60*2/6 = 20 and 60-50 = 10.
        const int length = (k == pieces - 1) ? text.size() - start
                                             : text.size() * (pieces - k) / weights;
        parts.push_back(text.mid(start, length));
        start += length;
    }
    return parts;
}

} // namespace KT7Test
