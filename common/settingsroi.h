#ifndef SETTINGSROI_H
#define SETTINGSROI_H

#include <QString>

#include <opencv2/core/types.hpp>

#include "common/settingsinifile.h"
#include "common/settingsnumber.h"

class QSettings;

// A region of interest (pixels of the full camera image) kept in a settings
// file as four integer keys: x, y, width, height.
class SettingsRoi
{
public:
    // The four keys of a region: prefix + "X" + positionWord, prefix + "Y" +
    // positionWord, prefix + "Width", prefix + "Height". The files spell the
    // position "Pos" in some groups and "Position" in others.
    SettingsRoi(const QString& prefix, const QString& positionWord);

    const QString& xKey() const { return m_x; }
    const QString& yKey() const { return m_y; }
    const QString& widthKey() const { return m_width; }
    const QString& heightKey() const { return m_height; }

    // Each coordinate read as an integer; an absent key gives its default, a
    // value that is not a number is a bad value of the reader's policy.
    cv::Rect_<int> read(const Kt7Util::SettingsNumber& number, const cv::Rect_<int>& defaults) const;
    // As above; a value that is not a number is logged and takes its default.
    cv::Rect_<int> read(const QSettings& settings, const cv::Rect_<int>& defaults) const;
    // The four values in the order x, y, width, height.
    Kt7Util::SettingsIniFile::Values values(const cv::Rect_<int>& roi) const;
    // The key of one coordinate (&cv::Rect_<int>::x and so on).
    const QString& key(int cv::Rect_<int>::*coordinate) const;

private:
    QString m_x;
    QString m_y;
    QString m_width;
    QString m_height;
};

#endif // SETTINGSROI_H
