/*
 * Builds a region's four setting keys once from a prefix and reads or lists the coordinates under
 * them; the QSettings read wraps the file in a SettingsNumber with the UseDefault policy and
 * defers to the other read.
 */
#include "common/settingsroi.h"

#include <QSettings>

// For example, prefix "Roi" with positionWord "Pos" gives "RoiXPos", "RoiYPos", "RoiWidth" and
// "RoiHeight".
SettingsRoi::SettingsRoi(const QString& prefix, const QString& positionWord)
    : m_x(prefix + QLatin1Char('X') + positionWord)
    , m_y(prefix + QLatin1Char('Y') + positionWord)
    , m_width(prefix + QLatin1String("Width"))
    , m_height(prefix + QLatin1String("Height"))
{
}

cv::Rect_<int> SettingsRoi::read(const Kt7Util::SettingsNumber& number, const cv::Rect_<int>& defaults) const
{
    return cv::Rect_<int>(number.toInt(m_x, defaults.x), number.toInt(m_y, defaults.y),
                          number.toInt(m_width, defaults.width), number.toInt(m_height, defaults.height));
}

cv::Rect_<int> SettingsRoi::read(const QSettings& settings, const cv::Rect_<int>& defaults) const
{
    // "SettingsRoi" names this reader in the error line for a value that is not a number.
    return read(Kt7Util::SettingsNumber(settings, Kt7Util::SettingsLog::OnBadValue::UseDefault, "SettingsRoi"),
                defaults);
}

Kt7Util::SettingsIniFile::Values SettingsRoi::values(const cv::Rect_<int>& roi) const
{
    return { { m_x, roi.x }, { m_y, roi.y }, { m_width, roi.width }, { m_height, roi.height } };
}

const QString& SettingsRoi::key(int cv::Rect_<int>::*coordinate) const
{
    if (coordinate == &cv::Rect_<int>::x)
        return m_x;
    if (coordinate == &cv::Rect_<int>::y)
        return m_y;
    if (coordinate == &cv::Rect_<int>::width)
        return m_width;
    // Any member pointer other than x, y and width falls through to the height key.
    return m_height;
}
