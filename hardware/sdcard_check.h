#ifndef HARDWARE_SDCARD_CHECK_H
#define HARDWARE_SDCARD_CHECK_H

#include <QObject>
#include <QString>

#include "common/kt7errorinfo.h"

namespace Hardware {

// Start-up check that the data partition on the SD card is present and
// mounted where the instrument keeps its data.
class SDCardCheck : public QObject
{
    Q_OBJECT
public:
    SDCardCheck(const QString& location, const QString& mountPoint, QObject* parent = nullptr);

    bool sdCardMounted();
    // The partition is listed by blkid.
    bool sdCardFound();
    // The partition is mounted on the mount point.
    bool sdCardHasBeenMounted();

    QString errorMessage() const;
    int executionError() const;
    KT7ErrorInfo errorInfo();

private:
    void fail(int number, const QString& message);

    QString m_location;
    QString m_mountPoint;
    QString m_errorMessage;
    int m_executionError;
};

} // namespace Hardware

#endif // HARDWARE_SDCARD_CHECK_H
