#ifndef KT7TEST_SCRIPTEDCOMMAND_H
#define KT7TEST_SCRIPTEDCOMMAND_H

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

class QThread;

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7Test {

// A command whose request says what it does, so that a test document is
// its own script. Request keys besides "V":
//   "Name": appended to the pipeline's trail when it runs (default "unnamed")
//   "Do":   "ok" (default), "fail" (with "Code" and "Message"), "throw-exception",
//           "throw-string", "throw-char", "throw-other", "sleep" ("Ms" milliseconds),
//           "probe" (records the trail as one line in probes()),
//           "hold" (runs until releaseHeld(), at most two minutes)
class ScriptedCommand : public KT7ImgProcWorkflow::AbstractCommand
{
    Q_OBJECT
public:
    explicit ScriptedCommand(KT7ImgProcWorkflow::CommandTypes replyTag, QByteArray version = "1.0.0",
                             QObject* parent = nullptr);
    ~ScriptedCommand() override;

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    KT7ImgProcWorkflow::TcpReply getTcpReply() override;

    QString name() const { return m_name; }

    // The pipeline's state of scripted commands.
    struct Trail
    {
        QStringList names;
    };
    // Names of the scripted commands run on the pipeline since it was last cleared.
    static QStringList trail(KT7ImgProcWorkflow::PipelineContext& pipeline);
    static QStringList& probes();
    static int liveCount();
    static void resetRecords();
    // A "hold" command is running; it ends at releaseHeld().
    static bool holding();
    static void releaseHeld();
    // The thread the last scripted command ran on.
    static QThread* lastThread();

    // The test-facing readers, for the reader tests.
    using AbstractCommand::commandVersionIsCompatible;
    using AbstractCommand::readBoolJsonProperty;
    using AbstractCommand::readFloatJsonProperty;
    using AbstractCommand::readIntJsonProperty;
    using AbstractCommand::readStringJsonProperty;
    using AbstractCommand::readUIntJsonProperty;

protected:
    bool run(KT7ImgProcWorkflow::PipelineContext& pipeline) override;

private:
    KT7ImgProcWorkflow::CommandTypes m_replyTag;
    QByteArray m_version;
    QString m_name;
    QString m_action;
    int m_failCode = 0;
    QString m_failMessage;
    int m_sleepMs = 0;
};

} // namespace KT7Test

#endif // KT7TEST_SCRIPTEDCOMMAND_H
