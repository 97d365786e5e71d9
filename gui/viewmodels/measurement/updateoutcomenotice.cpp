#include "gui/viewmodels/measurement/updateoutcomenotice.h"

#include <QString>

#include "common/notification.h"
#include "common/notificationhandler.h"
#include "servicecollection/exporthandling.h"

namespace {

const int kUpdateError = 2027;
const int kUpdatePerformed = 3006;

} // namespace

int UpdateOutcomeNotice::take(ExportHandling& handling, NotificationHandler& handler, Notification& report)
{
    QString version;
    // Told before the file goes: a start cut short in between tells it again.
    return handling.updateResult(version, [&](int result, const QString& why) {
        if (result == 1) {
            handler.getNotification(report, kUpdatePerformed, version);
            return;
        }
        // The event log's row keeps why, for service.
        QString information = result == 0
                                  ? QStringLiteral("The updater reported the update to %1 as failed.").arg(version)
                                  : QStringLiteral("The result of the last update could not be read.");
        if (!why.isEmpty())
            information += QStringLiteral(" (%1)").arg(why);
        report.setInformation(information);
        handler.getNotification(report, kUpdateError);
    });
}
