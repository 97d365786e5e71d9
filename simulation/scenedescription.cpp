/*
 * Reads and writes the INI description of the drawer's cassette or card scene through QSettings.
 * read() picks the cassette or card parser by which key the file has, then reads the code array.
 * It copies the result into the caller's scene only when every step succeeds. Each parser starts
 * from a stock instrument scene and overwrites the parts the file names. That scene's first lane,
 * line and code serve as templates for fields the file leaves out.
 */
#include "simulation/scenedescription.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "common/settingssave.h"
#include "common/systempath.h"

namespace Simulation {

namespace {

// Exactly count numbers separated by any whitespace: "1 2.5" with count 2 gives {1, 2.5}, while "1
// 2 3" or "1 x" fails. On failure values may be left partly filled.
bool numbers(const QString& text, int count, std::vector<double>& values)
{
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != count)
        return false;
    values.clear();
    for (const QString& part : parts) {
        bool ok = false;
        values.push_back(part.toDouble(&ok));
        if (!ok)
            return false;
    }
    return true;
}

bool rect(const QVariant& value, cv::Rect& target)
{
    std::vector<double> v;
    // A zero or negative width or height fails; int() truncates fractions, so "1.9 2 3 4" gives x
    // 1.
    if (!numbers(value.toString(), 4, v) || v[2] <= 0 || v[3] <= 0)
        return false;
    target = cv::Rect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    return true;
}

QString text(const cv::Rect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}

} // namespace

QString SceneDescription::path()
{
    return Kt7Util::SystemPath::resolve(QStringLiteral("/opt/Device/simulation/cassette.ini"));
}

bool SceneDescription::read(const QString& path, CassetteScene& scene)
{
    if (!QFileInfo(path).isFile())
        return false;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        return false;
    CassetteScene read;
    bool ok = false;
    // The cassette keys win when both sections are present; a file with neither leaves ok false,
    // so read() fails.
    if (file.contains(QStringLiteral("Cassette/window")))
        ok = readCassette(file, read);
    else if (file.contains(QStringLiteral("Card/rect")))
        ok = readCard(file, read);
    if (!ok || !readCodes(file, read))
        return false;
    scene = read;
    return true;
}

bool SceneDescription::write(const QString& path, const CassetteScene& scene)
{
    // Only a single unrotated rectangle can be written as a card, since Card/rect is upright:
    // centre (50, 40) and size 20 x 10 give rect 40 35 20 10.
    const bool card = !scene.drawCassette && scene.rectangles.size() == 1 && scene.rectangles.front().rect.angle == 0.0f;
    if (!scene.drawCassette && !card)
        return false;
    return Kt7Util::SettingsSave::save(path, [&scene, card](QSettings& file) {
        // Removes any keys already present first, since a leftover Cassette/window would make
        // read() take the cassette branch over a new card.
        file.clear();
        if (card) {
            const cv::RotatedRect& rect = scene.rectangles.front().rect;
            const cv::Rect upright(cvRound(rect.center.x - rect.size.width / 2.0f),
                                   cvRound(rect.center.y - rect.size.height / 2.0f), cvRound(rect.size.width),
                                   cvRound(rect.size.height));
            file.setValue(QStringLiteral("Card/rect"), text(upright));
            file.setValue(QStringLiteral("Card/gray"), scene.rectangles.front().gray);
        } else {
            writeCassette(file, scene);
        }
        file.beginWriteArray(QStringLiteral("Codes"), int(scene.codes.size()));
        for (size_t i = 0; i < scene.codes.size(); ++i) {
            file.setArrayIndex(int(i));
            file.setValue(QStringLiteral("text"), QString::fromStdString(scene.codes[i].text));
            file.setValue(QStringLiteral("centre"),
                          QStringLiteral("%1 %2").arg(scene.codes[i].centre.x).arg(scene.codes[i].centre.y));
            file.setValue(QStringLiteral("moduleSize"), scene.codes[i].moduleSize);
        }
        file.endArray();
    }).ok();
}

bool SceneDescription::readCassette(QSettings& file, CassetteScene& scene)
{
    scene = CassetteScene::instrumentWithCassette();
    if (!rect(file.value(QStringLiteral("Cassette/window")), scene.window)
        || !rect(file.value(QStringLiteral("Cassette/membrane")), scene.membrane))
        return false;
    bool ok = false;
    scene.membraneGray = file.value(QStringLiteral("Cassette/membraneGray")).toInt(&ok);
    if (!ok)
        return false;

    // The stock scene's first lane, taken before clearing, supplies each line's other fields such
    // as flatWidth and sigma; only centre and depth come from the file.
    const SceneLane laneTemplate = scene.lanes.empty() ? SceneLane() : scene.lanes.front();
    scene.lanes.clear();
    const int lanes = file.beginReadArray(QStringLiteral("Lanes"));
    for (int i = 0; i < lanes && ok; ++i) {
        file.setArrayIndex(i);
        SceneLane lane;
        ok = rect(file.value(QStringLiteral("rect")), lane.rect);
        const SceneLine lineTemplate = laneTemplate.lines.empty() ? SceneLine() : laneTemplate.lines.front();
        // Each list entry is "centre depth": "12.5 30" gives a line centred at lane column 12.5
        // with depth 30.
        for (const QString& line : file.value(QStringLiteral("lines")).toStringList()) {
            std::vector<double> v;
            ok = ok && numbers(line, 2, v);
            if (!ok)
                break;
            SceneLine drawn = lineTemplate;
            drawn.centre = v[0];
            drawn.depth = v[1];
            lane.lines.push_back(drawn);
        }
        scene.lanes.push_back(lane);
    }
    file.endArray();
    return ok;
}

void SceneDescription::writeCassette(QSettings& file, const CassetteScene& scene)
{
    file.setValue(QStringLiteral("Cassette/window"), text(scene.window));
    file.setValue(QStringLiteral("Cassette/membrane"), text(scene.membrane));
    file.setValue(QStringLiteral("Cassette/membraneGray"), scene.membraneGray);
    file.beginWriteArray(QStringLiteral("Lanes"), int(scene.lanes.size()));
    for (size_t i = 0; i < scene.lanes.size(); ++i) {
        file.setArrayIndex(int(i));
        file.setValue(QStringLiteral("rect"), text(scene.lanes[i].rect));
        QStringList lines;
        for (const SceneLine& line : scene.lanes[i].lines)
            lines << QStringLiteral("%1 %2").arg(line.centre).arg(line.depth);
        file.setValue(QStringLiteral("lines"), lines);
    }
    file.endArray();
}

bool SceneDescription::readCard(QSettings& file, CassetteScene& scene)
{
    scene = CassetteScene::instrumentWithCard();
    cv::Rect card;
    bool ok = false;
    const int gray = file.value(QStringLiteral("Card/gray")).toInt(&ok);
    if (!ok || !rect(file.value(QStringLiteral("Card/rect")), card))
        return false;
    // The upright rect becomes a rotated rect around its centre: x 40, y 35 and 20 x 10 give
    // centre (50, 40) at angle 0.
    scene.rectangles.front().rect = cv::RotatedRect(cv::Point2f(card.x + card.width / 2.0f, card.y + card.height / 2.0f),
                                                    cv::Size2f(card.size()), 0.0f);
    scene.rectangles.front().gray = gray;
    return true;
}

bool SceneDescription::readCodes(QSettings& file, CassetteScene& scene)
{
    // Each code is copied from the stock scene's first code, so format, angle, colours and quiet
    // zone come from the instrument scene; only text, centre and an optional moduleSize are read.
    const SceneCode codeTemplate = scene.codes.empty() ? SceneCode() : scene.codes.front();
    scene.codes.clear();
    bool ok = true;
    const int codes = file.beginReadArray(QStringLiteral("Codes"));
    for (int i = 0; i < codes && ok; ++i) {
        file.setArrayIndex(i);
        SceneCode code = codeTemplate;
        code.text = file.value(QStringLiteral("text")).toString().toStdString();
        std::vector<double> v;
        // Empty text or a centre other than two numbers fails; a moduleSize that is present but
        // unreadable also clears ok through toInt.
        ok = !code.text.empty() && numbers(file.value(QStringLiteral("centre")).toString(), 2, v);
        if (ok)
            code.centre = cv::Point2d(v[0], v[1]);
        if (ok && file.contains(QStringLiteral("moduleSize")))
            code.moduleSize = file.value(QStringLiteral("moduleSize")).toInt(&ok);
        // Also rejects a zero module size taken from the template when the file gives none.
        ok = ok && code.moduleSize > 0;
        scene.codes.push_back(code);
    }
    file.endArray();
    return ok;
}

CassetteScene SceneDescription::current()
{
    // Starts from the empty instrument scene, and read() replaces it only on success, so a missing
    // or broken file shows the empty drawer.
    CassetteScene scene = CassetteScene::instrument();
    read(path(), scene);
    return scene;
}

} // namespace Simulation
