#ifndef KT7TEST_SCRIPTEDWORKFLOW_H
#define KT7TEST_SCRIPTEDWORKFLOW_H

#include <QMap>
#include <QString>

#include "tests/support/scpibench/standinworkflow.h"

namespace KT7Test {

// The measurement workflow as the screens drive it: the operations the
// screens start answer with the result the test chose (true unless told
// otherwise) and are counted; nothing runs, so the test emits the outcome
// signals (calibrationFinished, processFinished, ...) itself.
class ScriptedWorkflow : public StandInWorkflow
{
public:
    ScriptedWorkflow() = default;

    // call: "startCalibration", "startRun" or "readMethodFromBarcodeCard".
    void setResult(const QString& call, bool result) { m_results.insert(call, result); }
    // How often the operation was called ("readMethodFromBarcodeCardCanceled" too).
    int calls(const QString& call) const { return m_calls.value(call); }
    // Every result back to true, every count to 0.
    void reset()
    {
        m_results.clear();
        m_calls.clear();
    }

    bool startCalibration() override { return answer(QStringLiteral("startCalibration")); }
    bool startRun() override { return answer(QStringLiteral("startRun")); }
    bool readMethodFromBarcodeCard(const QString&) override
    {
        return answer(QStringLiteral("readMethodFromBarcodeCard"));
    }
    void readMethodFromBarcodeCardCanceled() override { count(QStringLiteral("readMethodFromBarcodeCardCanceled")); }

private:
    bool answer(const QString& call)
    {
        count(call);
        return m_results.value(call, true);
    }
    void count(const QString& call) { m_calls[call] += 1; }

    QMap<QString, bool> m_results;
    QMap<QString, int> m_calls;
};

} // namespace KT7Test

#endif // KT7TEST_SCRIPTEDWORKFLOW_H
