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
    const int result = handling.updateResult(version);
    if (result == 1) {
        handler.getNotification(report, kUpdatePerformed, version);
        return result;
    }
    // The event log's row keeps why, for service.
    report.setInformation(result == 0 ? QStringLiteral("The updater reported the update to %1 as failed.").arg(version)
                                      : QStringLiteral("The result of the last update could not be read."));
    handler.getNotification(report, kUpdateError);
    return result;
}
