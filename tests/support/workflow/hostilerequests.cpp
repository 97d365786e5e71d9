#include "tests/support/workflow/hostilerequests.h"

#include <initializer_list>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "tests/support/testsysroot.h"
#include "tests/support/workflow/commandexchange.h"

namespace KT7Test {

namespace {

QJsonObject withVersion(const char* version, QJsonObject request)
{
    request.insert(QStringLiteral("V"), QLatin1String(version));
    return request;
}

QJsonArray lights(const QJsonValue& color, const QJsonValue& brightness)
{
    return QJsonArray{QJsonObject{{QStringLiteral("Item1"), color}, {QStringLiteral("Item2"), brightness}}};
}

// Tag 20, set integration time.
QVector<HostileRequest> integrationTimeRequests()
{
    auto set = [](const QJsonValue& milliseconds) {
        return withVersion("1.0.0", {{QStringLiteral("CommandType"), 18},
                                     {QStringLiteral("IntegrationTimeMilliseconds"), milliseconds}});
    };
    return {
        {QStringLiteral("microseconds past 32 bits"), 20, set(4294968)},
        {QStringLiteral("time past 64 bits"), 20, set(1e300)},
        {QStringLiteral("negative time"), 20, set(-30)},
        {QStringLiteral("time as an object"), 20, set(QJsonObject{{QStringLiteral("ms"), 30}})},
        {QStringLiteral("get, which does not exist"), 20,
         withVersion("1.0.0", {{QStringLiteral("CommandType"), 19}, {QStringLiteral("IntegrationTimeMilliseconds"), 30}})},
        {QStringLiteral("version missing"), 20,
         {{QStringLiteral("CommandType"), 18}, {QStringLiteral("IntegrationTimeMilliseconds"), 30}}},
    };
}

// Tag 32, fixed-integration-time capture.
QVector<HostileRequest> fixedTimeCaptureRequests()
{
    auto capture = [](const QJsonValue& milliseconds, const QJsonArray& lights) {
        return withVersion("1.0.0", {{QStringLiteral("IntegrationTimeMilliseconds"), milliseconds},
                                     {QStringLiteral("ColorToLightingBrightness"), lights}});
    };
    return {
        {QStringLiteral("colour 3"), 32, capture(25, lights(3, 40))},
        {QStringLiteral("colour -1"), 32, capture(25, lights(-1, 40))},
        {QStringLiteral("colour past 32 bits"), 32, capture(25, lights(4294967297.0, 40))},
        {QStringLiteral("brightness 256"), 32, capture(25, lights(1, 256))},
        {QStringLiteral("brightness -1"), 32, capture(25, lights(1, -1))},
        {QStringLiteral("brightness past 32 bits"), 32, capture(25, lights(1, 4294967336.0))},
        {QStringLiteral("microseconds past 32 bits"), 32, capture(4294968, lights(1, 40))},
        {QStringLiteral("negative time"), 32, capture(-1, lights(1, 40))},
        {QStringLiteral("lights missing"), 32, withVersion("1.0.0", {{QStringLiteral("IntegrationTimeMilliseconds"), 25}})},
    };
}

// Tag 35, saturation value.
QVector<HostileRequest> saturationValueRequests()
{
    return {
        {QStringLiteral("unknown subcommand"), 35,
         withVersion("1.0.0", {{QStringLiteral("SubcommandType"), 17}, {QStringLiteral("SaturationValue"), 250}})},
        {QStringLiteral("value past 32 bits"), 35,
         withVersion("1.0.0", {{QStringLiteral("SubcommandType"), 18}, {QStringLiteral("SaturationValue"), 1e12}})},
        {QStringLiteral("value as a word"), 35,
         withVersion("1.0.0", {{QStringLiteral("SubcommandType"), 18}, {QStringLiteral("SaturationValue"), QStringLiteral("max")}})},
        {QStringLiteral("set without value"), 35, withVersion("1.0.0", {{QStringLiteral("SubcommandType"), 18}})},
        {QStringLiteral("subcommand as an array"), 35,
         withVersion("1.0.0", {{QStringLiteral("SubcommandType"), QJsonArray{18}}, {QStringLiteral("SaturationValue"), 250}})},
        {QStringLiteral("other version"), 35,
         withVersion("1.0.1", {{QStringLiteral("SubcommandType"), 18}, {QStringLiteral("SaturationValue"), 250}})},
    };
}

QJsonObject flatfieldRoi(const QJsonValue& width)
{
    return withVersion("1.0.0", {{QStringLiteral("X"), 100},
                                 {QStringLiteral("Y"), 100},
                                 {QStringLiteral("Width"), width},
                                 {QStringLiteral("Height"), 110}});
}

// Tag 22, generic flat field: refused before the ROI is stored.
QVector<HostileRequest> genericFlatfieldRequests()
{
    QJsonObject heightMissing = flatfieldRoi(110);
    heightMissing.remove(QStringLiteral("Height"));
    return {
        {QStringLiteral("width past 32 bits"), 22, flatfieldRoi(4294967406.0)},
        {QStringLiteral("width as a word"), 22, flatfieldRoi(QStringLiteral("wide"))},
        {QStringLiteral("width as an array"), 22, flatfieldRoi(QJsonArray{110})},
        {QStringLiteral("height missing"), 22, heightMissing},
        {QStringLiteral("other version"), 22, withVersion("0.9.0", flatfieldRoi(110))},
    };
}

// Tag 26, cassette flat field: ids that would leave the calibration folder
// or break the settings file.
QVector<HostileRequest> cassetteFlatfieldRequests()
{
    auto withId = [](const QJsonValue& id) {
        QJsonObject request = flatfieldRoi(110);
        request.insert(QStringLiteral("CassetteID"), id);
        return request;
    };
    return {
        {QStringLiteral("id climbing up"), 26, withId(QStringLiteral("../x"))},
        {QStringLiteral("id with a slash"), 26, withId(QStringLiteral("a/b"))},
        {QStringLiteral("id with a backslash"), 26, withId(QStringLiteral("a\\b"))},
        {QStringLiteral("id with a line feed"), 26, withId(QStringLiteral("A12\nX"))},
        {QStringLiteral("id of dots"), 26, withId(QStringLiteral(".."))},
        {QStringLiteral("id of 65 characters"), 26, withId(QString(65, QLatin1Char('A')))},
        {QStringLiteral("width as a word"), 26, [] {
             QJsonObject request = flatfieldRoi(QStringLiteral("wide"));
             request.insert(QStringLiteral("CassetteID"), QStringLiteral("A12"));
             return request;
         }()},
    };
}

// Tag 28, gain calibration: only an LED colour lights the captures.
QVector<HostileRequest> gainCalibrationRequests()
{
    auto calibrate = [](const QJsonValue& color) {
        return withVersion("1.0.0", {{QStringLiteral("ColorToBeUsedForCalibration"), color}});
    };
    return {
        {QStringLiteral("colour 3"), 28, calibrate(3)},
        {QStringLiteral("colour -1"), 28, calibrate(-1)},
        {QStringLiteral("colour past 32 bits"), 28, calibrate(4294967297.0)},
        {QStringLiteral("colour as a word"), 28, calibrate(QStringLiteral("green"))},
        {QStringLiteral("colour missing"), 28, withVersion("1.0.0", {})},
        {QStringLiteral("other version"), 28, withVersion("2.0.0", {{QStringLiteral("ColorToBeUsedForCalibration"), 1}})},
    };
}

// Tag 30, camera linearity: bounded work, times that do not wrap, the ROI
// checked against the frame.
QVector<HostileRequest> cameraLinearityRequests()
{
    auto measure = [](std::initializer_list<std::pair<const char*, QJsonValue>> changes) {
        QJsonObject request = withVersion("1.0.0", {{QStringLiteral("LowerIntegrationTimeMilliseconds"), 5},
                                                    {QStringLiteral("UpperIntegrationTimeMilliseconds"), 45},
                                                    {QStringLiteral("NumberOfMeasuredPoints"), 4},
                                                    {QStringLiteral("MillisecondsToWaitAfterLightIsOn"), 0},
                                                    {QStringLiteral("LightingBrightness"), 40},
                                                    {QStringLiteral("RoiX"), 1096},
                                                    {QStringLiteral("RoiY"), 772},
                                                    {QStringLiteral("RoiWidth"), 400},
                                                    {QStringLiteral("RoiHeight"), 400},
                                                    {QStringLiteral("GetImages"), false},
                                                    {QStringLiteral("Red"), false},
                                                    {QStringLiteral("Green"), true},
                                                    {QStringLiteral("Blue"), false}});
        for (const auto& change : changes) {
            if (change.second.isUndefined())
                request.remove(QLatin1String(change.first));
            else
                request.insert(QLatin1String(change.first), change.second);
        }
        return request;
    };
    return {
        {QStringLiteral("no point"), 30, measure({{"NumberOfMeasuredPoints", 0}})},
        {QStringLiteral("points past 32 bits"), 30, measure({{"NumberOfMeasuredPoints", 4294967297.0}})},
        {QStringLiteral("a million points"), 30, measure({{"NumberOfMeasuredPoints", 1000000}})},
        {QStringLiteral("lower above upper"), 30, measure({{"LowerIntegrationTimeMilliseconds", 46}})},
        {QStringLiteral("microseconds past 32 bits"), 30, measure({{"UpperIntegrationTimeMilliseconds", 4294968}})},
        {QStringLiteral("brightness 256"), 30, measure({{"LightingBrightness", 256}})},
        {QStringLiteral("wait of 49 days"), 30, measure({{"MillisecondsToWaitAfterLightIsOn", 4294967295.0}})},
        {QStringLiteral("GetImages missing"), 30, measure({{"GetImages", QJsonValue::Undefined}})},
        {QStringLiteral("ROI past the frame"), 30, measure({{"RoiX", 2400}})},
        {QStringLiteral("ROI of negative width"), 30, measure({{"RoiWidth", -400}})},
        {QStringLiteral("ROI corner past 32 bits"), 30, measure({{"RoiX", 2147483647}, {"RoiWidth", 2147483647}})},
    };
}

// Tag 31, black level: bounds of the sensor's 16 bits, times that do not wrap.
QVector<HostileRequest> blackLevelRequests()
{
    auto search = [](const QJsonValue& milliseconds, const QJsonValue& lower, const QJsonValue& upper) {
        return withVersion("1.0.0", {{QStringLiteral("IntegrationTimeMilliseconds"), milliseconds},
                                     {QStringLiteral("LowerBLC"), lower},
                                     {QStringLiteral("UpperBLC"), upper}});
    };
    return {
        {QStringLiteral("lower past 16 bits"), 31, search(10, 65546, 65546)},
        {QStringLiteral("upper past 16 bits"), 31, search(10, 0, 65536)},
        {QStringLiteral("negative lower"), 31, search(10, -1, 40)},
        {QStringLiteral("microseconds past 32 bits"), 31, search(4294968, 0, 40)},
        {QStringLiteral("upper as a word"), 31, search(10, 0, QStringLiteral("max"))},
        {QStringLiteral("upper missing"), 31,
         withVersion("1.0.0", {{QStringLiteral("IntegrationTimeMilliseconds"), 10}, {QStringLiteral("LowerBLC"), 0}})},
    };
}

} // namespace

QVector<HostileRequest> hostileRequests()
{
    return integrationTimeRequests() + fixedTimeCaptureRequests() + saturationValueRequests()
           + genericFlatfieldRequests() + cassetteFlatfieldRequests() + gainCalibrationRequests()
           + cameraLinearityRequests() + blackLevelRequests();
}

QString refusalProblem(const HostileRequest& request, const TestSysroot& root)
{
    const QMap<QString, QByteArray> before = root.tree();
    const CommandAnswer answer = exchange(request.tag, request.request);
    QStringList problems;
    const bool parseError = answer.type == 20 && answer.payload == QByteArray(1, char(31));
    const bool errorReply = answer.type == 21 && answer.tag == 14;
    if (!parseError && !errorReply)
        problems << QStringLiteral("answered type %1: %2").arg(answer.type).arg(QString::fromUtf8(answer.payload.left(200)));
    const QMap<QString, QByteArray> after = root.tree();
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (!before.contains(it.key()))
            problems << QStringLiteral("%1 appeared").arg(it.key());
        else if (before.value(it.key()) != it.value())
            problems << QStringLiteral("%1 changed").arg(it.key());
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key()))
            problems << QStringLiteral("%1 went").arg(it.key());
    }
    return problems.join(QStringLiteral("; "));
}

} // namespace KT7Test
