#ifndef KT7IMGPROCWORKFLOW_IPMLOOKUPCOMMAND_H
#define KT7IMGPROCWORKFLOW_IPMLOOKUPCOMMAND_H

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "imageprocessingworkflow/commands/ipmstore.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// What the delete and get commands share: the request's "IpmIDs" and the
// lookup of every stored file that carries one of them. Problems with single
// files do not fail the command; they reach the studio as "ErrorMessages"
// and "Success" false.
class IpmLookupCommand : public AbstractCommand
{
    Q_OBJECT
public:
    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }

protected:
    bool run(PipelineContext& pipeline) override;

    enum class Outcome { Done, Removed };

    // logName starts every message, e.g. "GetIPMsCommand".
    IpmLookupCommand(const char* logName, QObject* parent);

    // Acts on a file that carries the requested ID. Removed takes the file
    // out of the lookup for the IDs that follow.
    virtual Outcome actOn(const IpmStore::Entry& entry, const QString& requestedId) = 0;

    void recordFailure(const QString& message);
    // "ErrorMessages" and "Success".
    QJsonObject lookupReply() const;

    QString m_logName;

private:
    QStringList m_ipmIds;
    QStringList m_errorMessages;
    bool m_success = false;
    bool m_failed = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IPMLOOKUPCOMMAND_H
