/*
 * Lists requests the workflow must refuse, each with a name, a command tag, a request object and
 * at times a copy count, and checks one refusal. Per-command builders start from a well-formed
 * request and change one key to an out-of-range, wrongly typed, missing or wrapping value, and
 * hostileRequests joins every group. refusalProblem sends the copies in one envelope through the
 * shared exchange, snapshots the test system root before and after, and reports any answer other
 * than the two refusal forms and any entry that appeared, changed or went.
 */
#include "tests/support/workflow/hostilerequests.h"

#include <initializer_list>
#include <utility>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "tests/support/testsysroot.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"

namespace KT7Test {

namespace {

// Takes the request by value so callers can pass a braced object; an existing V is replaced, since
// QJsonObject::insert overwrites a key.
QJsonObject withVersion(const char* version, QJsonObject request)
{
    request.insert(QStringLiteral("V"), QLatin1String(version));
    return request;
}

// A one-entry list holding colour under Item1 and brightness under Item2, both left as JSON values
// so cases can pass wrong types.
QJsonArray lights(const QJsonValue& color, const QJsonValue& brightness)
{
    return QJsonArray{QJsonObject{{QStringLiteral("Item1"), color}, {QStringLiteral("Item2"), brightness}}};
}

// Tag 20, set integration time.
QVector<HostileRequest> integrationTimeRequests()
{
    // Every case here carries CommandType 18 but the one that tries 19.
    auto set = [](const QJsonValue& milliseconds) {
        return withVersion("1.0.0", {{QStringLiteral("CommandType"), 18},
                                     {QStringLiteral("IntegrationTimeMilliseconds"), milliseconds}});
    };
    // 4294968 ms is 4294968000 µs, just above 4294967295, the largest unsigned 32-bit value; 1e300
    // is past any 64-bit integer.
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
    // 4294967297 is 2^32 + 1, which wraps to colour 1 in 32 bits, and 4294967336 is 2^32 + 40,
    // which wraps to brightness 40, so a silent truncation would turn both into ordinary values.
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
    // 18 is the set subcommand in every case here but the first, which tries 17; 1e12 is far past
    // the 4294967295 a 32-bit value holds.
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

// The four values stay JSON values so a case can pass a huge number or a wrong type for any of
// them.
QJsonObject roiObject(const QJsonValue& x, const QJsonValue& y, const QJsonValue& width, const QJsonValue& height)
{
    return {{QStringLiteral("X"), x}, {QStringLiteral("Y"), y}, {QStringLiteral("W"), width}, {QStringLiteral("H"), height}};
}

// Tag 10, set gray-value target: a valid request on the default regions, changed in one key.
QVector<HostileRequest> setGrayValueTargetRequests()
{
    // The base request at version 4.0.0; every case below copies it and changes or drops exactly
    // one key.
    const QJsonObject valid = withVersion(
        "4.0.0", {{QStringLiteral("EnableLinearityCheck"), true},
                  {QStringLiteral("TestAreaRoi"), roiObject(946, 1712, 110, 110)},
                  {QStringLiteral("TestAreaBackgroundAbsoluteTolerance"), 0.8},
                  {QStringLiteral("LowerIntegrationTimeMicrosec"), 20000},
                  {QStringLiteral("UpperIntegrationTimeMicrosec"), 40000},
                  {QStringLiteral("SeventyFivePercentRoi"), roiObject(946, 1712, 110, 110)},
                  {QStringLiteral("NinetyPercentRoi"), roiObject(1236, 1712, 110, 110)},
                  {QStringLiteral("FiftyPercentRoi"), roiObject(1525, 1707, 110, 110)},
                  {QStringLiteral("FivePercentRoi"), roiObject(1821, 1701, 110, 110)},
                  {QStringLiteral("Color"), 1},
                  {QStringLiteral("TestAreaBackgroundReferenceValue"), 120},
                  {QStringLiteral("FivePercentValue"), 5},
                  {QStringLiteral("FivePercentWarningLevelTolerance"), 4},
                  {QStringLiteral("FivePercentBlockingLevelTolerance"), 5},
                  {QStringLiteral("FiftyPercentValue"), 100},
                  {QStringLiteral("FiftyPercentWarningLevelTolerance"), 4},
                  {QStringLiteral("FiftyPercentBlockingLevelTolerance"), 5},
                  {QStringLiteral("SeventyFivePercentValue"), 120},
                  {QStringLiteral("SeventyFivePercentTolerance"), 1},
                  {QStringLiteral("NinetyPercentValue"), 180},
                  {QStringLiteral("NinetyPercentWarningLevelTolerance"), 4},
                  {QStringLiteral("NinetyPercentBlockingLevelTolerance"), 5}});
    // Each call copies the base before editing, so no case sees another's change.
    auto with = [&valid](const char* key, const QJsonValue& value) {
        QJsonObject changed = valid;
        changed.insert(QLatin1String(key), value);
        return changed;
    };
    // Removing a key rather than nulling it tests absence, not a wrong type.
    auto without = [&valid](const char* key) {
        QJsonObject changed = valid;
        changed.remove(QLatin1String(key));
        return changed;
    };
    // 2550 + 110 = 2660 for the right edge; 2147483600 + 110 = 2147483710, past 2147483647, the
    // largest signed 32-bit int; 4294967296 is 2^32, which wraps to 0; inf goes as a string since
    // JSON has no infinity.
    return {
        {QStringLiteral("colour 3"), 10, with("Color", 3)},
        {QStringLiteral("colour -1"), 10, with("Color", -1)},
        {QStringLiteral("colour past 32 bits"), 10, with("Color", 4294967297.0)},
        {QStringLiteral("90% ROI past the right edge"), 10, with("NinetyPercentRoi", roiObject(2550, 1712, 110, 110))},
        {QStringLiteral("5% ROI wrapping 32 bits"), 10, with("FivePercentRoi", roiObject(2147483600, 1701, 110, 110))},
        {QStringLiteral("test area of negative width"), 10, with("TestAreaRoi", roiObject(946, 1712, -110, 110))},
        {QStringLiteral("ROI X past 32 bits"), 10, with("FiftyPercentRoi", roiObject(4294967296.0, 1707, 110, 110))},
        {QStringLiteral("ROI as an array"), 10, with("SeventyFivePercentRoi", QJsonArray{946, 1712, 110, 110})},
        {QStringLiteral("tolerance not finite"), 10, with("FivePercentWarningLevelTolerance", QStringLiteral("inf"))},
        {QStringLiteral("lower time missing"), 10, without("LowerIntegrationTimeMicrosec")},
        {QStringLiteral("version missing"), 10, without("V")},
    };
}

// Tag 11, get gray-value target.
QVector<HostileRequest> getGrayValueTargetRequests()
{
    // The last case keeps an ordinary colour 1 and differs only in its version, 1.0.0 instead of
    // 2.0.0.
    return {
        {QStringLiteral("colour 3"), 11, withVersion("2.0.0", {{QStringLiteral("Color"), 3}})},
        {QStringLiteral("colour 255"), 11, withVersion("2.0.0", {{QStringLiteral("Color"), 255}})},
        {QStringLiteral("colour as a word"), 11, withVersion("2.0.0", {{QStringLiteral("Color"), QStringLiteral("red")}})},
        {QStringLiteral("colour missing"), 11, withVersion("2.0.0", {})},
        {QStringLiteral("other version"), 11, withVersion("1.0.0", {{QStringLiteral("Color"), 1}})},
    };
}

// Tag 24, linearity check: only the version is read.
QVector<HostileRequest> linearityCheckRequests()
{
    // The empty object has no V at all, while the last case has V as the number 1 rather than a
    // string.
    return {
        {QStringLiteral("version missing"), 24, {}},
        {QStringLiteral("other version"), 24, withVersion("2.0.0", {})},
        {QStringLiteral("version as a number"), 24, {{QStringLiteral("V"), 1}}},
    };
}

// Tag 25, initialization check: only the version is read.
QVector<HostileRequest> initializationCheckRequests()
{
    return {
        {QStringLiteral("version missing"), 25, {}},
        {QStringLiteral("other version"), 25, withVersion("1.0.1", {})},
    };
}

// Tag 29, LED brightness adjustment: refused before its target is stored.
QVector<HostileRequest> brightnessAdjustmentRequests()
{
    // Only colour, target and tolerance vary; the version is fixed at 1.0.0 apart from the case
    // that leaves it out.
    auto adjust = [](const QJsonValue& color, const QJsonValue& target, const QJsonValue& tolerance) {
        return withVersion("1.0.0", {{QStringLiteral("Color"), color},
                                     {QStringLiteral("TargetIntegrationTime"), target},
                                     {QStringLiteral("AbsoluteIntegrationTimeTolerance"), tolerance}});
    };
    // 4294967296 is 2^32 and wraps to 0 in 32 bits; the object-valued target and the missing
    // tolerance test type and presence.
    return {
        {QStringLiteral("colour 3"), 29, adjust(3, 30000, 1000)},
        {QStringLiteral("colour -1"), 29, adjust(-1, 30000, 1000)},
        {QStringLiteral("colour past 32 bits"), 29, adjust(4294967297.0, 30000, 1000)},
        {QStringLiteral("target past 32 bits"), 29, adjust(1, 4294967296.0, 1000)},
        {QStringLiteral("negative tolerance"), 29, adjust(1, 30000, -1000)},
        {QStringLiteral("target as an object"), 29, adjust(1, QJsonObject{{QStringLiteral("us"), 30000}}, 1000)},
        {QStringLiteral("tolerance missing"), 29,
         withVersion("1.0.0", {{QStringLiteral("Color"), 1}, {QStringLiteral("TargetIntegrationTime"), 30000}})},
        {QStringLiteral("version missing"), 29,
         {{QStringLiteral("Color"), 1}, {QStringLiteral("TargetIntegrationTime"), 30000},
          {QStringLiteral("AbsoluteIntegrationTimeTolerance"), 1000}}},
    };
}

// Tag 15, lighting stability measurement.
QVector<HostileRequest> lightingStabilityRequests()
{
    // Starts from two iterations of three captures with images; withVersion runs last, so V is
    // always 1.0.0 whatever key is changed.
    auto measure = [](const char* key, const QJsonValue& value) {
        QJsonObject request{{QStringLiteral("IntegrationTimeMilliseconds"), 30},
                            {QStringLiteral("LightingBrightness"), 30},
                            {QStringLiteral("NumberOfIterations"), 2},
                            {QStringLiteral("NumberOfCapturesPerIteration"), 3},
                            {QStringLiteral("MillisecondsOfPauseAfterIteration"), 0},
                            {QStringLiteral("MillisecondsToWaitAfterLightIsOn"), 0},
                            {QStringLiteral("Red"), false},
                            {QStringLiteral("Green"), true},
                            {QStringLiteral("Blue"), false},
                            {QStringLiteral("GetImages"), true}};
        // QJsonValue::Undefined marks the key to drop, as the images-switch case does.
        if (value.isUndefined())
            request.remove(QLatin1String(key));
        else
            request.insert(QLatin1String(key), value);
        return withVersion("1.0.0", request);
    };
    // 11 captures each over 2 iterations give the 22 captures the case is named for, all with
    // images.
    QJsonObject manyImages = measure("NumberOfCapturesPerIteration", 11);
    // 2147483647 is the largest signed 32-bit int; 2147483647 iterations of 2147483647 captures
    // come to about 4.6e18 frames, with images off so only the count is large.
    QJsonObject endless = measure("NumberOfIterations", 2147483647);
    endless.insert(QStringLiteral("NumberOfCapturesPerIteration"), 2147483647);
    endless.insert(QStringLiteral("GetImages"), false);
    // Keeps the endless iteration count but with zero captures an iteration.
    QJsonObject idle = endless;
    idle.insert(QStringLiteral("NumberOfCapturesPerIteration"), 0);
    // 4000 iterations each followed by a 400 ms pause come to 1,600,000 ms, about 27 minutes, with
    // a single capture each and no images.
    QJsonObject paused = measure("NumberOfIterations", 4000);
    paused.insert(QStringLiteral("NumberOfCapturesPerIteration"), 1);
    paused.insert(QStringLiteral("MillisecondsOfPauseAfterIteration"), 400);
    paused.insert(QStringLiteral("GetImages"), false);
    // 86400000 ms is 24 hours of waiting after the light is on.
    return {
        {QStringLiteral("brightness 256"), 15, measure("LightingBrightness", 256)},
        {QStringLiteral("brightness -1"), 15, measure("LightingBrightness", -1)},
        {QStringLiteral("microseconds past 32 bits"), 15, measure("IntegrationTimeMilliseconds", 4294968)},
        {QStringLiteral("iterations past 32 bits"), 15, measure("NumberOfIterations", 1e300)},
        {QStringLiteral("22 captures with images"), 15, manyImages},
        {QStringLiteral("captures past any text"), 15, endless},
        {QStringLiteral("images switch missing"), 15, measure("GetImages", QJsonValue::Undefined)},
        {QStringLiteral("a wait of a day"), 15, measure("MillisecondsToWaitAfterLightIsOn", 86400000)},
        {QStringLiteral("iterations without captures past any count"), 15, idle},
        {QStringLiteral("pauses past the work of a message"), 15, paused},
    };
}

// Tag 16, drawer feature search (nothing captured before).
QVector<HostileRequest> findFeatureRequests()
{
    // Fixes Y at 1600 and height at 300 and varies only X and width.
    auto search = [](const QJsonValue& x, const QJsonValue& width) {
        return withVersion("1.0.0", {{QStringLiteral("FeaturePosX"), x}, {QStringLiteral("FeaturePosY"), 1600},
                                     {QStringLiteral("FeatureWidth"), width}, {QStringLiteral("FeatureHeight"), 300}});
    };
    // The first case is well formed; with nothing captured before it has no image to search.
    return {
        {QStringLiteral("no image"), 16, search(2000, 300)},
        {QStringLiteral("width 0"), 16, search(2000, 0)},
        {QStringLiteral("left of the image"), 16, search(-100, 300)},
        {QStringLiteral("position past 32 bits"), 16, search(4294967296.0, 300)},
        {QStringLiteral("width as a word"), 16, search(2000, QStringLiteral("wide"))},
    };
}

// Tag 17, drawer settings.
QVector<HostileRequest> drawerSettingsRequests()
{
    // Everything but CommandType and Radius is fixed, so each case isolates one of those two keys.
    auto settings = [](const QJsonValue& type, const QJsonValue& radius) {
        return withVersion("1.0.0", {{QStringLiteral("CommandType"), type},
                                     {QStringLiteral("DrawerDetectionEnabled"), true},
                                     {QStringLiteral("FeatureCenterX"), 2158},
                                     {QStringLiteral("FeatureCenterY"), 1760},
                                     {QStringLiteral("Radius"), radius},
                                     {QStringLiteral("RadiusAbsoluteTolerance"), 11},
                                     {QStringLiteral("FeatureReferencePositionMaxAbsoluteDeviation"), 15}});
    };
    // 1e300 is past any 64-bit integer and past a float's largest finite value of about 3.4e38;
    // 1e30 fits a float but is far beyond any frame size.
    return {
        {QStringLiteral("get, which does not exist"), 17, settings(19, 65)},
        {QStringLiteral("command type past 64 bits"), 17, settings(1e300, 65)},
        {QStringLiteral("command type as a word"), 17, settings(QStringLiteral("set"), 65)},
        {QStringLiteral("radius past float"), 17, settings(18, 1e300)},
        {QStringLiteral("radius as an array"), 17, settings(18, QJsonArray{65})},
        {QStringLiteral("radius past the frame"), 17, settings(18, 1e30)},
        {QStringLiteral("negative radius"), 17, settings(18, -65)},
    };
}

// Tag 21, cassette orientation check (no cassette found before).
QVector<HostileRequest> orientationRequests()
{
    // Fixes X 230, Y 220 and W 160 and varies only the feature type T and the height.
    auto check = [](const QJsonValue& type, const QJsonValue& height) {
        return withVersion("1.0.0", {{QStringLiteral("T"), type}, {QStringLiteral("X"), 230}, {QStringLiteral("Y"), 220},
                                     {QStringLiteral("W"), 160}, {QStringLiteral("H"), height}});
    };
    // The last case is otherwise valid, with type 0 and height 160 like the first's size.
    return {
        {QStringLiteral("feature type 1"), 21, check(1, 160)},
        {QStringLiteral("feature type past 32 bits"), 21, check(4294967296.0, 160)},
        {QStringLiteral("height past float"), 21, check(0, 1e300)},
        {QStringLiteral("height as a word"), 21, check(0, QStringLiteral("tall"))},
        {QStringLiteral("no cassette found"), 21, check(0, 160)},
    };
}

// Tag 23, lighting check: it reads nothing but the version.
QVector<HostileRequest> lightingCheckRequests()
{
    // An empty object carries no version; the second case carries only a version other than 1.0.0.
    return {
        {QStringLiteral("version missing"), 23, QJsonObject{}},
        {QStringLiteral("other version"), 23, withVersion("1.0.1", {})},
    };
}

// Tag 34, cassette ids.
QVector<HostileRequest> cassetteIdRequests()
{
    auto ids = [](const QJsonValue& type) { return withVersion("1.0.0", {{QStringLiteral("SubcommandType"), type}}); };
    // 1e12 is far past 2^32, about 4.29e9; an object where a number belongs tests type.
    return {
        {QStringLiteral("subcommand missing"), 34, withVersion("1.0.0", {})},
        {QStringLiteral("subcommand past 32 bits"), 34, ids(1e12)},
        {QStringLiteral("subcommand as an object"), 34, ids(QJsonObject{{QStringLiteral("get"), 19}})},
    };
}

// A region at 100, 100 of height 110 with only the width varied, all at version 1.0.0.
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
    // Built and then stripped, since flatfieldRoi always sets Height.
    QJsonObject heightMissing = flatfieldRoi(110);
    heightMissing.remove(QStringLiteral("Height"));
    // 4294967406 is 2^32 + 110 and wraps to an ordinary width of 110 in 32 bits; the last case
    // overwrites flatfieldRoi's 1.0.0 with 0.9.0.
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
    // Each id case keeps the valid region and changes only CassetteID, so only the id can cause
    // the refusal.
    auto withId = [](const QJsonValue& id) {
        QJsonObject request = flatfieldRoi(110);
        request.insert(QStringLiteral("CassetteID"), id);
        return request;
    };
    // The id cases differ only in CassetteID: a parent step, either path separator, a line feed, a
    // bare "..", and 65 repeated letters.
    return {
        {QStringLiteral("id climbing up"), 26, withId(QStringLiteral("../x"))},
        {QStringLiteral("id with a slash"), 26, withId(QStringLiteral("a/b"))},
        {QStringLiteral("id with a backslash"), 26, withId(QStringLiteral("a\\b"))},
        {QStringLiteral("id with a line feed"), 26, withId(QStringLiteral("A12\nX"))},
        {QStringLiteral("id of dots"), 26, withId(QStringLiteral(".."))},
        {QStringLiteral("id of 65 characters"), 26, withId(QString(65, QLatin1Char('A')))},
        {QStringLiteral("width as a word"), 26, [] {
             // The immediately invoked lambda pairs an ordinary id with a wrongly typed width, so
             // here only the region can cause the refusal.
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
    // The last case is one valid request sent twice in one message through its copy count of 2, so
    // only the repetition is hostile.
    return {
        {QStringLiteral("colour 3"), 28, calibrate(3)},
        {QStringLiteral("colour -1"), 28, calibrate(-1)},
        {QStringLiteral("colour past 32 bits"), 28, calibrate(4294967297.0)},
        {QStringLiteral("colour as a word"), 28, calibrate(QStringLiteral("green"))},
        {QStringLiteral("colour missing"), 28, withVersion("1.0.0", {})},
        {QStringLiteral("other version"), 28, withVersion("2.0.0", {{QStringLiteral("ColorToBeUsedForCalibration"), 1}})},
        {QStringLiteral("two in one message"), 28, calibrate(1), 2},
    };
}

// Tag 30, camera linearity: bounded work, times that do not wrap, the ROI
// checked against the frame.
QVector<HostileRequest> cameraLinearityRequests()
{
    // Changes apply in order onto a base of 4 points from 5 to 45 ms over a 400 by 400 region at
    // 1096, 772; an Undefined value removes the key instead of setting it.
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
    // 4294967295 ms is about 49.7 days; 64 points at 60000 ms each make 3,840,000 ms, 64 minutes
    // of exposure; 2147483647 + 2147483647 = 4294967294, past signed 32 bits; RoiX 2400 + 400 =
    // 2800.
    return {
        {QStringLiteral("no point"), 30, measure({{"NumberOfMeasuredPoints", 0}})},
        {QStringLiteral("points past 32 bits"), 30, measure({{"NumberOfMeasuredPoints", 4294967297.0}})},
        {QStringLiteral("a million points"), 30, measure({{"NumberOfMeasuredPoints", 1000000}})},
        {QStringLiteral("lower above upper"), 30, measure({{"LowerIntegrationTimeMilliseconds", 46}})},
        {QStringLiteral("microseconds past 32 bits"), 30, measure({{"UpperIntegrationTimeMilliseconds", 4294968}})},
        {QStringLiteral("brightness 256"), 30, measure({{"LightingBrightness", 256}})},
        {QStringLiteral("wait of 49 days"), 30, measure({{"MillisecondsToWaitAfterLightIsOn", 4294967295.0}})},
        {QStringLiteral("a minute's wait after 64 points up to 2 s"), 30,
         measure({{"MillisecondsToWaitAfterLightIsOn", 60000}, {"NumberOfMeasuredPoints", 64},
                  {"UpperIntegrationTimeMilliseconds", 2000}})},
        {QStringLiteral("64 points of a minute's exposure"), 30,
         measure({{"NumberOfMeasuredPoints", 64}, {"LowerIntegrationTimeMilliseconds", 60000},
                  {"UpperIntegrationTimeMilliseconds", 60000}})},
        {QStringLiteral("GetImages missing"), 30, measure({{"GetImages", QJsonValue::Undefined}})},
        {QStringLiteral("ROI past the frame"), 30, measure({{"RoiX", 2400}})},
        {QStringLiteral("ROI of negative width"), 30, measure({{"RoiWidth", -400}})},
        {QStringLiteral("ROI corner past 32 bits"), 30, measure({{"RoiX", 2147483647}, {"RoiWidth", 2147483647}})},
    };
}

// Tag 31, black level: bounds of the sensor's 16 bits, times that do not wrap.
QVector<HostileRequest> blackLevelRequests()
{
    // Varies the integration time and the two bounds, all left as JSON values for wrong types.
    auto search = [](const QJsonValue& milliseconds, const QJsonValue& lower, const QJsonValue& upper) {
        return withVersion("1.0.0", {{QStringLiteral("IntegrationTimeMilliseconds"), milliseconds},
                                     {QStringLiteral("LowerBLC"), lower},
                                     {QStringLiteral("UpperBLC"), upper}});
    };
    // 65546 is 65536 + 10 and wraps to 10 in 16 bits; 65536 is one past 65535, the largest 16-bit
    // value; 0 to 3100 inclusive is 3101 values, 18606 frames at six each.
    return {
        {QStringLiteral("lower past 16 bits"), 31, search(10, 65546, 65546)},
        {QStringLiteral("upper past 16 bits"), 31, search(10, 0, 65536)},
        {QStringLiteral("negative lower"), 31, search(10, -1, 40)},
        {QStringLiteral("the sensor's whole range"), 31, search(10, 0, 65535)},
        // Six frames a value, each at least the sensor's readout.
        {QStringLiteral("3101 values at 1 ms"), 31, search(1, 0, 3100)},
        {QStringLiteral("microseconds past 32 bits"), 31, search(4294968, 0, 40)},
        {QStringLiteral("upper as a word"), 31, search(10, 0, QStringLiteral("max"))},
        {QStringLiteral("upper missing"), 31,
         withVersion("1.0.0", {{QStringLiteral("IntegrationTimeMilliseconds"), 10}, {QStringLiteral("LowerBLC"), 0}})},
    };
}

// Messages that ask for more work than one message may do: refused before
// any of their commands runs.
QVector<HostileRequest> messageWorkRequests()
{
    // Tag 0 with 32 under NAI and FC false; only UseGrayValueTarget varies between the two capture
    // cases.
    auto capture = [](const QJsonValue& grayValueTarget) {
        return withVersion("2.0.0", {{QStringLiteral("NAI"), 32},
                                     {QStringLiteral("FC"), false},
                                     {QStringLiteral("UseGrayValueTarget"), grayValueTarget}});
    };
    // Covers 0, 0 to 2592 by 1944 with kernel size 101, the widest kernel in the case names, and
    // FindAreaOfInterest on.
    const QJsonObject widestRectangleSearch =
        withVersion("1.0.0", {{QStringLiteral("RoiPosX"), 0},
                              {QStringLiteral("RoiPosY"), 0},
                              {QStringLiteral("RoiWidth"), 2592},
                              {QStringLiteral("RoiHeight"), 1944},
                              {QStringLiteral("SmoothingKernelSize"), 101},
                              {QStringLiteral("FindAreaOfInterest"), true}});
    // Each request here is sent as many times as its fourth value, all in one envelope, so the
    // repetition rather than any single request makes the work too large.
    return {
        {QStringLiteral("16 captures of 32 frames"), 0, capture(false), 16},
        {QStringLiteral("3 captures of 32 frames at the gray-value target"), 0, capture(true), 3},
        {QStringLiteral("16 rectangle searches at the widest kernel"), 27, widestRectangleSearch, 16},
        {QStringLiteral("4 rectangle searches at the widest kernel"), 27, widestRectangleSearch, 4},
    };
}

} // namespace

// The order of the groups only sets the order of the list; each group builds its cases
// independently.
QVector<HostileRequest> hostileRequests()
{
    return integrationTimeRequests() + fixedTimeCaptureRequests() + saturationValueRequests()
           + lightingStabilityRequests() + findFeatureRequests() + drawerSettingsRequests() + orientationRequests()
           + lightingCheckRequests() + cassetteIdRequests() + setGrayValueTargetRequests()
           + getGrayValueTargetRequests() + linearityCheckRequests() + brightnessAdjustmentRequests()
           + initializationCheckRequests() + genericFlatfieldRequests() + cassetteFlatfieldRequests()
           + gainCalibrationRequests() + cameraLinearityRequests() + blackLevelRequests() + messageWorkRequests();
}

QString refusalProblem(const HostileRequest& request, const TestSysroot& root)
{
    // Snapshot of the entries under the root with their contents, compared with a second one after
    // the exchange.
    const QMap<QString, QByteArray> before = root.tree();
    QStringList commands;
    // All copies are identical and go in one envelope, so a copy count tests per-message limits.
    for (int i = 0; i < request.copies; ++i)
        commands << serializedCommand(request.tag, request.request);
    // Runs through the shared studio pipeline, so state left by earlier cases carries over into
    // this one.
    const CommandAnswer answer = exchange(commands);
    QStringList problems;
    // Two answers count as a refusal: a type-20 frame whose whole payload is the single byte 31,
    // or a type-21 reply with tag 14.
    const bool parseError = answer.type == 20 && answer.payload == QByteArray(1, char(31));
    const bool errorReply = answer.type == 21 && answer.tag == 14;
    if (!parseError && !errorReply)
        problems << QStringLiteral("answered type %1: %2").arg(answer.type).arg(QString::fromUtf8(answer.payload.left(200)));
    const QMap<QString, QByteArray> after = root.tree();
    // This pass finds entries that are new or whose contents differ; the next finds entries that
    // were removed.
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
    // Empty when nothing went wrong; otherwise every problem joined by "; ", as in "x appeared; y
    // changed".
    return problems.join(QStringLiteral("; "));
}

} // namespace KT7Test
