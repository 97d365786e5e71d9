/*
 * Builds IPM documents for tests from serialized commands wrapped by envelope, with geometry taken
 * from the simulated instrument's scenes, and builds card scenes carrying codes. Each step
 * function returns one serialized command; document and cassette put them in order under an id.
 */
#include "tests/support/measurement/instrumentipm.h"

#include <QJsonArray>
#include <QJsonObject>

#include "common/global.h"
#include "imageprocessingworkflow/commands/curvetype.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/workflow/envelope.h"

namespace KT7Test {

using namespace KT7ImgProcWorkflow;

QString InstrumentIpm::captureStep()
{
    return serializedCommand(CaptureImage,
                             QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"C", QJsonArray{int(Global::Green)}}, {"FC", false}});
}

QString InstrumentIpm::findCassetteStep(int csp)
{
    // The cassette size comes from the instrumentWithCassette scene, so the step matches what that
    // scene draws.
    const cv::Size size = Simulation::CassetteScene::instrumentWithCassette().cassetteSize;
    return serializedCommand(FindCassette, QJsonObject{{"V", "3.0.0"}, {"CW", size.width}, {"CH", size.height},
                                                       {"CSP", csp}, {"RT", 0.05}, {"FC", false}, {"SC", false}});
}

QString InstrumentIpm::assayAreaStep(const QStringList& laneIds, int csp)
{
    const std::vector<Simulation::SceneLane> lanes = Simulation::CassetteScene::instrumentWithCassette().lanes;
    std::vector<std::pair<QString, cv::Rect>> areas;
    for (const QString& id : laneIds)
        areas.emplace_back(id, lanes.at(static_cast<size_t>(id.mid(4).toInt() - 1)).rect);
    return assayAreaStep(areas, csp);
}

QString InstrumentIpm::assayAreaStep(const std::vector<std::pair<QString, cv::Rect>>& areas, int csp)
{
    QJsonArray rois;
    for (const auto& area : areas) {
        // Subtracting the point shifts the rectangle up and left by csp, keeping its size: (110,
        // 50, 800, 60) with csp 10 becomes (100, 40, 800, 60).
        const cv::Rect rect = area.second - cv::Point(csp, csp);
        rois.append(QJsonObject{{"ID", area.first}, {"X", rect.x}, {"Y", rect.y}, {"W", rect.width}, {"H", rect.height}});
    }
    return serializedCommand(FindAssayArea, QJsonObject{{"V", "2.0.0"}, {"SM", 0}, {"IdRois", rois}});
}

QString InstrumentIpm::orientationStep(const Simulation::SceneTruth& truth)
{
    const Simulation::SceneTruth::Code& code = truth.codes.at(0);
    const cv::Point2f origin =
        truth.cassette.center - 0.5f * cv::Point2f(truth.cassette.size.width, truth.cassette.size.height);
    const cv::Point2f centre = code.symbol.center - origin;
    // The code's box is widened by one module on each side; cassette centre (600, 400), size
    // 800x300, symbol centre (300, 300), size 70x70 and module 5 give a centre of (100, 50), an
    // 80x80 box and X, Y of (60, 10).
    const cv::Size2f size = code.symbol.size + cv::Size2f(2.0f * code.moduleSize, 2.0f * code.moduleSize);
    return serializedCommand(CheckCassetteOrientation,
                             QJsonObject{{"V", "1.0.0"}, {"T", 0}, {"X", centre.x - 0.5f * size.width},
                                         {"Y", centre.y - 0.5f * size.height}, {"W", size.width}, {"H", size.height}});
}

QString InstrumentIpm::peakCurveStep(const QStringList& roiIds)
{
    QJsonArray types;
    for (const QString& id : roiIds)
        types.append(QJsonObject{{"CT", ColumnMean}, {"ID", id}});
    return serializedCommand(CalculatePeakCurve, QJsonObject{{"V", "2.0.0"}, {"CTs", types}});
}

QByteArray InstrumentIpm::document(const QString& id, const QStringList& steps)
{
    return envelope(steps, id);
}

QByteArray InstrumentIpm::cassette(const QString& id, const QStringList& laneIds, int csp)
{
    // Steps go in the order capture, find cassette, assay areas, peak curve, the last two using
    // the same lane ids.
    return document(id, {captureStep(), findCassetteStep(csp), assayAreaStep(laneIds, csp), peakCurveStep(laneIds)});
}

Simulation::CassetteScene InstrumentIpm::cardScene(const std::vector<Simulation::SceneCode>& codes)
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrumentWithCard();
    scene.codes = codes;
    return scene;
}

Simulation::SceneCode InstrumentIpm::cardCode(const QString& text, double x, double y)
{
    // Starts from the card scene's first code, so everything but text and centre is kept.
    Simulation::SceneCode code = Simulation::CassetteScene::instrumentWithCard().codes.front();
    code.text = text.toStdString();
    code.centre = {x, y};
    return code;
}

Simulation::CassetteScene InstrumentIpm::cardWith(const QStringList& codes, bool drawerHome)
{
    std::vector<Simulation::SceneCode> symbols;
    for (int i = 0; i < codes.size(); ++i) {
        // Codes sit in a row at y 720, 750 apart: x is 500, 1250 and 2000 for the first three.
        symbols.push_back(cardCode(codes.at(i), 500.0 + 750.0 * i, 720.0));
        symbols.back().moduleSize = 7;
    }
    Simulation::CassetteScene scene = cardScene(symbols);
    scene.drawDisc = drawerHome;
    return scene;
}

QStringList InstrumentIpm::packedCard(const QStringList& lines, int pieces)
{
    // The lines are joined with newlines, compressed as one text, then split into the given number
    // of parts.
    const std::vector<QString> parts =
        CodeTextGenerator::split(CodeTextGenerator::compress(lines.join(QLatin1Char('\n'))), pieces);
    return QStringList(parts.begin(), parts.end());
}

QString InstrumentIpm::sampleIpm(const QString& sample, const QStringList& rois)
{
    std::vector<std::pair<QString, cv::Rect>> areas;
    // Rows are 80 apart; once assayAreaStep subtracts Csp the first area lands at (200, 190) and
    // the second at (200, 270), each 800x60. No peak-curve step is added.
    for (int i = 0; i < rois.size(); ++i)
        areas.emplace_back(rois.at(i), cv::Rect(Csp + 200, 200 + 80 * i, 800, 60));
    return QString::fromUtf8(document(sample, {captureStep(), findCassetteStep(), assayAreaStep(areas)}));
}

} // namespace KT7Test
