/*
 * Parses text captured from blkid, mount and the kernel's mount table into device and folder
 * names. It works line by line on raw bytes and converts with the local 8-bit encoding. sticks
 * builds on blkidDevices and diskOf to keep one partition per disk. isMounted compares cleaned
 * paths, so a trailing slash does not break a match. None of the functions keep state.
 */
#include "hardware/blockdevicelisting.h"

#include <QDir>

namespace Hardware {

QStringList BlockDeviceListing::blkidDevices(const QByteArray& listing)
{
    QStringList devices;
    for (const QByteArray& line : listing.split('\n')) {
        const int colon = line.indexOf(':');
        // A colon at position 0, or no colon at all, skips the line, so blank lines and the empty
        // piece after a final line feed add nothing.
        if (colon <= 0)
            continue;
        devices << QString::fromLocal8Bit(line.left(colon)).trimmed();
    }
    return devices;
}

bool BlockDeviceListing::isMounted(const QByteArray& listing, const QString& device, const QString& mountPoint)
{
    if (device.isEmpty() || mountPoint.isEmpty())
        return false;
    const QString wantedFolder = QDir::cleanPath(mountPoint);
    static const QByteArray on(" on ");
    static const QByteArray type(" type ");
    for (const QByteArray& line : listing.split('\n')) {
        const int onAt = line.indexOf(on);
        // The first " on " ends the device and the last " type " ends the folder, so a folder name
        // containing " type " is still cut in the right place. Lines lacking either marker are
        // skipped.
        const int typeAt = line.lastIndexOf(type);
        if (onAt <= 0 || typeAt < onAt + on.size())
            continue;
        const QString listedDevice = QString::fromLocal8Bit(line.left(onAt));
        const QString listedFolder = QString::fromLocal8Bit(line.mid(onAt + on.size(), typeAt - onAt - on.size()));
        // Example: "/dev/sda1 on /media/usb/ type vfat (rw)" matches device /dev/sda1 with mount
        // point /media/usb, since both folders clean to the same path.
        if (listedDevice == device && QDir::cleanPath(listedFolder) == wantedFolder)
            return true;
    }
    return false;
}

QStringList BlockDeviceListing::sticks(const QByteArray& blkidListing, const QString& prefix)
{
    QStringList result;
    QStringList disks;
    for (const QString& device : blkidDevices(blkidListing)) {
        const QString disk = diskOf(device);
        // Only devices that pass the prefix test claim a disk, so a non-matching partition never
        // hides a later matching one on the same disk.
        if (!device.startsWith(prefix) || disks.contains(disk))
            continue;
        disks << disk;
        result << device;
    }
    return result;
}

namespace {

// The kernel writes blank, tab, line feed and backslash in a mount table
// field as a backslash and three octal digits.
QByteArray decodeMountField(const QByteArray& field)
{
    QByteArray decoded;
    decoded.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // i + 3 < size makes sure three characters follow the backslash. Example: "\040" becomes a
        // blank, while a backslash without three octal digits after it is copied as it is.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = true;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                // Three octal digits can reach 0777; the cast to char keeps its low eight bits.
                decoded.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        decoded.append(field.at(i));
    }
    return decoded;
}

} // namespace

QStringList BlockDeviceListing::mountTableFolders(const QByteArray& table)
{
    QStringList folders;
    for (const QByteArray& line : table.split('\n')) {
        // simplified() folds runs of whitespace into single blanks, so the fields split cleanly;
        // the second field is the mount point.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && !fields.at(1).isEmpty())
            folders << QString::fromLocal8Bit(decodeMountField(fields.at(1)));
    }
    return folders;
}

QString BlockDeviceListing::diskOf(const QString& device)
{
    int end = device.size();
    // Example: /dev/sda12 drops the 2 and then the 1, giving /dev/sda. A name made only of digits
    // gives an empty string.
    while (end > 0 && device.at(end - 1).isDigit())
        --end;
    return device.left(end);
}

} // namespace Hardware
