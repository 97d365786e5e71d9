#include "tests/support/workflow/hostilerequests.h"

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

} // namespace

QVector<HostileRequest> hostileRequests()
{
    return integrationTimeRequests() + fixedTimeCaptureRequests() + saturationValueRequests();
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
