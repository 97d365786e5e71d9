#ifndef HARDWARE_BLOCKDEVICELISTING_H
#define HARDWARE_BLOCKDEVICELISTING_H

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Hardware {

// Reading of the listings of blkid and mount, line by line, so that a
// device or folder is only ever matched as a whole name.
class BlockDeviceListing
{
public:
    // The devices of a blkid listing ("/dev/sda1: UUID=..."), in listing order.
    static QStringList blkidDevices(const QByteArray& listing);
    // Whether a mount listing ("/dev/sda1 on /media/usb type vfat (...)")
    // has the device mounted exactly on the folder.
    static bool isMounted(const QByteArray& listing, const QString& device, const QString& mountPoint);
    // The whole disk of a partition: "/dev/sda12" -> "/dev/sda".
    static QString diskOf(const QString& device);
    // One device per disk whose name starts with prefix, the first one a
    // blkid listing gives for it: partitions of one stick are one stick.
    static QStringList sticks(const QByteArray& blkidListing, const QString& prefix);
    // The mount points of a mount table ("/proc/mounts": fields separated by
    // blanks, blanks inside a field written as "\040"), decoded, in table order.
    static QStringList mountTableFolders(const QByteArray& table);
};

} // namespace Hardware

#endif // HARDWARE_BLOCKDEVICELISTING_H
