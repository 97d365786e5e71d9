#include "simulation/scenedescription.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "common/systempath.h"

namespace Simulation {

namespace {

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
    CassetteScene read = CassetteScene::instrumentWithCassette();
    if (!rect(file.value(QStringLiteral("Cassette/window")), read.window)
        || !rect(file.value(QStringLiteral("Cassette/membrane")), read.membrane))
        return false;
    bool ok = false;
    read.membraneGray = file.value(QStringLiteral("Cassette/membraneGray")).toInt(&ok);
    if (!ok)
        return false;

    const SceneLane laneTemplate = read.lanes.empty() ? SceneLane() : read.lanes.front();
    read.lanes.clear();
    const int lanes = file.beginReadArray(QStringLiteral("Lanes"));
    for (int i = 0; i < lanes && ok; ++i) {
        file.setArrayIndex(i);
        SceneLane lane;
        ok = rect(file.value(QStringLiteral("rect")), lane.rect);
        const SceneLine lineTemplate = laneTemplate.lines.empty() ? SceneLine() : laneTemplate.lines.front();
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
        read.lanes.push_back(lane);
    }
    file.endArray();

    const SceneCode codeTemplate = read.codes.empty() ? SceneCode() : read.codes.front();
    read.codes.clear();
    const int codes = file.beginReadArray(QStringLiteral("Codes"));
    for (int i = 0; i < codes && ok; ++i) {
        file.setArrayIndex(i);
        SceneCode code = codeTemplate;
        code.text = file.value(QStringLiteral("text")).toString().toStdString();
        std::vector<double> v;
        ok = !code.text.empty() && numbers(file.value(QStringLiteral("centre")).toString(), 2, v);
        if (ok)
            code.centre = cv::Point2d(v[0], v[1]);
        read.codes.push_back(code);
    }
    file.endArray();
    if (!ok)
        return false;
    scene = read;
    return true;
}

bool SceneDescription::write(const QString& path, const CassetteScene& scene)
{
    QSettings file(path, QSettings::IniFormat);
    file.clear();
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
    file.beginWriteArray(QStringLiteral("Codes"), int(scene.codes.size()));
    for (size_t i = 0; i < scene.codes.size(); ++i) {
        file.setArrayIndex(int(i));
        file.setValue(QStringLiteral("text"), QString::fromStdString(scene.codes[i].text));
        file.setValue(QStringLiteral("centre"),
                      QStringLiteral("%1 %2").arg(scene.codes[i].centre.x).arg(scene.codes[i].centre.y));
    }
    file.endArray();
    file.sync();
    return file.status() == QSettings::NoError;
}

CassetteScene SceneDescription::current()
{
    CassetteScene scene = CassetteScene::instrument();
    read(path(), scene);
    return scene;
}

} // namespace Simulation
