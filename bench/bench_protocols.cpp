// Time per parse of a four-code compressed method card and of a cassette code.
#include <chrono>
#include <cstdio>
#include <vector>

#include <QByteArray>
#include <QStringList>
#include <QtEndian>

#include "common/kt_crc.h"
#include "datahandling/model/method.h"
#include "datahandling/protocol/protocolhandling.h"

namespace {

// Appends the CRC of the body's UTF-8 bytes in lowercase hex without leading zeros, then a colon;
// for example, 0x0a1b2c3d appends "a1b2c3d:".
QString closeWithCrc(const QString& body)
{
    const QByteArray bytes = body.toUtf8();
    const unsigned int crc = KtCrc().Crc32(bytes.constData(), bytes.size(), 0xFFFFFFFFu, true);
    return body + QString::number(crc, 16) + QLatin1Char(':');
}

// A method of three samples, six scans and six parameters, its IPM text
// and its additional data: about the size of a real card.
QString cardText()
{
    // The method text: three samples, six scans and six parameters, each field ending in a colon.
    QString method = QStringLiteral("12:1:0:card:2099-12-31:CRP:P-100:L-7:3:");
    for (int s = 1; s <= 3; ++s)
        method += QStringLiteral("Sample %1:1:2.5:0:600:").arg(s);
    method += QStringLiteral("6:");
    for (int s = 1; s <= 6; ++s)
        method += QStringLiteral("roi-%1:10:80:3::%2:").arg(s).arg((s + 1) / 2);
    method += QStringLiteral("6:");
    for (int p = 1; p <= 6; ++p) {
        method += QStringLiteral("T%1:1:0:1:%1:42.25:0.5:0:1:3:1.5:2.5:2:1:2:1;0.5:4:CRP:mg/l:2:100:0.1:"
                                 "1e-3;2:0:0:-:3:0.5:10:low:mid:high:")
                      .arg(p);
    }
    method += QStringLiteral("2:positive:1:1:1:1:1:1:negative:0:0:0:0:0:0:");
    // The IPM and the additional data are closed with their own CRCs, just as the method is below.
    const QString ipm = closeWithCrc(QStringLiteral("13:1:") + QStringLiteral("{\"cmd\":\"capture\",\"roi\":[1,2,3]}").repeated(20) + ":");
    const QString extra = closeWithCrc(QStringLiteral("16:1:0:card:2099-12-31:CRP:P-100:L-7:x:"
                                                      "Cutoff;1.5;mg/l;false:Lot;L9;;t;false;METHOD;Serum:"));
    // The three closed texts are joined by newlines into the card text.
    return closeWithCrc(method) + "\n" + ipm + "\n" + extra;
}

// base64 of the big-endian length and the zlib stream, cut into four codes
// of falling length.
std::vector<QString> fourCodes(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const QByteArray packed = qCompress(bytes, 9);
    const QString encoded = QString::fromLatin1(packed.toBase64());
    std::vector<QString> codes;
    int start = 0;
    for (int share : {4, 3, 2}) {
        // The first three codes take 40, 30 and 20 percent, rounded down, and the fourth takes the
        // rest; for 1000 characters that gives 400, 300, 200 and 100.
        const int length = encoded.size() * share / 10;
        codes.push_back(encoded.mid(start, length));
        start += length;
    }
    codes.push_back(encoded.mid(start));
    return codes;
}

// Runs parse the given number of times and returns the mean in microseconds. It stops at the first
// failing parse and returns -1.
template<typename Parse>
double microsecondsPerParse(int rounds, Parse parse)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!parse()) {
            std::printf("parse failed\n");
            return -1.0;
        }
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / rounds;
}

} // namespace

int main()
{
    // Error records log at critical level; the figures are what counts here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ProtocolHandling handling;
    handling.init(QStringLiteral("bench"));

    const QString card = cardText();
    const std::vector<QString> codes = fourCodes(card);
    // The card is parsed 2000 times and the short cassette code 20000 times, so each timing runs
    // long enough to measure.
    const double cardTime = microsecondsPerParse(2000, [&] { return handling.analyseCombined(codes); });

    // The check field is the top eight bits of the CRC over the 17-character prefix
    // "11:1:CRP-1:L0815:", written in hex with no padding.
    const QString cassette = QStringLiteral("11:1:CRP-1:L0815:%1:")
                                 .arg(KtCrc().Crc32("11:1:CRP-1:L0815:", 17, 0xFFFFFFFFu, true) >> 24, 0, 16);
    const double cassetteTime = microsecondsPerParse(20000, [&] { return handling.analyse(cassette, true); });

    std::printf("method card: %d characters in 4 codes of %d/%d/%d/%d: %.1f us per parse\n", card.size(),
                codes[0].size(), codes[1].size(), codes[2].size(), codes[3].size(), cardTime);
    std::printf("cassette code: %.2f us per parse\n", cassetteTime);
    return 0;
}
