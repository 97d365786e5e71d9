/*
 * Checks two parsers of block-device text with table-driven rows. mountTableFolders returns the
 * second field of each mount-table line and decodes the octal escapes used for blanks, tabs and
 * backslashes. sticks takes lines of the form "<node>: KEY=\"value\"" and keeps the nodes under a
 * given prefix, one for each disk.
 */
#include <QtTest>

#include "hardware/blockdevicelisting.h"

using Hardware::BlockDeviceListing;

class TestBlockDeviceListing : public QObject
{
    Q_OBJECT
private slots:
    void mountTableFolders_data();
    void mountTableFolders();
    void sticks_data();
    void sticks();
};

void TestBlockDeviceListing::mountTableFolders_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("two lines")
        << QByteArray("/dev/root / ext4 rw,relatime 0 0\n/dev/sda1 /media/usb vfat rw,relatime 0 0\n")
        << QStringList{QStringLiteral("/"), QStringLiteral("/media/usb")};
    // \040 is octal for a blank; the folder field is unescaped before it is returned.
    QTest::newRow("blank in the folder") << QByteArray("/dev/sda1 /media/my\\040stick vfat rw 0 0\n")
                                         << QStringList{QStringLiteral("/media/my stick")};
    // \011 is a tab and \134 a backslash; both escapes in one field are decoded.
    QTest::newRow("tab and backslash") << QByteArray("/dev/sda1 /m\\011n\\134o vfat rw 0 0\n")
                                       << QStringList{QStringLiteral("/m\tn\\o")};
    // A backslash without octal digits stays as it is; with no trailing newline, the last line is
    // still parsed.
    QTest::newRow("backslash without digits stays") << QByteArray("/dev/sda1 /m\\x vfat rw 0 0")
                                                    << QStringList{QStringLiteral("/m\\x")};
    // A line with no second field adds nothing.
    QTest::newRow("line of one field") << QByteArray("garbage\n") << QStringList();
}

void TestBlockDeviceListing::mountTableFolders()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, folders);
    QCOMPARE(BlockDeviceListing::mountTableFolders(table), folders);
}

void TestBlockDeviceListing::sticks_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("sticks");

    // The card's node does not start with /dev/sd, so it is never listed.
    const QByteArray card = "/dev/mmcblk0p1: TYPE=\"vfat\"\n";
    QTest::newRow("none") << card << QStringList();
    QTest::newRow("one after the card") << card + "/dev/sda1: TYPE=\"vfat\"\n"
                                        << QStringList{QStringLiteral("/dev/sda1")};
    // One entry for each disk: sda2 is dropped because sda already gave sda1.
    QTest::newRow("two partitions of one stick") << QByteArray("/dev/sda1: TYPE=\"vfat\"\n/dev/sda2: TYPE=\"ext4\"\n")
                                                 << QStringList{QStringLiteral("/dev/sda1")};
    QTest::newRow("two sticks") << QByteArray("/dev/sda1: TYPE=\"vfat\"\n/dev/sdb1: TYPE=\"vfat\"\n")
                                << QStringList{QStringLiteral("/dev/sda1"), QStringLiteral("/dev/sdb1")};
}

void TestBlockDeviceListing::sticks()
{
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, sticks);
    QCOMPARE(BlockDeviceListing::sticks(listing, QStringLiteral("/dev/sd")), sticks);
}

QTEST_GUILESS_MAIN(TestBlockDeviceListing)
#include "tst_blockdevicelisting.moc"
