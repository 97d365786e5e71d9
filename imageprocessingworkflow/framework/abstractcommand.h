#ifndef KT7IMGPROCWORKFLOW_ABSTRACTCOMMAND_H
#define KT7IMGPROCWORKFLOW_ABSTRACTCOMMAND_H

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include "camera/imageprocessingworkflowerrors.h"
#include "common/kt7errorinfo.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "network/messagetype.h"

namespace KT7ImgProcWorkflow {

class PipelineContext;
class WorkflowControl;

// A reply ready for the link: the bytes belong to the command.
struct TcpReply
{
    KT7Connectivity::MessageType type;
    const char* data;
    int32_t size;
};

// The base of every JSON command. A command reads its request in fromJson
// (touching nothing shared), runs in run on the pipeline it is given and
// publishes there what later commands read; its reply it keeps itself.
class AbstractCommand : public QObject
{
    Q_OBJECT
public:
    explicit AbstractCommand(QObject* parent = nullptr);
    ~AbstractCommand() override;

    // Runs the command on the pipeline while holding Kt7Util::CameraLock,
    // unless it needs no camera.
    // Inside a studio message its captures end at the message's cancel (the
    // thread's current WorkflowControl); a measurement stops between steps.
    // False means failure, with the error code and message set.
    bool execute(PipelineContext& pipeline);
    // Reads the request (the "JI" object); starts with commandVersionIsCompatible.
    virtual bool fromJson(const QJsonObject& request) = 0;
    // The work (RequestLimits, pixel passes) the request asks of run, read
    // from the request alone, before fromJson and touching nothing; what it
    // cannot read counts as the default, and fromJson refuses it later.
    virtual qint64 estimatedWork(const QJsonObject& request) const;
    // A service calibration: its work counts against the calibration budget
    // (RequestLimits::MaxCalibrationWorkPerMessage).
    virtual bool isCalibration() const { return false; }
    // False for a command that only reads stored methods: it touches no
    // camera, lighting, optical setting or pipeline, and runs without the
    // camera lock, also beside a measurement run.
    virtual bool needsCamera() const { return true; }
    // The "V" of the command's replies.
    virtual int protocolCommandVersion() = 0;
    virtual QByteArray getJsonErrorMessage();
    virtual TcpReply getTcpReply() = 0;

    // The cancel flag the command polls; not owned, may be none.
    void setWorkflowControl(WorkflowControl* workflowControl);
    WorkflowControl* workflowControl() const { return m_workflowControl; }

    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }
    KT7ErrorInfo getErrorInfo() const;

    // The compact reply document {"JI": "<reply as compact JSON>", "Tag": tag}.
    static QByteArray serialize(CommandTypes replyTag, const QJsonObject& reply);

protected:
    // The command's work; called with the camera lock held.
    virtual bool run(PipelineContext& pipeline) = 0;

    void setError(int errorCode, const QString& errorMessage);
    // True with error 60 set when the command's cancel flag, or the one it
    // runs under, was cancelled; loops over frames ask it at each frame.
    bool cancelled();
    // Waits for the time unless cancelled (then false, as cancelled()).
    bool pause(int milliseconds);
    // For a subclass's own initial message; the code stays as it is.
    void setErrorMessage(const QString& errorMessage);
    // For an error that comes from another component than the commands.
    void setModuleId(const QString& moduleId);

    // Adds "V" to the reply, keeps its document in the command and hands it
    // out as a type-0 reply.
    TcpReply keepReply(CommandTypes replyTag, QJsonObject reply);

    // False with error 2 set when images of rawBytes pixel bytes would make
    // the reply longer than a frame (RequestLimits::imagesFitReply).
    bool imagesFitReply(qint64 rawBytes);

    // "V" of the request must equal version byte for byte; otherwise error 52.
    bool commandVersionIsCompatible(const QJsonObject& request, const QByteArray& version);

    // The typed readers of request keys. A missing key or a value that does
    // not fit the type is logged and gives false; they never touch the
    // command's error, which the calling fromJson sets.
    bool readBoolJsonProperty(const QJsonObject& request, const QString& key, bool& out) const;
    bool readStringJsonProperty(const QJsonObject& request, const QString& key, QString& out) const;
    bool readFloatJsonProperty(const QJsonObject& request, const QString& key, float& out) const;
    bool readUIntJsonProperty(const QJsonObject& request, const QString& key, quint32& out) const;
    bool readIntJsonProperty(const QJsonObject& request, const QString& key, qint32& out) const;
    // For estimatedWork: the key's value as a 32-bit integer, or fallback,
    // without a word in the log.
    static qint64 requestInteger(const QJsonObject& request, const char* key, qint64 fallback);

private:
    // The command's own cancel flag, or the thread's current one; may be none.
    WorkflowControl* cancelFlag() const;
    bool findProperty(const QJsonObject& request, const QString& key) const;
    // Present key whose value convert refuses: logged, false.
    bool readConvertedProperty(const QJsonObject& request, const QString& key,
                               const std::function<bool(const QJsonValue&)>& convert) const;

    int m_errorCode = CommandNotExecuted;
    QString m_errorMessage;
    WorkflowControl* m_workflowControl = nullptr;
    QString m_moduleID;
    QByteArray m_reply;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_ABSTRACTCOMMAND_H
