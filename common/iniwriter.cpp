/*
 * Writes a batch of keys through a QSettings of its own and maps the sync status to a result. A
 * file Qt had to rewrite because of malformed lines still counts as written; an access error or
 * any other status fails.
 */
#include "common/iniwriter.h"

#include <QSettings>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

bool IniWriter::write(const QString& filePath, const Values& values)
{
    QSettings settings(filePath, QSettings::IniFormat);
    for (const auto& value : values)
        settings.setValue(value.first, value.second);
    settings.sync();

    switch (settings.status()) {
    case QSettings::NoError:
        return true;
    case QSettings::FormatError:
        // Qt has rewritten the file with the new values; the lines it could
        // not parse are gone.
        BOOST_LOG_TRIVIAL(warning)
            << boost::format("IniWriter: %1% had malformed lines, rewritten") % filePath.toStdString();
        return true;
    case QSettings::AccessError:
    default:
        // Only the first key is named in the error line, and an empty name when values is empty.
        BOOST_LOG_TRIVIAL(error) << boost::format("IniWriter: Could not write %1% to %2%")
                % (values.empty() ? std::string() : values.front().first.toStdString())
                % filePath.toStdString();
        return false;
    }
}
