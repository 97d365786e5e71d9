#include "common/backlightcontrol.h"

#include <algorithm>

#include <QFile>
#include <QRegularExpression>

namespace {

// Longer than any brightness value with its line end.
constexpr qint64 kLongestBrightnessText = 16;

// Whether the file may take a brightness: missing, or holding nothing but a
// number. A database or settings file named as the backlight is not truncated.
bool holdsBrightness(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.read(kLongestBrightnessText + 1);
    if (file.error() != QFileDevice::NoError || content.size() > kLongestBrightnessText)
        return false;
    const QByteArray text = content.trimmed();
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool BacklightControl::write(const QString& path, int value)
{
    if (!holdsBrightness(path))
        return false;
    QFile file(path);
    // Unbuffered, so that a value the driver refuses fails the write itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    const QByteArray text = QByteArray::number(value);
    const bool written = file.write(text) == text.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

int BacklightControl::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DefaultBrightness;
    const QString line = QString::fromUtf8(file.readLine());
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch match = digits.match(line);
    if (!match.hasMatch())
        return DefaultBrightness;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? value : DefaultBrightness;
}
