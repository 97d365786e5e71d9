/*
 * Keeps a table of allowed integer ranges for named settings keys and applies it at three points.
 * remoteRefusal screens text written remotely to a numeric property, read replaces a stored
 * out-of-range number with the default, and admits and write refuse an out-of-range value before
 * anything is saved. Entries are found by object name together with either the property name or
 * the file key. A key missing from the table is unrestricted everywhere except remoteRefusal. Each
 * refusal or replacement leaves a critical Qt log line, and a refused write is also noted with
 * SettingsWriteWatch.
 */
#include "common/settingsrange.h"

#include <algorithm>
#include <iterator>

#include <QDebug>
#include <QFileInfo>
#include <QMetaProperty>
#include <QObject>
#include <QSettings>

#include "common/settingsinifile.h"
#include "common/settingswritewatch.h"

namespace {

using Kt7Util::SettingsRange;

// The camera's frame: image geometry lies inside it.
constexpr int kFrameWidth = 2592;
constexpr int kFrameHeight = 1944;
// A threshold step or an LED brightness is one 8-bit level.
constexpr int kLevels = 255;
// The sensor takes no longer exposure, in milliseconds.
constexpr int kLongestExposureMs = 10000;
// A code of at most 1500 pixels (the longest side the search takes) with at
// least 10 modules a side.
constexpr int kLargestCellSize = 150;

const SettingsRange kRanges[] = {
    {"system", "stepThReadLower", "CaptureBarcode/StepThReadLower", 0, kLevels, 0},
    {"system", "stepThReadUpper", "CaptureBarcode/StepThReadUpper", 0, kLevels, 0},
    {"system", "stepThFindLower", "CaptureBarcode/StepThFindLower", 0, kLevels, 0},
    {"system", "stepThFindUpper", "CaptureBarcode/StepThFindUpper", 0, kLevels, 0},
    {"system", "integrationTime", "CaptureBarcode/IntegrationTime", 1, kLongestExposureMs, 1},
    {"system", "brightnessRed", "CaptureBarcode/BrightnessRed", 0, kLevels, 0},
    {"system", "brightnessGreen", "CaptureBarcode/BrightnessGreen", 0, kLevels, 0},
    {"system", "brightnessBlue", "CaptureBarcode/BrightnessBlue", 0, kLevels, 0},
    {"system", "barcodeROI_X", "CaptureBarcode/BarcodeROI_X", 0, kFrameWidth - 1, 0},
    {"system", "barcodeROI_Y", "CaptureBarcode/BarcodeROI_Y", 0, kFrameHeight - 1, 0},
    {"system", "barcodeROI_W", "CaptureBarcode/BarcodeROI_W", 1, kFrameWidth, 1},
    {"system", "barcodeROI_H", "CaptureBarcode/BarcodeROI_H", 1, kFrameHeight, 1},
    {"system", "prefCellSize", "CaptureBarcode/PrefCellSize", 1, kLargestCellSize, 1},
    {"device", "deviceType", "deviceType", 0, 9999, 0},
    {"device", "maxCountResult", "Results/maxCount", 1, 100000, 100},
    {"device", "maxCountMethod", "Methods/maxCount", 1, 10000, 10},
    {"device", "maxCountEventlog", "EventLog/maxCount", 1, 100000, 100},
    {"device", "maxCountDisplay", "EventLog/maxCountDisplay", 1, 10000, 10},
    {"device", "maxCountUser", "User/maxCount", 1, 1000, 1},
    {"device", "upperSearchAreaHeight", "Cassette/upperSearchAreaHeight", 1, kFrameHeight, 1},
    // 0 product and lot, 1 product only.
    {"device", "cassetteBarcodeCompareOptions", "Cassette/cassetteBarcodeCompareOptions", 0, 1, 0},
    // The brightness screen's slider.
    {"gui", "brightness", "brightness", 10, 100, 10},
    // The shut-down screen's choices: off, 30, 60, 120 minutes.
    {"gui", "DeviceAutoShutdownMode", "DeviceAutoShutdownMode", 0, 3, 0},
    {"gui", "ConnectPort", "ConnectPort", 1, 65535, 1},
};

template<typename Match>
const SettingsRange* findRange(Match match)
{
    // A linear search over the fixed table: the first match wins, so a repeated object/property or
    // object/key pair would hide later entries. Nothing found gives nullptr.
    const auto found = std::find_if(std::begin(kRanges), std::end(kRanges), match);
    return found == std::end(kRanges) ? nullptr : found;
}

bool isNumber(const QMetaProperty& property)
{
    // Enum properties are excluded, so remoteRefusal lets them through without a range check.
    if (property.isEnumType())
        return false;
    switch (property.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString rangeText(int minimum, int maximum)
{
    return QStringLiteral("%1 to %2").arg(minimum).arg(maximum);
}

} // namespace

const SettingsRange* SettingsRange::ofProperty(const QString& object, const QByteArray& property)
{
    return findRange([&](const SettingsRange& range) {
        return object == QLatin1String(range.object) && property == range.property;
    });
}

const SettingsRange* SettingsRange::ofKey(const char* object, const QString& key)
{
    return findRange([&](const SettingsRange& range) {
        return qstrcmp(object, range.object) == 0 && key == QLatin1String(range.key);
    });
}

QString SettingsRange::remoteRefusal(const QObject* settings, const QString& object, const QByteArray& property,
                                     const QString& text)
{
    // A null object, an unknown property or a non-numeric one gives an empty result, meaning no
    // objection.
    const QMetaObject* meta = settings ? settings->metaObject() : nullptr;
    const int index = meta ? meta->indexOfProperty(property.constData()) : -1;
    if (index < 0 || !isNumber(meta->property(index)))
        return QString();
    const SettingsRange* range = ofProperty(object, property);
    // A numeric property missing from the table is refused outright rather than passed unchecked.
    if (!range)
        return QStringLiteral("number without a range");
    bool number = false;
    // Only base 10 is accepted, so "0x10" is no whole number. A double property must also receive
    // an integer text: "2.5" is refused.
    const int value = text.toInt(&number, 10);
    if (!number)
        return QStringLiteral("no whole number");
    // Remote writes are bounded below by remoteMinimum rather than minimum, and the refusal text
    // shows that bound.
    if (value < range->remoteMinimum || value > range->maximum)
        return QStringLiteral("out of range %1").arg(rangeText(range->remoteMinimum, range->maximum));
    return QString();
}

int SettingsRange::read(const QSettings& settings, const char* object, const char* key, int defaultValue)
{
    const QString name = QLatin1String(key);
    // Text that does not parse has already fallen back to the default, with a warning, inside
    // integer(); only the result is range-checked. A stored 300 for a key whose maximum is 255
    // reads as the default, and the line shows the allowed range.
    const int value = SettingsIniFile::integer(settings, name, defaultValue);
    const SettingsRange* range = ofKey(object, name);
    if (!range || range->contains(value))
        return value;
    qCritical().noquote() << QStringLiteral("Out-of-range value %1 for %2 in %3 - allowed are %4 - using %5")
                                 .arg(value)
                                 .arg(name, settings.fileName(), rangeText(range->minimum, range->maximum))
                                 .arg(defaultValue);
    return defaultValue;
}

QVariant SettingsRange::read(const SettingsIniFile& file, const char* object, const SettingsKey& key)
{
    // Only int-typed keys with a table entry take the ranged path; every other key reads as
    // SettingsIniFile::read does. The ranged path opens its own QSettings on the file's path
    // because read(QSettings&) needs one held open.
    if (key.defaultValue.type() != QVariant::Int || !ofKey(object, QLatin1String(key.name)))
        return file.read(key);
    const QSettings settings(file.path(), QSettings::IniFormat);
    return read(settings, object, key.name, key.defaultValue.toInt());
}

bool SettingsRange::admits(const char* object, const char* key, const QVariant& value, const SourceLocation& writer)
{
    const SettingsRange* range = ofKey(object, QLatin1String(key));
    // Unlisted keys and non-Int variants pass, so a number carried as text, such as the QString
    // "300", is not range-checked here.
    if (!range || value.type() != QVariant::Int || range->contains(value.toInt()))
        return true;
    qCritical().noquote() << QFileInfo(QString::fromLocal8Bit(writer.file)).fileName() << writer.line
                          << writer.function << "Refused" << value.toInt() << "for" << key << "- allowed are"
                          << rangeText(range->minimum, range->maximum);
    Kt7Util::SettingsWriteWatch::noteFailure();
    return false;
}

bool SettingsRange::write(const SettingsIniFile& file, const char* object,
                          const std::vector<std::pair<SettingsKey, QVariant>>& values, const SourceLocation& writer)
{
    bool admitted = true;
    for (const auto& [key, value] : values)
        admitted = admits(object, key.name, value, writer) && admitted;
    return admitted && file.write(values, writer);
}
