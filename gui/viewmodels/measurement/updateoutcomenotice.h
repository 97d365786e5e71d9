#ifndef UPDATEOUTCOMENOTICE_H
#define UPDATEOUTCOMENOTICE_H

class ExportHandling;
class Notification;
class NotificationHandler;

// The outcome an updater left in the result file, told as the instrument's
// start tells it: performed, or failed with the version in the event log.
class UpdateOutcomeNotice
{
public:
    // Reads the result file, fills report, and only then lets the file go;
    // the file's code (1 performed, 0 failed), -1 when it could not be read.
    static int take(ExportHandling& handling, NotificationHandler& handler, Notification& report);
};

#endif // UPDATEOUTCOMENOTICE_H
