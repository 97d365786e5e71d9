#ifndef KT7TEST_ENVELOPE_H
#define KT7TEST_ENVELOPE_H

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace KT7Test {

// What the studio software sends: each command as {"Tag":..,"JI":".."} text,
// and the envelope {"SJC":[..],"ID":..,"C":CRC-32} around them.
QString serializedCommand(qint64 tag, const QJsonObject& request);
quint32 envelopeChecksum(const QStringList& serializedCommands, const QString& id);
QJsonObject envelopeObject(const QStringList& serializedCommands, const QString& id);
QByteArray envelope(const QStringList& serializedCommands, const QString& id = QStringLiteral("doc"));

} // namespace KT7Test

#endif // KT7TEST_ENVELOPE_H
