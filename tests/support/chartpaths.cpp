/*
 * Holds the navigation chart as a table from each atomic screen state to the state before it and
 * the event leading there. stepsTo() rebuilds the path by recursing up to init, then appending one
 * step per level on the way back. pathTo() keeps only the events. For example, stepsTo("status")
 * goes through system and home to init, then returns next to home, openSystem to system and
 * openStatus to status.
 */
#include "tests/support/chartpaths.h"

#include <QMap>
#include <QPair>

namespace KT7Test {

QList<ChartStep> stepsTo(const QString& state)
{
    // Built once on the first call. Each state's chain of states before it must end at init, or
    // the recursion does not end.
    static const QMap<QString, QPair<QString, QString>> steps{
        // state: (state before, event)
        {"home", {"init", "next"}},
        {"login", {"init", "openLogin"}},
        {"reviewResult", {"home", "reviewResult"}},
        {"reviewResultDetail", {"reviewResult", "next"}},
        {"connectstatus", {"reviewResult", "openConnectStatus"}},
        {"system", {"home", "openSystem"}},
        {"status", {"system", "openStatus"}},
        {"settings", {"system", "openSettings"}},
        {"updatetest", {"system", "openUpdateTests"}},
        {"readbarcode", {"updatetest", "next"}},
        {"infomenu", {"status", "openInfoMenu"}},
        {"eventlog", {"status", "openEventLog"}},
        {"messageview", {"status", "openMessageView"}},
        {"tempmenu", {"status", "openTempMenu"}},
        {"preferences", {"settings", "openPreferences"}},
        {"language", {"preferences", "openLanguage"}},
        {"brightness", {"preferences", "openBrightness"}},
        {"adminarea", {"settings", "openAdminArea"}},
        {"ordermode", {"adminarea", "openOrderMode"}},
        {"updatesoftware", {"adminarea", "openUpdateSoftware"}},
        {"manageData", {"adminarea", "openManageData"}},
        {"datetime", {"adminarea", "openDateTime"}},
        {"reviewUser", {"adminarea", "openUac"}},
        {"editUser", {"reviewUser", "next"}},
        {"communicationSettings", {"adminarea", "openCommunicationSettings"}},
        {"shutDown", {"adminarea", "openShutDown"}},
        {"deleteMethods", {"manageData", "openDeleteMethod"}},
        {"deleteResults", {"manageData", "openDeleteResult"}},
        {"deleteEventlog", {"manageData", "openDeleteEventlog"}},
        {"unsentResults", {"manageData", "openUnsentResults"}},
        {"network", {"communicationSettings", "openNetwork"}},
        {"connect", {"communicationSettings", "openConnect"}},
        {"security", {"communicationSettings", "openSecurity"}},
        {"selectTest", {"home", "startFastTrack"}},
        {"loadNewTest", {"selectTest", "loadTest"}},
        {"patientId", {"selectTest", "next"}},
        {"cassetteInsert", {"patientId", "next"}},
        {"test", {"cassetteInsert", "next"}},
        {"result", {"test", "next"}},
    };
    // init is the root of every path; the empty list ends the recursion.
    if (state == QLatin1String("init"))
        return {};
    // Any other state must be in the table.
    Q_ASSERT(steps.contains(state));
    const auto step = steps.value(state);
    // The path to the state before comes first, so the steps run from init outward.
    return stepsTo(step.first) << ChartStep{step.second, state};
}

QStringList pathTo(const QString& state)
{
    QStringList events;
    // The events keep the order of the steps, ready to be submitted one after another.
    for (const ChartStep& step : stepsTo(state))
        events << step.event;
    return events;
}

} // namespace KT7Test
