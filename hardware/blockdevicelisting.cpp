#include "hardware/blockdevicelisting.h"

#include <QDir>

namespace Hardware {

QStringList BlockDeviceListing::blkidDevices(const QByteArray& listing)
{
    QStringList devices;
    for (const QByteArray& line : listing.split('\n')) {
        const int colon = line.indexOf(':');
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
        const int typeAt = line.lastIndexOf(type);
        if (onAt <= 0 || typeAt < onAt + on.size())
            continue;
        const QString listedDevice = QString::fromLocal8Bit(line.left(onAt));
        const QString listedFolder = QString::fromLocal8Bit(line.mid(onAt + on.size(), typeAt - onAt - on.size()));
        if (listedDevice == device && QDir::cleanPath(listedFolder) == wantedFolder)
            return true;
    }
    return false;
}

QString BlockDeviceListing::diskOf(const QString& device)
{
    int end = device.size();
    while (end > 0 && device.at(end - 1).isDigit())
        --end;
    return device.left(end);
}

} // namespace Hardware
