#ifndef SETTINGS_LIGHTING_H
#define SETTINGS_LIGHTING_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "common/stagedcolorvalues.h"

// LED brightness settings in the calibration file: the default LED colour,
// a stored and a temporary brightness per colour, and named lighting profiles
// with one brightness per colour and LED group. Nothing is cached between
// calls except the brightnesses and the default colour: every read and write
// opens the file anew, and every write is synced and checked.
// No lock of its own: the measurement worker and the studio
// commands both use it, so callers hold Kt7Util::CameraLock
// (common/cameralock.h) for the whole command or run step.
class SettingsLighting : public QObject
{
    Q_OBJECT
public:
    explicit SettingsLighting(QObject* parent = nullptr);

    void setFilePath(const QString& filePath);
    QString filePath() const;
    // Loads the default colour and the stored brightnesses and makes them the
    // temporary ones as well; may be called again at any time.
    void init();

    Global::Color defaultColor() const;
    // Only red, green and blue are taken; false when refused or not written,
    // and the colour in use is then left as it was.
    bool setDefaultColor(Global::Color color);

    // Temporary brightnesses, the ones in use.
    int brightnessRed() const;
    int brightnessGreen() const;
    int brightnessBlue() const;
    // Throws std::runtime_error for a colour other than red, green, blue.
    int getBrightnessByColor(Global::Color color) const;

    // permanent false: the temporary value, in use at once (its record in the
    // file is written too; a failed record write is logged and nothing more).
    // permanent true: the stored value and its key; false when the key could
    // not be written, and the stored value is then left as it was.
    bool setBrightnessRed(int value, bool permanent);
    bool setBrightnessGreen(int value, bool permanent);
    bool setBrightnessBlue(int value, bool permanent);
    // The temporary brightness of a colour, 5 to 255; throws std::runtime_error
    // for a value outside that range or another colour.
    bool setBrightnessByColor(Global::Color color, int value);

    bool isDirtyRed() const;
    bool isDirtyGreen() const;
    bool isDirtyBlue() const;
    bool isDirty() const;

    // Make the temporary value of each dirty colour permanent; false when a
    // write failed (the colour then stays dirty).
    bool finalizeRed();
    bool finalizeGreen();
    bool finalizeBlue();
    bool finalize();

    // Lighting profiles the file may hold besides the instrument's own
    // "default" and "capture": each store of a profile reads the whole file.
    static constexpr int MaxProfiles = 32;
    // The profile is stored already, is one of the instrument's own, or
    // fewer than MaxProfiles others are stored.
    bool acceptsProfile(const QString& profile) const;

    // One brightness of a lighting profile, key "<profile>/<colour>_group<n>";
    // false, with nothing written, for a profile acceptsProfile refuses.
    bool setBrightness(Global::Color color, int group, int value, const QString& profile);
    // A key missing from the profile "capture" gives the colour's temporary
    // brightness (and throws for another colour), in any other profile 0.
    int brightness(Global::Color color, int group, const QString& profile) const;

    // "red", "green", "blue" in any case; any other name gives 255, ok false
    // and an error line.
    static Global::Color lightingTextToColor(const QString& text, bool& ok);
    // "red", "green", "blue"; any other value gives "undefined", ok false and
    // an error line.
    static QString lightingColorToText(Global::Color color, bool& ok);
    // A colour name read from a settings key: an unknown name gives fallback
    // and an error line, so 255 never gets into a settings object.
    static Global::Color colorFromSetting(const QString& key, const QString& text,
                                          Global::Color fallback);

private:
    bool setBrightnessOf(Global::Color color, int value, bool permanent);
    bool finalizeColor(Global::Color color);
    static QString profileKey(Global::Color color, int group, const QString& profile);

    Global::Color m_defaultColor;
    QString m_filePath;
    Kt7Util::StagedColorValues<int> m_brightness;
};

#endif // SETTINGS_LIGHTING_H
