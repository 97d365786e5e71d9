#ifndef KT7TEST_REPLYJSON_H
#define KT7TEST_REPLYJSON_H

#include <vector>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <opencv2/imgcodecs.hpp>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7Test {

// The reply object inside a command's serialized reply {"JI": "...", "Tag": n};
// tag receives n (-1 when missing).
inline QJsonObject replyObject(const QByteArray& serialized, int* tag = nullptr)
{
    const QJsonObject outer = QJsonDocument::fromJson(serialized).object();
    if (tag)
        *tag = outer.value(QLatin1String("Tag")).toInt(-1);
    return QJsonDocument::fromJson(outer.value(QLatin1String("JI")).toString().toUtf8()).object();
}

inline QJsonObject replyObject(KT7ImgProcWorkflow::AbstractCommand& command, int* tag = nullptr)
{
    const KT7ImgProcWorkflow::TcpReply reply = command.getTcpReply();
    return replyObject(QByteArray(reply.data, reply.size), tag);
}

// The image of a "PngImageBase64" value as stored.
inline cv::Mat decodedPng(const QJsonValue& value)
{
    const QByteArray png = QByteArray::fromBase64(value.toString().toLatin1());
    return cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
}

} // namespace KT7Test

#endif // KT7TEST_REPLYJSON_H
