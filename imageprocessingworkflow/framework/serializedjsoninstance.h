#ifndef KT7IMGPROCWORKFLOW_SERIALIZEDJSONINSTANCE_H
#define KT7IMGPROCWORKFLOW_SERIALIZEDJSONINSTANCE_H

#include <QByteArray>
#include <QJsonObject>
#include <QtGlobal>

namespace KT7ImgProcWorkflow {

// One serialized command of an envelope: {"Tag": number, "JI": "<command JSON>"}.
class SerializedJsonInstance
{
public:
    bool fromJson(const QJsonObject& object);
    // False (and logged) for an empty command text.
    bool isValid() const;

    // Any integer the sender wrote; whether a command has it is the parser's call.
    qint64 tag() const { return m_tag; }
    const QByteArray& jsonInstance() const { return m_jsonInstance; }

private:
    QByteArray m_jsonInstance;
    qint64 m_tag = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_SERIALIZEDJSONINSTANCE_H
