/*
 * Tests KtCrc, a table-driven CRC-32 that takes a start value and an optional final inversion. It
 * is checked against the published check value, against zlib's crc32 on random data, and with
 * empty and negative lengths. Chaining must work: the uninverted CRC of a first part, fed as the
 * seed for the rest, must equal the CRC of the whole.
 */
#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

#include "common/kt_crc.h"

class TestKtCrc : public QObject
{
    Q_OBJECT
private slots:
    void table();
    void knownValues_data();
    void knownValues();
    void piecewiseEqualsWhole();
    void equalsZlibOnRandomData();
};

void TestKtCrc::table()
{
    // Spot checks of the first, second and last table entries.
    QCOMPARE(KtCrc::Crc32_tab[0], 0u);
    QCOMPARE(KtCrc::Crc32_tab[1], 0x77073096u);
    QCOMPARE(KtCrc::Crc32_tab[255], 0x2D02EF8Du);
}

void TestKtCrc::knownValues_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("seed");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<uint>("expected");

    // "123456789" with seed 0xFFFFFFFF and inversion gives the standard CRC-32 check value
    // 0xCBF43926.
    QTest::newRow("check value") << QByteArray("123456789") << 0xFFFFFFFFu << true << 0xCBF43926u;
    QTest::newRow("empty, inverted") << QByteArray() << 0xFFFFFFFFu << true << 0u;
    // With no bytes and no inversion the seed comes back unchanged.
    QTest::newRow("empty, not inverted") << QByteArray() << 0xFFFFFFFFu << false << 0xFFFFFFFFu;
    // Bytes above 0x7F index the table as unsigned values.
    QTest::newRow("high bytes") << QByteArray("\xff\x80", 2) << 0xFFFFFFFFu << true
                                << static_cast<uint>(crc32(0, reinterpret_cast<const Bytef*>("\xff\x80"), 2));
}

void TestKtCrc::knownValues()
{
    QFETCH(QByteArray, data);
    QFETCH(uint, seed);
    QFETCH(bool, invert);
    QFETCH(uint, expected);
    QCOMPARE(KtCrc().Crc32(data.constData(), data.size(), seed, invert), expected);
}

void TestKtCrc::piecewiseEqualsWhole()
{
    const QByteArray data("The quick brown fox jumps over the lazy dog");
    const KtCrc crc;
    // Without inversion the result is the raw running value, ready to seed the next part.
    const unsigned int first = crc.Crc32(data.constData(), 10, 0xFFFFFFFFu, false);
    const unsigned int both = crc.Crc32(data.constData() + 10, data.size() - 10, first, true);
    QCOMPARE(both, crc.Crc32(data.constData(), data.size(), 0xFFFFFFFFu, true));
    // A negative length processes nothing and returns the seed as is.
    QCOMPARE(crc.Crc32(data.constData(), -4, 0x1234u, false), 0x1234u);
}

void TestKtCrc::equalsZlibOnRandomData()
{
    // A fixed seed makes the random data the same on every run; 65537 is one byte past 64 KiB.
    QRandomGenerator random(20261212);
    const KtCrc crc;
    for (int size : {1, 7, 64, 1000, 65537}) {
        QByteArray data(size, Qt::Uninitialized);
        for (char& c : data)
            c = static_cast<char>(random.bounded(256));
        const auto expected = static_cast<unsigned int>(
            crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(size)));
        QCOMPARE(crc.Crc32(data.constData(), size, 0xFFFFFFFFu, true), expected);
    }
}

QTEST_GUILESS_MAIN(TestKtCrc)
#include "tst_kt_crc.moc"
