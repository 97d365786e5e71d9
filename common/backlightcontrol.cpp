#include "common/backlightcontrol.h"

#include <QFile>
#include <QRegularExpression>

bool BacklightControl::write(const QString& path, int value)
{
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
