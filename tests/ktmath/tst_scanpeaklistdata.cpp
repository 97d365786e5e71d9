/*
 * Tests ScanPeakListData, which scans a curve for peaks and keeps one peak list per scan number.
 * FillPeakList takes the curve range, a noise level, a channel, the scan number, the start index
 * and the point count. SetChannelData must come first: without it, or for a channel outside the
 * table, the call returns -2505. Each peak holds its position, two borders and a centre shifted by
 * the start index, plus the raw value at its position.
 */
#include <QtTest>

#include "ktmath/scanpeaklistdata.h"

namespace {

// Peaks as xValue, start, end, center.
using Found = QVector<QVector<int>>;

} // namespace

class TestScanPeakListData : public QObject
{
    Q_OBJECT

private slots:
    void detector_data();
    void detector();
    void minimaChannel();
    void withoutChannelTable();
    void peakLookup();
};

void TestScanPeakListData::detector_data()
{
    QTest::addColumn<QVector<double>>("curve");
    QTest::addColumn<int>("noise");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<Found>("peaks");

    using C = QVector<double>;
    // The highest point 20 sits at index 3, with borders at its neighbours 2 and 4.
    QTest::newRow("one peak") << C{0, 0, 10, 20, 10, 0, 0} << 5 << 0 << Found{{3, 2, 4, 3}};
    // A start index of 100 shifts every position: index 3 becomes 103.
    QTest::newRow("stretch offset") << C{0, 0, 10, 20, 10, 0, 0} << 5 << 100 << Found{{103, 102, 104, 103}};
    QTest::newRow("two peaks") << C{0, 20, 0, 0, 30, 0} << 5 << 0 << Found{{1, 0, 2, 1}, {4, 3, 5, 4}};
    QTest::newRow("first point is never a peak") << C{20, 10, 0, 0} << 5 << 0 << Found{};
    // Rises of exactly the noise level 5 do not count.
    QTest::newRow("within the noise") << C{0, 5, 0, 5, 0} << 5 << 0 << Found{};
    // The candidate is the first point above the noise, the centre from the borders.
    QTest::newRow("plateau") << C{0, 10, 10, 10, 0, 0} << 5 << 0 << Found{{1, 0, 4, 2}};
    // With no noise margin the borders collapse onto the peak, all at index 1.
    QTest::newRow("noise 0: borders on the peak") << C{0, 10, 0, 0} << 0 << 0 << Found{{1, 1, 1, 1}};
    QTest::newRow("noise below 0") << C{0, 10, 0, 0} << -3 << 0 << Found{{1, 1, 1, 1}};
    QTest::newRow("one point") << C{7} << 0 << 0 << Found{};
    QTest::newRow("no points") << C{} << 0 << 0 << Found{};
    QTest::newRow("falling only") << C{50, 40, 30, 20, 10} << 5 << 0 << Found{};
    // A candidate still open at the end of the stretch is no peak.
    QTest::newRow("rising only") << C{0, 10, 20, 30} << 5 << 0 << Found{};
    // Uneven flanks still give centre (11 + 13) / 2 = 12, start index 10 included.
    QTest::newRow("asymmetric flanks") << C{0, 10, 20, 14, 0} << 5 << 10 << Found{{12, 11, 13, 12}};
}

void TestScanPeakListData::detector()
{
    QFETCH(QVector<double>, curve);
    QFETCH(int, noise);
    QFETCH(int, startIndex);
    QFETCH(Found, peaks);

    // Entry 0 stays empty and three channels follow; their second value is 1, which minimaChannel
    // sets to 0.
    ChannelData channels[4] = {{}, {1, 1}, {2, 1}, {3, 1}};
    ScanPeakListData lists;
    lists.SetChannelData(channels, 3);
    QCOMPARE(lists.FillPeakList(curve.constData(), curve.constData() + curve.size(), noise, 1, 4,
                                startIndex, curve.size()),
             0);
    // With no peak no list is created for the scan, and the lookup returns the end iterator.
    if (peaks.isEmpty()) {
        QVERIFY(lists.PeakLists().isEmpty());
        QVERIFY(lists.PeakList(4) == lists.PeakListEnd());
        return;
    }
    QCOMPARE(lists.PeakLists().size(), 1);
    QCOMPARE(lists.PeakList(4)->scanNo, 4);
    Found found;
    for (const TPeak& peak : lists.PeakLists().first().peaks)
        found.append({peak.xValue, peak.start, peak.end, peak.center});
    QCOMPARE(found, peaks);
    // The raw value is found by taking the start index back off the position.
    QCOMPARE(lists.PeakLists().first().peaks.first().yValue, curve.at(peaks.first().first() - startIndex));
}

void TestScanPeakListData::minimaChannel()
{
    // Minima: a dip is the peak, its raw value is kept.
    const QVector<double> curve{200, 200, 190, 150, 190, 200, 200};
    // A second channel value of 0 makes the dip to 150 at index 3 the peak, with borders 2 and 4.
    ChannelData channels[4] = {{}, {1, 0}, {2, 0}, {3, 0}};
    ScanPeakListData lists;
    lists.SetChannelData(channels, 3);
    QCOMPARE(lists.FillPeakList(curve.constData(), curve.constData() + curve.size(), 5, 1, 1, 0,
                                curve.size()),
             0);
    QCOMPARE(lists.PeakLists().size(), 1);
    const TPeak peak = lists.PeakLists().first().peaks.first();
    QCOMPARE(int(peak.xValue), 3);
    QCOMPARE(peak.yValue, 150.0);
    QCOMPARE(int(peak.start), 2);
    QCOMPARE(int(peak.end), 4);
}

void TestScanPeakListData::withoutChannelTable()
{
    const QVector<double> curve{0, 10, 0};
    ScanPeakListData lists;
    QCOMPARE(lists.FillPeakList(curve.constData(), curve.constData() + 3, 1, 1, 1, 0, 3), -2505);
    ChannelData channels[4] = {{}, {1, 1}, {2, 1}, {3, 1}};
    lists.SetChannelData(channels, 3);
    // Channels 4 and -1 lie outside the three given and fail the same way, adding no list.
    QCOMPARE(lists.FillPeakList(curve.constData(), curve.constData() + 3, 1, 4, 1, 0, 3), -2505);
    QCOMPARE(lists.FillPeakList(curve.constData(), curve.constData() + 3, 1, -1, 1, 0, 3), -2505);
    QVERIFY(lists.PeakLists().isEmpty());
    QCOMPARE(lists.DatapointPerMM(0), 0);
}

void TestScanPeakListData::peakLookup()
{
    const QVector<double> curve{0, 20, 0, 30, 0};
    ChannelData channels[4] = {{}, {1, 1}, {2, 1}, {3, 1}};
    ScanPeakListData lists;
    lists.SetChannelData(channels, 3);
    // Two peaks on scan 2: number 0 at position 1, number 1 at position 3.
    lists.FillPeakList(curve.constData(), curve.constData() + curve.size(), 5, 1, 2, 0, curve.size());
    QVERIFY(lists.Peak(2, 1));
    QCOMPARE(int(lists.Peak(2, 1)->xValue), 3);
    // Peak numbers count from 0 within a scan; 2 and -1 are out of range and scan 1 has no list.
    QVERIFY(!lists.Peak(2, 2));
    QVERIFY(!lists.Peak(2, -1));
    QVERIFY(!lists.Peak(1, 0));
    // Clearing drops every list, so even the first peak of scan 2 is gone.
    lists.ClearPeakLists();
    QVERIFY(!lists.Peak(2, 0));
}

QTEST_GUILESS_MAIN(TestScanPeakListData)
#include "tst_scanpeaklistdata.moc"
