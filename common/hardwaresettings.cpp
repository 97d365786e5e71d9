/*
 * Owns the four optical settings objects and builds them in init under the camera lock. Lighting
 * is created once, then pointed at the calibration file and initialised again on every call. The
 * other three are built only while their pointer is null. A constructor that throws is retried
 * with OnBadValue::UseDefault after the reason is recorded. The destructor frees all four.
 */
#include "common/hardwaresettings.h"

#include <stdexcept>

#include <QDebug>
#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "common/cameralock.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_image_processing.h"
#include "common/settings_lighting.h"

HardwareSettings::HardwareSettings() = default;

HardwareSettings::~HardwareSettings()
{
    // Any pointer handed out by a getter is invalid after this.
    delete m_lighting;
    m_lighting = nullptr;
    delete m_imageProcessing;
    m_imageProcessing = nullptr;
    delete m_camera;
    m_camera = nullptr;
    delete m_calibration;
    m_calibration = nullptr;
}

void HardwareSettings::init(const QString& hardwareFile, const QString& systemFile,
                            const QString& calibrationFile)
{
    // Held for the whole call, so a worker holding the same lock never sees lighting half
    // reloaded.
    const Kt7Util::CameraLock lock;
    if (!m_lighting)
        m_lighting = new SettingsLighting();
    m_lighting->setFilePath(calibrationFile);
    m_lighting->init();

    if (!m_imageProcessing) {
        try {
            // If construction throws, the assignment does not happen and the pointer stays null
            // until the fallback below.
            m_imageProcessing = new SettingsImageProcessing(systemFile);
        } catch (const std::exception& error) {
            recordLoadError("image-processing", systemFile, error);
            m_imageProcessing =
                new SettingsImageProcessing(systemFile, SettingsImageProcessing::OnBadValue::UseDefault);
        }
    }
    if (!m_camera) {
        try {
            m_camera = new SettingsCamera(hardwareFile);
        } catch (const std::exception& error) {
            recordLoadError("camera", hardwareFile, error);
            m_camera = new SettingsCamera(hardwareFile, SettingsCamera::OnBadValue::UseDefault);
        }
    }
    if (!m_calibration) {
        try {
            m_calibration = new SettingsCalibration(calibrationFile);
        } catch (const std::exception& error) {
            recordLoadError("calibration", calibrationFile, error);
            m_calibration = new SettingsCalibration(calibrationFile,
                                                    SettingsCalibration::OnBadValue::UseDefault);
        }
    }
}

SettingsLighting* HardwareSettings::settingsLighting() const { return m_lighting; }
SettingsImageProcessing* HardwareSettings::settingsImageProcessing() const { return m_imageProcessing; }
SettingsCamera* HardwareSettings::settingsCamera() const { return m_camera; }
SettingsCalibration* HardwareSettings::settingsCalibration() const { return m_calibration; }

QStringList HardwareSettings::loadErrors() const
{
    return m_loadErrors;
}

void HardwareSettings::recordLoadError(const char* what, const QString& file,
                                       const std::exception& error)
{
    // e.g. "Bad camera settings in hw.cfg, defaults used: " followed by the exception text.
    const QString text = QStringLiteral("Bad %1 settings in %2, defaults used: %3")
                             .arg(QLatin1String(what), file, QString::fromLocal8Bit(error.what()));
    // The list gets every recorded load error, and each one is also sent to the Boost log and Qt's
    // critical log.
    m_loadErrors << text;
    BOOST_LOG_TRIVIAL(error) << text.toStdString();
    qCritical().noquote() << text;
}
