#ifndef KT7IMAGEPROCESSING_BARCODEFORMATS_H
#define KT7IMAGEPROCESSING_BARCODEFORMATS_H

#include <ZXing/BarcodeFormat.h>

namespace KT7ImageProcessing {

// The program's barcode format numbers, as settings and replies carry them
// (1 Aztec, 6 DataMatrix, ...), and the zxing-cpp formats they stand for.
class BarcodeFormats
{
public:
    enum Number : unsigned char {
        Aztec = 1,
        Codabar = 2,
        Code39 = 3,
        Code93 = 4,
        Code128 = 5,
        DataMatrix = 6,
        Ean8 = 7,
        Ean13 = 8,
        Itf = 9,
        MaxiCode = 10,
        Pdf417 = 11,
        QrCode = 12,
        Rss14 = 13,
        RssExpanded = 14,
        UpcA = 15,
        UpcE = 16,
        UpcEanExtension = 17,
        LastNumber = 18
    };

    // The zxing formats of a number from 1 to 18; 18 names no format of
    // its own and reads nothing. Any other number is unknown: known is
    // false and every format is read.
    static ZXing::BarcodeFormats toZxing(unsigned char number, bool& known);
};

} // namespace KT7ImageProcessing

#endif // KT7IMAGEPROCESSING_BARCODEFORMATS_H
