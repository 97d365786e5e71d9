#ifndef SETTINGS_CAMERA_H
#define SETTINGS_CAMERA_H

#include <cstdint>

#include <QString>
#include <QVariant>

#include "common/global.h"
#include "common/settingslog.h"
#include "common/stagedcolorvalues.h"

// Exposure settings of the camera in the section Camera of the hardware
// settings file: the allowed and the preferred integration-time windows, a
// stored and a temporary integration time per LED colour, image depth,
// dark-pixel threshold, pixel clock, the dummy-camera switch and folder, and
// a debug switch. Everything is read once, at construction; every write is
// synced and checked, and a stored value in memory changes only once the
// file holds it. No lock of its own: the measurement worker and the studio
// commands both use it, so callers hold Kt7Util::CameraLock
// (common/cameralock.h) for the whole command or run step.
//
// A number in the file that does not parse is a bad value: with Throw the
// constructor and reloadParameters() throw, and change nothing; the owner
// records a load error and builds the object again with UseDefault, which
// logs it and takes the key's default.
class SettingsCamera
{
public:
    using OnBadValue = Kt7Util::SettingsLog::OnBadValue;

    explicit SettingsCamera(const QString& filePath, OnBadValue onBadValue = OnBadValue::Throw);
    SettingsCamera(const SettingsCamera&) = delete;
    SettingsCamera& operator=(const SettingsCamera&) = delete;

    QString filePath() const;
    // Loads every value; each colour then starts from the middle of the
    // preferred window as its temporary time.
    void reloadParameters();

    unsigned int maxAllowedIntegrationTime() const;
    unsigned int minAllowedIntegrationTime() const;
    unsigned int preferredLowerIntegrationTime() const;
    unsigned int preferredUpperIntegrationTime() const;

    // Temporary times, the ones in use.
    unsigned int integrationTimeRed() const;
    unsigned int integrationTimeGreen() const;
    unsigned int integrationTimeBlue() const;
    // Throws std::runtime_error for a colour other than red, green, blue.
    unsigned int integrationTimeByColor(Global::Color color) const;

    // A time outside the allowed window (limits included) is refused: false,
    // nothing changed. permanent false: the temporary time, in use at once
    // (a failed write of its record is logged and nothing more).
    // permanent true: the stored time and its key; false when the key could
    // not be written, and the stored time is then left as it was.
    bool setIntegrationTimeRed(unsigned int time, bool permanent);
    bool setIntegrationTimeGreen(unsigned int time, bool permanent);
    bool setIntegrationTimeBlue(unsigned int time, bool permanent);
    // The temporary time of a colour; false for another colour. Time first.
    bool setIntegrationTimeByColor(unsigned int time, Global::Color color);

    bool isDirtyRed() const;
    bool isDirtyGreen() const;
    bool isDirtyBlue() const;
    bool isDirty() const;

    // Make the temporary time of each dirty colour permanent; false when a
    // write failed. A colour whose time could not be written, or lies outside
    // the allowed window (logged, not a failure), stays dirty.
    bool finalizeRed();
    bool finalizeGreen();
    bool finalizeBlue();
    // False when a dirty colour could not be made permanent: its time lies
    // outside the allowed window, or its key could not be written.
    bool finalize();

    std::int8_t imageDepth() const;

    int thresholdMaxDarkPixelValue() const;
    bool setThresholdMaxDarkPixelValue(int value);

    int imageWidth() const;
    int imageHeight() const;

    unsigned short pixelClock() const;
    // Memory only.
    void setPixelClock(unsigned short clock);

    bool dummyCameraInterfaceEnabled() const;
    bool setDummyCameraInterfaceEnabled(bool enabled);
    // Resolved through Kt7Util::SystemPath, like every other system path.
    QString dummyImageFolder() const;
    bool setDummyImageFolder(const QString& folder);

    bool debugEnabled() const;

private:
    // Writes one key; what is in memory changes only after it succeeded.
    bool writeKey(const char* key, const QVariant& value) const;
    // False, with the error line, for a time outside the allowed window.
    bool isAllowed(Global::Color color, unsigned int time) const;
    bool setIntegrationTimeOf(Global::Color color, unsigned int time, bool permanent);
    bool finalizeColor(Global::Color color);

    QString m_filePath;
    OnBadValue m_onBadValue;
    Kt7Util::StagedColorValues<unsigned int> m_integrationTime;
    unsigned int m_maxAllowedIntegrationTime = 0;
    unsigned int m_minAllowedIntegrationTime = 0;
    unsigned int m_preferredLowerIntegrationTime = 0;
    unsigned int m_preferredUpperIntegrationTime = 0;
    std::int8_t m_imageDepth = 0;
    int m_thresholdMaxDarkPixelValue = 0;
    unsigned short m_pixelClock = 54;
    bool m_dummyCameraInterfaceEnabled = false;
    QString m_dummyImageFolder;
    bool m_debugEnabled = false;
};

#endif // SETTINGS_CAMERA_H
