/*
 * Reads the first two lines of an update script or result file. Each line is read as UTF-8 with
 * its whitespace simplified; the first is split at ';' into a version, and the second is read as a
 * decimal code. An unreadable file gives an empty line, which both parsers refuse.
 */
#include "servicecollection/updaterows.h"

#include <QFile>
#include <QStringList>

namespace Services {

namespace {

QString readLine(QFile& file)
{
    return QString::fromUtf8(file.readLine()).simplified();
}

} // namespace

bool UpdateRows::readFirstRow(const QString& path, QString& version)
{
    QFile file(path);
    QString line;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text) && !file.atEnd())
        line = readLine(file);
    return firstRowVersion(line, version);
}

bool UpdateRows::readSecondRow(const QString& path, int& code)
{
    QFile file(path);
    QString line;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        file.readLine();
        line = readLine(file);
    }
    return secondRowCode(line, code);
}

bool UpdateRows::firstRowVersion(const QString& line, QString& version)
{
    const QStringList fields = line.simplified().split(QLatin1Char(';'));
    if (fields.size() < 3 || fields.first() != QLatin1String("version"))
        return false;
    // e.g. 'version;2;10;x' gives '210'; any fields after the third are ignored.
    version = fields.at(1) + fields.at(2);
    return true;
}

bool UpdateRows::secondRowCode(const QString& line, int& code)
{
    bool ok = false;
    code = line.simplified().toInt(&ok, 10);
    return ok;
}

} // namespace Services
