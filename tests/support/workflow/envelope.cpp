/*
 * Produces the text the studio sends: each request is compacted to JSON and stored as a string
 * under JI beside its Tag, and the envelope lists these strings under SJC with an ID and a CRC-32
 * under C.
 */
#include "tests/support/workflow/envelope.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "common/kt_crc.h"

namespace KT7Test {

QString serializedCommand(qint64 tag, const QJsonObject& request)
{
    QJsonObject item;
    item.insert(QLatin1String("Tag"), tag);
    // The request becomes a string inside the item, so its quotes are escaped in the item's own
    // JSON.
    item.insert(QLatin1String("JI"), QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    return QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
}

quint32 envelopeChecksum(const QStringList& serializedCommands, const QString& id)
{
    // The checksum covers the commands joined with no separator and then the id, as UTF-8;
    // commands "a" and "b" with id "doc" hash the bytes of "abdoc".
    const QByteArray covered = (serializedCommands.join(QString()) + id).toUtf8();
    return KtCrc().Crc32(covered.constData(), covered.size(), 0xFFFFFFFFu, true);
}

QJsonObject envelopeObject(const QStringList& serializedCommands, const QString& id)
{
    QJsonObject object;
    object.insert(QLatin1String("SJC"), QJsonArray::fromStringList(serializedCommands));
    object.insert(QLatin1String("ID"), id);
    // Stored as a double because a QJsonValue holds no unsigned 32-bit integer; every 32-bit value
    // is exact in a double.
    object.insert(QLatin1String("C"), static_cast<double>(envelopeChecksum(serializedCommands, id)));
    return object;
}

QByteArray envelope(const QStringList& serializedCommands, const QString& id)
{
    return QJsonDocument(envelopeObject(serializedCommands, id)).toJson(QJsonDocument::Compact);
}

} // namespace KT7Test
