#ifndef KT7IMGPROCWORKFLOW_CHECKSUMEDJSONMESSAGES_H
#define KT7IMGPROCWORKFLOW_CHECKSUMEDJSONMESSAGES_H

#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QtGlobal>

namespace KT7ImgProcWorkflow {

// The envelope of every command document: {"SJC": [commands], "ID": id,
// "C": CRC-32}. The checksum covers the decoded command texts and the id,
// so the envelope's own formatting does not matter, while every byte of a
// command text does.
class ChecksumedJsonMessages
{
public:
    // True when the envelope is complete and its checksum matches.
    bool fromJson(const QJsonObject& object);

    std::vector<QByteArray>& serializedJsonMessages() { return m_serializedJsonMessages; }
    QByteArray id() const { return m_id; }
    quint32 checksum() const { return m_checksum; }

private:
    std::vector<QByteArray> m_serializedJsonMessages;
    QByteArray m_id;
    quint32 m_checksum = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CHECKSUMEDJSONMESSAGES_H
