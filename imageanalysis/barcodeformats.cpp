/*
 * Maps the program's barcode format numbers onto zxing-cpp format sets. The known flag tells
 * whether a number lies from 1 to 18; callers use it to log unknown numbers and pass the returned
 * set to the decoder.
 */
#include "imageanalysis/barcodeformats.h"

namespace KT7ImageProcessing {

ZXing::BarcodeFormats BarcodeFormats::toZxing(unsigned char number, bool& known)
{
    using ZXing::BarcodeFormat;
    // The range check is kept apart from the switch: 18 counts as known yet reads nothing, while 0
    // or 19 fall to the default and read every format.
    known = number >= Aztec && number <= LastNumber;
    switch (number) {
    case Aztec: return BarcodeFormat::Aztec;
    case Codabar: return BarcodeFormat::Codabar;
    case Code39: return BarcodeFormat::Code39;
    case Code93: return BarcodeFormat::Code93;
    case Code128: return BarcodeFormat::Code128;
    case DataMatrix: return BarcodeFormat::DataMatrix;
    case Ean8: return BarcodeFormat::EAN8;
    case Ean13: return BarcodeFormat::EAN13;
    case Itf: return BarcodeFormat::ITF;
    case MaxiCode: return BarcodeFormat::MaxiCode;
    case Pdf417: return BarcodeFormat::PDF417;
    case QrCode: return BarcodeFormat::QRCode;
    case Rss14: return BarcodeFormat::DataBar;
    case RssExpanded: return BarcodeFormat::DataBarExpanded;
    case UpcA: return BarcodeFormat::UPCA;
    case UpcE: return BarcodeFormat::UPCE;
    // zxing-cpp reads the add-on together with its EAN or UPC symbol.
    case UpcEanExtension:
        return BarcodeFormat::EAN8 | BarcodeFormat::EAN13 | BarcodeFormat::UPCA | BarcodeFormat::UPCE;
    case LastNumber: return BarcodeFormat::None;
    default: return BarcodeFormat::Any;
    }
}

} // namespace KT7ImageProcessing
