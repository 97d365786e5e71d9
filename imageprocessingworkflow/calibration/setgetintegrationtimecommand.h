#ifndef KT7IMGPROCWORKFLOW_SETGETINTEGRATIONTIMECOMMAND_H
#define KT7IMGPROCWORKFLOW_SETGETINTEGRATIONTIMECOMMAND_H

#include <QByteArray>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 20 (the enumerator holds the protocol's class name): sets the
// sensor's global integration time, in milliseconds, for the captures that
// follow. Only "CommandType" 18 (set) exists; the
// per-colour integration times of the camera settings stay as they are.
class SetGetIntegrationTimeCommand : public AbstractCommand
{
    Q_OBJECT
public:
    static constexpr int SetCommand = 18;

    explicit SetGetIntegrationTimeCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override;
    TcpReply getTcpReply() override;

    quint32 integrationTimeMs() const { return m_integrationTime; }
    int commandType() const { return m_commandType; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    QByteArray m_reply;
    quint32 m_integrationTime = 0;
    int m_commandType = 19;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_SETGETINTEGRATIONTIMECOMMAND_H
