/*
 * Checks the simulated instrument model in two ways: through a bench that drives the product's
 * camera and lighting classes, and directly through InstrumentModel::frame. referenceFrame
 * recomputes each frame pixel by pixel from the scene's reflectance, the vignetting, the per-group
 * LED light, the per-channel gain, sensitivity and exposure, the black level and a seeded noise
 * table, and the formula cases require equal bytes. Other cases check one property each: dark
 * level, linear exposure, clipping, per-channel gain, a dead LED group, seeds, drawing from two
 * threads, the gray-value target capture and the LED registers. The noiseTable cache lasts the
 * whole run and is shared by every case that draws noise.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <QtTest>

#include <opencv2/core.hpp>

#include "camera/hardwarecamerainterface.h"
#include "common/settings_lighting.h"
#include "hardware/lighting.h"
#include "simulation/instrumentmodel.h"
#include "simulation/scenerenderer.h"
#include "simulation/simulatedleddriver.h"
#include "tests/support/concurrentrounds.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/simcamera/lightingservicecollection.h"

using KT7Test::InstrumentBench;
using Simulation::InstrumentModel;
using Simulation::InstrumentOptics;
using Simulation::SensorState;

namespace {

// Under the calibration's default ROIs: the 75 % patch (gray-value target) and the 90 % one.
const cv::Rect patch75(946, 1712, 110, 110);
// The 90 % patch lies 290 pixels to the right of the 75 % one, in the same row band.
const cv::Rect patch90(1236, 1712, 110, 110);
// Floor near each side, in the middle of the other axis.
const cv::Rect leftSide(100, 850, 300, 200);
// Each side rectangle lies near the edge lit by one LED group: left for group 1, top for 2, right
// for 3 and bottom for 4, as the dead-group rows pair them.
const cv::Rect topSide(1100, 100, 300, 200);
const cv::Rect rightSide(2200, 850, 300, 200);
const cv::Rect bottomSide(1100, 1500, 300, 150);

// Mean of the first channel over the rectangle; the frames here have a single channel.
double mean(const cv::Mat& image, const cv::Rect& rect)
{
    return cv::mean(image(rect))[0];
}

// Mean of the pixels of one Bayer channel (GRBG) in the rectangle.
double channelMean(const cv::Mat& image, const cv::Rect& rect, int channel)
{
    // GRBG parity: red sits on even rows and odd columns, green 1 on even rows and even columns,
    // green 2 on odd rows and odd columns, and blue on odd rows and even columns. Parity is taken
    // from frame coordinates, so the rectangle's origin does not shift the pattern.
    static const int rowOf[4] = {0, 0, 1, 1}; // red, green 1, green 2, blue
    static const int columnOf[4] = {1, 0, 1, 0};
    double sum = 0.0;
    int count = 0;
    for (int y = rect.y; y < rect.br().y; ++y) {
        if (y % 2 != rowOf[channel])
            continue;
        for (int x = rect.x; x < rect.br().x; ++x) {
            if (x % 2 == columnOf[channel]) {
                sum += image.at<uchar>(y, x);
                ++count;
            }
        }
    }
    return sum / count;
}


// The normal numbers of a seed in steps of 1/noiseSteps, the nearest step
// (ties to even) within a signed byte. Kept per seed and length: several
// cases compare frames of one seed.
const cv::Mat& noiseTable(unsigned seed, int length)
{
    // Entries are added and never removed. std::map keeps references stable, so a returned table
    // stays valid after other seeds are added.
    static std::map<std::pair<unsigned, int>, cv::Mat> tables;
    cv::Mat& table = tables[{seed, length}];
    if (table.empty()) {
        // Fills one row of normal numbers from a cv::RNG seeded with the seed, so a seed always
        // gives the same table. Each number is then rounded to a multiple of 1 / noiseSteps and
        // clamped to at most 127 steps on either side of zero.
        table.create(1, length, CV_32F);
        cv::RNG rng(seed);
        rng.fill(table, cv::RNG::NORMAL, 0.0, 1.0);
        for (float& number : cv::Mat_<float>(table))
            number = static_cast<float>(
                std::clamp(std::nearbyint(number * InstrumentModel::noiseSteps), -127.0, 127.0)
                / InstrumentModel::noiseSteps);
    }
    return table;
}

// The instrument model's frame computed plainly, pixel by pixel, in the
// float arithmetic of the model's formula.
cv::Mat referenceFrame(const Simulation::CassetteScene& scene, const InstrumentOptics& optics,
                       const SensorState& state, unsigned sequence)
{
    cv::Mat reflectance = Simulation::SceneRenderer::reflectance(scene);
    const cv::Size size = reflectance.size();
    // Scales each reflectance by 1 - v·r²/R², where r is the distance from the frame centre and R
    // that of a corner. In the 201 by 77 frame, cx = 100, cy = 38 and R² = 11444, so with v = 0.3
    // the corner pixel keeps 0.7 and the centre pixel 1.0. The floor of 1 covers a one-pixel
    // frame.
    if (optics.vignetting != 0.0) {
        const double cx = (size.width - 1) / 2.0;
        const double cy = (size.height - 1) / 2.0;
        const double corner = std::max(1.0, cx * cx + cy * cy);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x)
                reflectance.at<float>(y, x) *= static_cast<float>(
                    1.0 - optics.vignetting * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / corner);
        }
    }
    const bool noisy = optics.readNoise > 0.0 || optics.shotNoise > 0.0;
    // The table holds area + width numbers, because a row starts anywhere below area and reads up
    // to width numbers further on.
    const cv::Mat table = noisy ? noiseTable(optics.seed, size.area() + size.width) : cv::Mat();
    // Light of each group: every colour's LED value weighted by the optics' efficiency for that
    // group and colour.
    double light[4] = {0.0, 0.0, 0.0, 0.0};
    for (int group = 0; group < 4; ++group) {
        for (int colour = 0; colour < 3; ++colour)
            light[group] += state.leds[group][colour] * optics.efficiency[group][colour];
    }
    // Scale of each channel. Gain 8 is unity, so gain 16 doubles the signal, which is the ratio
    // gainActsOnItsChannelOnly expects.
    float factor[4];
    for (int channel = 0; channel < 4; ++channel)
        factor[channel] = static_cast<float>(state.gains[channel] / 8.0 * optics.sensitivity[channel]
                                             * InstrumentModel::response * state.exposureUs);
    const size_t area = static_cast<size_t>(size.area());
    // Each frame starts at its own place in the table: the sequence times 2654435761, modulo the
    // area, in size_t arithmetic. With a 64-bit size_t, the product for sequence 4000000000 (about
    // 1.06e19) stays below 2^64; the "frame number beyond 32-bit products" row uses this sequence.
    const size_t offset = (static_cast<size_t>(sequence) * 2654435761u) % area;
    // The dark level is black level minus 8. The default of 10 gives the dark of 2.0 that the
    // exposure and gain cases subtract, and black level 8 gives 0.
    const float base = static_cast<float>(state.blackLevel - 8);
    // Noise has standard deviation sqrt(read² + shot·signal), so it grows with the signal.
    const float read2 = static_cast<float>(optics.readNoise * optics.readNoise);
    const float shot = static_cast<float>(optics.shotNoise);
    // Groups 1 and 3 are taken at row 0 and groups 2 and 4 at column 0. The reference thus treats
    // their fields as varying along x and along y only, and computes them once per column and once
    // per row.
    std::vector<float> columnLight(static_cast<size_t>(size.width));
    for (int x = 0; x < size.width; ++x)
        columnLight[x] = static_cast<float>(light[0] * InstrumentModel::field(1, x, 0, size)
                                            + light[2] * InstrumentModel::field(3, x, 0, size));
    cv::Mat frame(size, CV_8UC1);
    for (int y = 0; y < size.height; ++y) {
        const float rowLight = static_cast<float>(light[1] * InstrumentModel::field(2, 0, y, size)
                                                  + light[3] * InstrumentModel::field(4, 0, y, size));
        // Row y reads the table from (offset + y·width) mod area onward.
        const size_t rowStart = (offset + static_cast<size_t>(y) * size.width) % area;
        for (int x = 0; x < size.width; ++x) {
            // GRBG: green 1, red on even rows; blue, green 2 on odd ones.
            const int channel = y % 2 == 0 ? (x % 2 == 0 ? 1 : 0) : (x % 2 == 0 ? 3 : 2);
            const float signal = factor[channel] * reflectance.at<float>(y, x) * (columnLight[x] + rowLight);
            float value = base + signal;
            if (noisy)
                value += std::sqrt(read2 + shot * std::max(signal, 0.0f)) * table.at<float>(0, int(rowStart + x));
            // Clamps to 0..255, then rounds half up: 119.5 becomes 120, and -3 becomes 0.
            frame.at<uchar>(y, x) = static_cast<uchar>(std::floor(std::clamp(value, 0.0f, 255.0f) + 0.5f));
        }
    }
    return frame;
}

// Lights every group with green only at the given exposure; the other state fields keep their
// defaults.
SensorState lit(double exposureUs, int green)
{
    SensorState state;
    state.exposureUs = exposureUs;
    for (auto& group : state.leds)
        group = {{0, green, 0}};
    return state;
}

QString firstDifference(const cv::Mat& actual, const cv::Mat& expected)
{
    // Returns an empty string when the frames are equal. Otherwise it gives the count of differing
    // pixels and the first one in findNonZero's order, with both of its values.
    cv::Mat differs = actual != expected;
    std::vector<cv::Point> points;
    cv::findNonZero(differs, points);
    if (points.empty())
        return QString();
    const cv::Point p = points.front();
    return QStringLiteral("%1 pixels differ, first at (%2, %3): %4 instead of %5")
        .arg(points.size())
        .arg(p.x)
        .arg(p.y)
        .arg(actual.at<uchar>(p))
        .arg(expected.at<uchar>(p));
}

} // namespace

// Registered so that these types can be QFETCH columns.
Q_DECLARE_METATYPE(cv::Rect)
Q_DECLARE_METATYPE(Simulation::CassetteScene)
Q_DECLARE_METATYPE(Simulation::InstrumentOptics)
Q_DECLARE_METATYPE(Simulation::SensorState)

class TestInstrumentModel : public QObject
{
    Q_OBJECT
private slots:
    void darkFrameSitsBelowTheBlackLevel_data();
    void darkFrameSitsBelowTheBlackLevel();
    void defaultsPutThePatchAtTheTarget();
    void signalFollowsTheExposure_data();
    void signalFollowsTheExposure();
    void brightPatchSaturates();
    void gainActsOnItsChannelOnly_data();
    void gainActsOnItsChannelOnly();
    void deadGroupDarkensOnlyItsSide_data();
    void deadGroupDarkensOnlyItsSide();
    void seedsDecideTheFrames();
    void unencodableCodeStopsTheModel();
    void framesFollowThePixelFormula_data();
    void framesFollowThePixelFormula();
    void framesFollowTheFormulaAcrossStateChanges();
    void framesOfTwoThreadsKeepTheirStates();
    void grayValueTargetCapture_data();
    void grayValueTargetCapture();
    void lightsOnAndOffReachTheFrame();
    void profileOfTheServiceCollectionIsSeen();

private:
    static cv::Mat capture(InstrumentBench& bench) { return bench.cameraInterface().getUnmodifiedImageCapture(); }
};

void TestInstrumentModel::darkFrameSitsBelowTheBlackLevel_data()
{
    QTest::addColumn<int>("blackLevel");
    // The tests expect the dark frame at black level minus 8: 2, 16 and 52 for these rows.
    QTest::newRow("calibration default") << 10;
    QTest::newRow("raised") << 24;
    QTest::newRow("high") << 60;
}

// No LED is switched on, so every region, patches and floor alike, must lie within 0.2 of black
// level minus 8.
void TestInstrumentModel::darkFrameSitsBelowTheBlackLevel()
{
    QFETCH(int, blackLevel);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    QVERIFY(bench.cameraInterface().setBlackLevelCorrection(static_cast<unsigned short>(blackLevel)));
    QVERIFY(bench.cameraInterface().setGlobalIntegrationTime(30000));
    const cv::Mat frame = capture(bench);
    QVERIFY(!frame.empty());
    for (const cv::Rect& rect : {patch75, patch90, leftSide})
        QVERIFY2(qAbs(mean(frame, rect) - (blackLevel - 8)) <= 0.2, qPrintable(QString::number(mean(frame, rect))));
}

void TestInstrumentModel::defaultsPutThePatchAtTheTarget()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    QVERIFY(bench.cameraInterface().switchLightsOn({{Global::Green, 30}}));
    QVERIFY(bench.cameraInterface().setGlobalIntegrationTime(30000));
    const cv::Mat frame = capture(bench);
    // Green 30 for 30 ms puts the 75 % patch at 120 within 0.5. The 90 % patch and the floor
    // follow the bench's expected means within 0.2.
    QVERIFY(qAbs(mean(frame, patch75) - 120.0) <= 0.5);
    QVERIFY(qAbs(mean(frame, patch90) - bench.expectedMean(patch90)) <= 0.2);
    QVERIFY(qAbs(mean(frame, leftSide) - bench.expectedMean(leftSide)) <= 0.2);
}

void TestInstrumentModel::signalFollowsTheExposure_data()
{
    QTest::addColumn<unsigned>("microseconds");
    QTest::newRow("10 ms") << 10000u;
    QTest::newRow("20 ms") << 20000u;
    QTest::newRow("30 ms, the 75 % patch near 240") << 30000u;
}

void TestInstrumentModel::signalFollowsTheExposure()
{
    QFETCH(unsigned, microseconds);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    QVERIFY(bench.cameraInterface().switchLightsOn({{Global::Green, 30}}));
    // The dark level at the default black level is removed, so the ratio is of signal alone.
    const double dark = 2.0;
    QVERIFY(bench.cameraInterface().setGlobalIntegrationTime(microseconds));
    const double once = mean(capture(bench), patch75) - dark;
    QVERIFY(bench.cameraInterface().setGlobalIntegrationTime(2 * microseconds));
    const double twice = mean(capture(bench), patch75) - dark;
    // Doubling the time must double the signal within 1 %. At 60 ms the patch is about 236 above
    // the dark level, still below clipping.
    QVERIFY2(qAbs(twice / once - 2.0) <= 0.02, qPrintable(QStringLiteral("%1 -> %2").arg(once).arg(twice)));
}

void TestInstrumentModel::brightPatchSaturates()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    QVERIFY(bench.cameraInterface().switchLightsOn({{Global::Green, 30}}));
    QVERIFY(bench.cameraInterface().setGlobalIntegrationTime(80000));
    const cv::Mat frame = capture(bench);
    // At 80 ms every pixel of the 90 % patch clips, so its mean is exactly 255.
    QCOMPARE(mean(frame, patch90), 255.0);
    // The floor is far from it.
    QVERIFY(mean(frame, leftSide) < 100.0);
}

void TestInstrumentModel::gainActsOnItsChannelOnly_data()
{
    QTest::addColumn<int>("channel");
    QTest::newRow("red") << 0;
    QTest::newRow("green 1") << 1;
    QTest::newRow("green 2") << 2;
    QTest::newRow("blue") << 3;
}

void TestInstrumentModel::gainActsOnItsChannelOnly()
{
    QFETCH(int, channel);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    KT7ImgProcWorkflow::HardwareCameraInterface& camera = bench.cameraInterface();
    QVERIFY(camera.switchLightsOn({{Global::Green, 30}}));
    QVERIFY(camera.setGlobalIntegrationTime(20000));
    const double dark = 2.0;
    const cv::Mat before = capture(bench);
    // Setting gain 16 must double the chosen channel within 1 % and leave the other three
    // unchanged within 1 %.
    switch (channel) {
    case 0: camera.setGainRed(16); break;
    case 1: camera.setGainGreen1(16); break;
    case 2: camera.setGainGreen2(16); break;
    default: camera.setGainBlue(16); break;
    }
    const cv::Mat after = capture(bench);
    for (int other = 0; other < 4; ++other) {
        // Channel means follow the GRBG parity, and the dark level is removed before the ratio is
        // taken.
        const double ratio = (channelMean(after, patch75, other) - dark) / (channelMean(before, patch75, other) - dark);
        QVERIFY2(qAbs(ratio - (other == channel ? 2.0 : 1.0)) <= 0.02,
                 qPrintable(QStringLiteral("channel %1: %2").arg(other).arg(ratio)));
    }
}

void TestInstrumentModel::deadGroupDarkensOnlyItsSide_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<cv::Rect>("ownSide");
    QTest::addColumn<cv::Rect>("oppositeSide");
    QTest::newRow("group 1") << 1 << leftSide << rightSide;
    QTest::newRow("group 2") << 2 << topSide << bottomSide;
    QTest::newRow("group 3") << 3 << rightSide << leftSide;
    QTest::newRow("group 4") << 4 << bottomSide << topSide;
}

void TestInstrumentModel::deadGroupDarkensOnlyItsSide()
{
    QFETCH(int, group);
    QFETCH(cv::Rect, ownSide);
    QFETCH(cv::Rect, oppositeSide);
    InstrumentOptics optics;
    // Zeroes the group's green efficiency. Its side is then compared with a healthy model's
    // noise-free mean for the same sensor state, with the dark level removed from both.
    optics.efficiency[group - 1][Global::Green] = 0.0;
    InstrumentBench bench(Simulation::CassetteScene::instrument(), optics);
    QVERIFY(bench.isValid());
    QVERIFY(bench.cameraInterface().switchLightsOn({{Global::Green, 30}}));
    QVERIFY(bench.cameraInterface().setGlobalIntegrationTime(30000));
    const cv::Mat frame = capture(bench);
    const InstrumentModel healthy;
    const double dark = 2.0;
    const double own = (mean(frame, ownSide) - dark) / (healthy.noiseFreeMean(bench.sensor().state(), ownSide) - dark);
    const double opposite =
        (mean(frame, oppositeSide) - dark) / (healthy.noiseFreeMean(bench.sensor().state(), oppositeSide) - dark);
    // The dead group's own side keeps between 40 and 60 % of its light, so that group gave about
    // half of it; the opposite side must stay within 2 %.
    QVERIFY2(own > 0.4 && own < 0.6, qPrintable(QString::number(own)));
    QVERIFY2(qAbs(opposite - 1.0) <= 0.02, qPrintable(QString::number(opposite)));
}

void TestInstrumentModel::seedsDecideTheFrames()
{
    InstrumentOptics optics;
    optics.seed = 7;
    // Two models with seed 7 must give identical frames for the same state and sequence, and seed
    // 8 must give a different frame.
    const InstrumentModel first(Simulation::CassetteScene::instrument(), optics);
    const InstrumentModel second(Simulation::CassetteScene::instrument(), optics);
    optics.seed = 8;
    const InstrumentModel other(Simulation::CassetteScene::instrument(), optics);
    Simulation::SensorState state;
    state.exposureUs = 30000.0;
    state.leds[0][Global::Green] = state.leds[1][Global::Green] = 30;
    const cv::Mat frame = first.frame(state, 3);
    QCOMPARE(cv::norm(frame, second.frame(state, 3), cv::NORM_INF), 0.0);
    QVERIFY(cv::norm(frame, other.frame(state, 3), cv::NORM_INF) > 0.0);
    // The next frame of the same seed has noise of its own.
    QVERIFY(cv::norm(frame, first.frame(state, 4), cv::NORM_INF) > 0.0);
}

void TestInstrumentModel::unencodableCodeStopsTheModel()
{
    // At once, not with the first frame that shows the scene.
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrumentWithCard();
    QVERIFY(!scene.codes.empty());
    // A 4000-character text cannot be encoded, so the constructor throws std::runtime_error.
    scene.codes.front().text = std::string(4000, 'A');
    QVERIFY_EXCEPTION_THROWN(InstrumentModel model(scene), std::runtime_error);
}

void TestInstrumentModel::framesFollowThePixelFormula_data()
{
    QTest::addColumn<Simulation::CassetteScene>("scene");
    QTest::addColumn<InstrumentOptics>("optics");
    QTest::addColumn<SensorState>("state");
    QTest::addColumn<unsigned>("sequence");

    const Simulation::CassetteScene instrument = Simulation::CassetteScene::instrument();
    // The rows vary the sequence, exposure and LED level, clipping at both ends, the optics and
    // the scene, and include frames whose odd sides break the 2 by 2 pattern.
    QTest::newRow("patches at the target") << instrument << InstrumentOptics() << lit(30000.0, 30) << 0u;
    // With sequence 7 the start lies inside the table, so later rows wrap back to its beginning.
    QTest::newRow("a later frame, the noise table wrapped")
        << instrument << InstrumentOptics() << lit(30000.0, 30) << 7u;
    QTest::newRow("frame number beyond 32-bit products")
        << instrument << InstrumentOptics() << lit(12000.0, 45) << 4000000000u;
    QTest::newRow("saturated") << instrument << InstrumentOptics() << lit(80000.0, 30) << 2u;
    // Values around 0: half of them clipped.
    SensorState dark = lit(30000.0, 0);
    dark.blackLevel = 8;
    QTest::newRow("dark, clipped at zero") << instrument << InstrumentOptics() << dark << 3u;

    InstrumentOptics uneven;
    // Uneven optics: group 3's colours weighted 0.5, 0 and 0.8, unequal channel sensitivities,
    // vignetting, both kinds of noise, and seed 11.
    uneven.efficiency[2] = {{0.5, 0.0, 0.8}};
    uneven.sensitivity = {{0.9, 1.0, 1.05, 0.7}};
    uneven.vignetting = 0.3;
    uneven.readNoise = 1.5;
    uneven.shotNoise = 0.1;
    uneven.seed = 11;
    SensorState mixed = lit(21000.0, 20);
    // Gains of 12, 8, 9.5 and 20 scale the four channels by 1.5, 1, 1.1875 and 2.5. Groups 1 and 4
    // also mix other colours.
    mixed.gains = {{12.0, 8.0, 9.5, 20.0}};
    mixed.blackLevel = 24;
    mixed.leds[0] = {{40, 0, 10}};
    mixed.leds[3] = {{0, 60, 5}};
    QTest::newRow("cassette, mixed LEDs, gains and optics")
        << Simulation::CassetteScene::instrumentWithCassette() << uneven << mixed << 5u;

    InstrumentOptics quiet;
    // With both noises at 0, the reference skips the noise table entirely.
    quiet.readNoise = 0.0;
    quiet.shotNoise = 0.0;
    QTest::newRow("without noise") << Simulation::CassetteScene::instrumentWithCard() << quiet << mixed << 1u;

    // Odd sides cut the Bayer pattern and the noise rows short.
    Simulation::CassetteScene small = instrument;
    small.frameSize = cv::Size(201, 77);
    // Two small patches, with gray 900 and 50.
    small.patches = {{cv::Rect(40, 20, 30, 30), 900}, {cv::Rect(120, 40, 50, 30), 50}};
    QTest::newRow("small odd frame") << small << uneven << mixed << 9u;
    QTest::newRow("small odd frame without noise") << small << quiet << lit(50000.0, 35) << 0u;
}

void TestInstrumentModel::framesFollowThePixelFormula()
{
    QFETCH(Simulation::CassetteScene, scene);
    QFETCH(InstrumentOptics, optics);
    QFETCH(SensorState, state);
    QFETCH(unsigned, sequence);
    const InstrumentModel model(scene, optics);
    const cv::Mat expected = referenceFrame(scene, optics, state, sequence);
    const cv::Mat frame = model.frame(state, sequence);
    QVERIFY2(firstDifference(frame, expected).isEmpty(), qPrintable(firstDifference(frame, expected)));
    // Not a blank or clipped frame that would match anything.
    double low = 0.0;
    double high = 0.0;
    cv::minMaxLoc(expected, &low, &high);
    QVERIFY(high > low);
}

void TestInstrumentModel::framesFollowTheFormulaAcrossStateChanges()
{
    const Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    // One model serves the whole sequence, so each frame must follow its own state and carry
    // nothing over from the frame before it.
    const InstrumentModel model(scene);
    SensorState gained = lit(20000.0, 30);
    gained.gains[Simulation::SimulatedMt9p031::Red] = 16.0;
    SensorState moreLight = lit(20000.0, 31);
    // An exposure search: a state for a few frames, a change, and back.
    const struct {
        SensorState state;
        unsigned sequence;
    } frames[] = {{lit(20000.0, 30), 0}, {lit(20000.0, 30), 1}, {lit(25000.0, 30), 2}, {lit(25000.0, 30), 3},
                  {lit(20000.0, 30), 4}, {gained, 5}, {moreLight, 6}, {lit(20000.0, 30), 6}};
    for (const auto& frame : frames) {
        const QString difference =
            firstDifference(model.frame(frame.state, frame.sequence), referenceFrame(scene, InstrumentOptics(),
                                                                                      frame.state, frame.sequence));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("frame %1: ").arg(frame.sequence) + difference));
    }
}

void TestInstrumentModel::framesOfTwoThreadsKeepTheirStates()
{
    // The simulated sensor draws on the capture thread while a test draws on its own.
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    scene.frameSize = cv::Size(640, 480);
    scene.patches = {{cv::Rect(100, 100, 200, 200), 900}};
    // Both threads share one model. The expected frames come from a second model, drawn one after
    // another in a scope of its own.
    const InstrumentModel shared(scene);
    const SensorState first = lit(20000.0, 30);
    const SensorState second = lit(35000.0, 10);
    const int rounds = 20;
    std::vector<cv::Mat> firstFrames;
    std::vector<cv::Mat> secondFrames;
    {
        const InstrumentModel alone(scene);
        for (int round = 0; round < rounds; ++round) {
            firstFrames.push_back(alone.frame(first, unsigned(round)));
            secondFrames.push_back(alone.frame(second, unsigned(round)));
        }
    }
    // Mismatches are counted atomically because the two lambdas may report at the same time; in
    // each round one draws the first state and the other the second.
    std::atomic<int> wrong{0};
    const auto draw = [&](const SensorState& state, const std::vector<cv::Mat>& expected, int round) {
        if (cv::norm(shared.frame(state, unsigned(round)), expected[round], cv::NORM_INF) != 0.0)
            ++wrong;
    };
    QVERIFY(KT7Test::runConcurrently(
        rounds, [&](int round) { draw(first, firstFrames, round); },
        [&](int round) { draw(second, secondFrames, round); }));
    QCOMPARE(wrong.load(), 0);
}

void TestInstrumentModel::grayValueTargetCapture_data()
{
    QTest::addColumn<int>("green");
    QTest::addColumn<bool>("ignoreSaturation");
    QTest::addColumn<int>("errorCode");
    QTest::newRow("meets the target") << 30 << false << 0;
    // The line through the captures at 35 and 10 ms asks for more than the camera's
    // longest time, or (the 35 ms frame clipped) for less than its shortest.
    QTest::newRow("LED too weak for 35 ms") << 5 << false << 19;
    QTest::newRow("LED too strong for 10 ms") << 180 << true << 20;
    QTest::newRow("saturated patch") << 100 << false << 18;
}

void TestInstrumentModel::grayValueTargetCapture()
{
    QFETCH(int, green);
    QFETCH(bool, ignoreSaturation);
    QFETCH(int, errorCode);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    QVERIFY(bench.cameraInterface().switchLightsOn({{Global::Green, green}}));
    // When the capture is refused it comes back empty, with the reason in m_errorCode. On success,
    // the mean image puts the 75 % patch at 120 within 1.
    const cv::Mat image = bench.cameraInterface().getMeanImageCaptureByGrayValueTarget(4, false, Global::Green,
                                                                                       ignoreSaturation);
    if (errorCode != 0) {
        QVERIFY(image.empty());
        QCOMPARE(bench.cameraInterface().m_errorCode, errorCode);
        return;
    }
    QVERIFY(!image.empty());
    QVERIFY2(qAbs(mean(image, patch75) - 120.0) <= 1.0, qPrintable(QString::number(mean(image, patch75))));
}

void TestInstrumentModel::lightsOnAndOffReachTheFrame()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    KT7ImgProcWorkflow::HardwareCameraInterface& camera = bench.cameraInterface();
    QVERIFY(camera.setGlobalIntegrationTime(30000));
    // The dark level with no LED on, at 30 ms.
    const double dark = mean(capture(bench), patch75);

    QVERIFY(camera.switchLightsOn({{Global::Green, 40}}));
    // On the simulated driver, each of the four groups' green registers must hold 40 and each red
    // register 0.
    for (int group = 1; group <= 4; ++group) {
        QCOMPARE(int(bench.bus().registerValue(Simulation::SimulatedLedDriver::address,
                                               Simulation::SimulatedLedDriver::colourRegister(group, Global::Green))),
                 40);
        QCOMPARE(int(bench.bus().registerValue(Simulation::SimulatedLedDriver::address,
                                               Simulation::SimulatedLedDriver::colourRegister(group, Global::Red))),
                 0);
    }
    const double lit = mean(capture(bench), patch75);
    // At green 30 the patch's signal is 118 above dark. The signal scales with the LED value, so
    // green 40 adds 118 × 40 / 30, about 157.3.
    QVERIFY(qAbs(lit - (dark + 118.0 * 40.0 / 30.0)) <= 0.5);

    // Switching off zeroes the driver's registers, but each group keeps its on value of 40 for the
    // next switch-on.
    QVERIFY(camera.switchAllLightsOff());
    QVERIFY(qAbs(mean(capture(bench), patch75) - dark) <= 0.2);
    for (int group = 1; group <= 4; ++group) {
        QCOMPARE(int(bench.bus().registerValue(Simulation::SimulatedLedDriver::address,
                                               Simulation::SimulatedLedDriver::colourRegister(group, Global::Green))),
                 0);
        QCOMPARE(bench.leds().getGroup(static_cast<Hardware::Lighting::Group>(group))->getOnValue(Global::Green), 40);
    }
}

void TestInstrumentModel::profileOfTheServiceCollectionIsSeen()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const QString profile = QStringLiteral("focus");
    // Weak on the left, strong on the right.
    const int values[4] = {10, 25, 50, 25};
    for (int group = 1; group <= 4; ++group)
        QVERIFY(bench.lighting().setBrightness(Global::Green, group, values[group - 1], profile));
    // The profile is applied through the service collection, and switchDefaultLightsOn then lights
    // the groups with its values.
    bench.services().setProfileToLighting(profile);
    QVERIFY(bench.cameraInterface().switchDefaultLightsOn());
    QVERIFY(bench.cameraInterface().setGlobalIntegrationTime(30000));
    const cv::Mat frame = capture(bench);
    // Group 3, at index 2, reaches the sensor at 50.
    QCOMPARE(bench.sensor().state().leds[2][Global::Green], 50);
    for (const cv::Rect& rect : {leftSide, rightSide, patch75})
        QVERIFY(qAbs(mean(frame, rect) - bench.expectedMean(rect)) <= 0.2);
    // The right side, lit at brightness 50, must be more than 1.5 times the left side, lit at 10.
    QVERIFY(mean(frame, rightSide) > 1.5 * mean(frame, leftSide));
}

QTEST_GUILESS_MAIN(TestInstrumentModel)
#include "tst_instrumentmodel.moc"
