#ifndef KT7TEST_USBSTICKFAKE_H
#define KT7TEST_USBSTICKFAKE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace KT7Test {

class FakeTools;
class TestSysroot;

// USB sticks for the stick screens, over the blkid, mount and umount fakes:
// blkid lists the SD card and the sticks plugged in, mount and umount keep
// the sysroot's "/proc/mounts". A mounted stick's files are those in the
// sysroot's mount folder.
class UsbStickFake
{
public:
    static const QString Device;

    UsbStickFake(FakeTools& tools, TestSysroot& root);

    // One stick with one partition, its first partition being device.
    void insert(const QString& device = Device);
    // A second stick beside the first.
    void insertSecond();
    // One stick with two partitions.
    void insertWithTwoPartitions();
    // Every stick is gone.
    void pull();
    void failMount(bool fail = true);

    // Whether "/media/usb" is in the mount table now.
    bool mounted() const;
    // The files in the mount folder.
    QStringList files() const;
    QByteArray read(const QString& fileName) const;
    QString folder() const;

private:
    void list();

    FakeTools& m_tools;
    TestSysroot& m_root;
    QByteArray m_sticks;
};

} // namespace KT7Test

#endif // KT7TEST_USBSTICKFAKE_H
