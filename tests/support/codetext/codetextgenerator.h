#ifndef KT7TEST_CODETEXTGENERATOR_H
#define KT7TEST_CODETEXTGENERATOR_H

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace KT7Test {

// Writes code texts as the cards and cassettes carry them. Texts are built
// from field lists, so that a test can change one field and keep the
// checksum right (or wrong) on purpose.
class CodeTextGenerator
{
public:
    // CRC-32 of the text's UTF-8 bytes, from zlib.
    static quint32 crc32(const QString& text);
    // Fields each closed by ':'.
    static QString join(const QStringList& fields);
    // The fields followed by the CRC-32 of everything in front of it.
    static QString withChecksum(const QStringList& fields);

    // 11:1:product:lot:top byte of the CRC:
    static QString cassette(const QString& product, const QString& lot);
    static QString cassetteWithByte(const QString& product, const QString& lot, const QString& byte);

    // Fields of a method in front of its checksum: one sample, one scan,
    // one parameter with two bins, one final row (55 fields).
    static QStringList methodFields();
    // Indexes into methodFields() of the fields tests like to change.
    enum MethodField {
        ExpiryField = 4,
        NameField = 5,
        ProductField = 6,
        LotField = 7,
        SampleCountField = 8,
        SampleNameField = 9,
        DilutionFactorField = 11,
        ScanCountField = 14,
        RoiField = 15,
        ParameterCountField = 21,
        BinCountField = 48,
        RowCountField = 52
    };
    static QString method();

    // Fields of an additional-data set in front of its checksum: a 4-item
    // row, a 7-item METHOD row with an escaped ':', a 7-item MATHEXT row.
    static QStringList additionalDataFields();
    static QString additionalData();

    static QString ipm(const QString& ipmText);

    // base64 of the 4-byte big-endian length and the zlib stream.
    static QString compress(const QString& text);
    static QString compressBytes(const QByteArray& bytes, quint32 declaredLength);
    // Pieces of strictly decreasing length, longest first.
    static std::vector<QString> split(const QString& text, int pieces);
};

} // namespace KT7Test

#endif // KT7TEST_CODETEXTGENERATOR_H
