// How long the main thread spends reading and checking a command envelope,
// from an IPM-sized document up to the largest studio frame.
#include <chrono>
#include <cstdio>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/kt_crc.h"
#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"
#include "network/messagetype.h"

namespace {

QByteArray envelopeOfSize(int size)
{
    // One command whose text fills the document, like an IPM inside a save command.
    const QString filler(size - 64, QLatin1Char('a'));
    const QString command = QStringLiteral("{\"JI\":\"{\\\"V\\\":\\\"1.0.0\\\",\\\"D\\\":\\\"%1\\\"}\",\"Tag\":5}").arg(filler);
    const QByteArray covered = command.toUtf8() + "bench";
    QJsonObject object;
    object.insert("SJC", QJsonArray{command});
    object.insert("ID", "bench");
    object.insert("C", static_cast<double>(KtCrc().Crc32(covered.constData(), covered.size(), 0xFFFFFFFFu, true)));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

int main()
{
    for (int size : {64 * 1024, 1024 * 1024, KT7Connectivity::MaxFramePayloadSize - 1024}) {
        const QByteArray document = envelopeOfSize(size);
        const int rounds = size > 2 * 1024 * 1024 ? 5 : 50;
        int accepted = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            KT7ImgProcWorkflow::ChecksumedJsonMessages envelope;
            accepted += envelope.fromJson(QJsonDocument::fromJson(document).object()) ? 1 : 0;
        }
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("envelope %8d bytes: %.2f ms per document (%d/%d accepted)\n", document.size(),
                    elapsed.count() / rounds, accepted, rounds);
    }
    return 0;
}
