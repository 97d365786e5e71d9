/*
 * Checks how HardwareSettings builds, rebinds and reloads its four settings objects from three ini
 * files, each written into a fresh temporary directory. Each test writes its files, calls init
 * with the paths, then compares the getters' pointers, their file paths and values read from those
 * files. One test holds a CameraLock on the main thread while a second thread runs init, so that
 * the reload can be seen waiting on the lock. Log captures are set up before init so that errors
 * it reports are recorded.
 */
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>

#include "common/cameralock.h"
#include "common/hardwaresettings.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_image_processing.h"
#include "common/settings_lighting.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/statewait.h"

class TestHardwareSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void nullBeforeInit();
    void secondInitRepointsOnlyTheLighting();
    void lightingAndCalibrationShareTheFile();
    void badValuesGiveDefaultsAndAnError_data();
    void badValuesGiveDefaultsAndAnError();
    void initWaitsForTheCameraLock();

private:
    QString write(const QString& name, const QByteArray& content);

    // Replaced before every test function, so no test sees files left by another.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestHardwareSettings::init()
{
    // reset deletes the previous directory, and QTemporaryDir removes its files with it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestHardwareSettings::write(const QString& name, const QByteArray& content)
{
    // Returns an empty string when the file cannot be opened; the QFile destructor closes and
    // flushes the file before the path is used.
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

void TestHardwareSettings::nullBeforeInit()
{
    // Never initialised, so every getter is null and no load errors exist yet.
    const HardwareSettings settings;
    QVERIFY(!settings.settingsLighting());
    QVERIFY(!settings.settingsImageProcessing());
    QVERIFY(!settings.settingsCamera());
    QVERIFY(!settings.settingsCalibration());
    QVERIFY(settings.loadErrors().isEmpty());
}

void TestHardwareSettings::secondInitRepointsOnlyTheLighting()
{
    // The hardware and system files are empty, so the distinct values come only from the third
    // file given to init.
    const QString hardware = write("kt7_hardware.ini", "");
    const QString system = write("kt7_system.ini", "");
    // BLC is read back through calibration->blackLevelCorrection(), so calibration takes
    // Camera/BLC from the third file: 21 here, 22 in second.ini.
    const QString first = write("first.ini", "[Lighting]\nRed=11\n[Camera]\nBLC=21\n");
    const QString second = write("second.ini", "[Lighting]\nRed=12\n[Camera]\nBLC=22\n");

    HardwareSettings settings;
    settings.init(hardware, system, first);
    SettingsLighting* lighting = settings.settingsLighting();
    SettingsImageProcessing* imageProcessing = settings.settingsImageProcessing();
    SettingsCamera* camera = settings.settingsCamera();
    SettingsCalibration* calibration = settings.settingsCalibration();
    QCOMPARE(lighting->brightnessRed(), 11);
    QCOMPARE(calibration->blackLevelCorrection(), static_cast<unsigned short>(21));

    // After the second init all four pointers are unchanged, but only lighting follows second.ini
    // (Red 12). Calibration keeps BLC 21 from first.ini, and the other two keep their first paths.
    settings.init(write("other_hw.ini", ""), write("other_sys.ini", ""), second);
    QCOMPARE(settings.settingsLighting(), lighting);
    QCOMPARE(lighting->filePath(), second);
    QCOMPARE(lighting->brightnessRed(), 12);
    QCOMPARE(settings.settingsCalibration(), calibration);
    QCOMPARE(calibration->filePath(), first);
    QCOMPARE(calibration->blackLevelCorrection(), static_cast<unsigned short>(21));
    QCOMPARE(settings.settingsImageProcessing(), imageProcessing);
    QCOMPARE(imageProcessing->filePath(), system);
    QCOMPARE(settings.settingsCamera(), camera);
    QCOMPARE(camera->filePath(), hardware);
}

void TestHardwareSettings::lightingAndCalibrationShareTheFile()
{
    const QString calibrationFile = write("kt7_calibration.ini", "");
    HardwareSettings settings;
    settings.init(write("hw.ini", ""), write("sys.ini", ""), calibrationFile);
    // The two getters return different types, so they are compared as void* to show that two
    // separate objects are bound to the one file.
    QVERIFY(static_cast<void*>(settings.settingsLighting())
            != static_cast<void*>(settings.settingsCalibration()));
    QCOMPARE(settings.settingsLighting()->filePath(), calibrationFile);
    QCOMPARE(settings.settingsCalibration()->filePath(), calibrationFile);
}

void TestHardwareSettings::badValuesGiveDefaultsAndAnError_data()
{
    // The system and calibration byte arrays are prepended to a valid line in their files.
    // errorPart names the object that failed, and thrown is the text of its refusal.
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QByteArray>("calibration");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<QString>("thrown");

    QTest::newRow("unknown barcode type")
        << QByteArray("[Barcode]\nBarcodeTypeForWorkflow=QR_CODE\n") << QByteArray()
        << "image-processing" << "Invalid workflow barcode type \"QR_CODE\"";
    QTest::newRow("even smoothing width")
        << QByteArray("[Measurement]\nSmoothingOverNeighborPixel=-2\n") << QByteArray()
        << "image-processing"
        << "SettingsImageProcessing: The value for Measurement/SmoothingOverNeighborPixel (-2) must be "
           "zero or an odd positive number!";
    QTest::newRow("unknown linearity colour")
        << QByteArray() << QByteArray("[LinearityCheck]\nExecuteCheckForColors=red/white\n")
        << "calibration" << "parseLinearityCheckForColorSetting: Unknown color WHITE";
}

// The start goes on: the refused value takes its default, the rest of its
// file is read, and the reason is kept and logged.
void TestHardwareSettings::badValuesGiveDefaultsAndAnError()
{
    QFETCH(QByteArray, system);
    QFETCH(QByteArray, calibration);
    QFETCH(QString, errorPart);
    QFETCH(QString, thrown);

    // The valid BLC=33 follows the bad line, so reading it back shows that the rest of the file
    // was still parsed.
    const QString calibrationFile = write("kt7_calibration.ini", calibration + "[Camera]\nBLC=33\n");
    const QString systemFile = write("sys.ini", system + "[Cassette]\nMinimumCassetteMeanGrayValue=33\n");
    HardwareSettings settings;
    // Created before init so that both captures see the error init logs.
    KT7Test::ProgramLogCapture log;
    KT7Test::LogCapture qtLog;
    settings.init(write("hw.ini", ""), systemFile, calibrationFile);

    QVERIFY(settings.settingsLighting());
    QVERIFY(settings.settingsCamera());
    QVERIFY(settings.settingsImageProcessing());
    QVERIFY(settings.settingsCalibration());
    // Each row has exactly one bad value, so exactly one error is stored.
    QCOMPARE(settings.loadErrors().size(), 1);
    const QString loadError = settings.loadErrors().first();
    QVERIFY2(loadError.contains(errorPart) && loadError.contains(thrown), qPrintable(loadError));
    QVERIFY(log.errors().contains(loadError));
    // The refusal text is also logged once as a Qt critical message.
    QCOMPARE(qtLog.count(QtCriticalMsg, thrown), 1);

    // Data matrix (6) and 5 are the defaults of the barcode type and the
    // smoothing width; red, green, blue the default check colours.
    QCOMPARE(settings.settingsImageProcessing()->barcodeTypeForWorkflow(), 6);
    QCOMPARE(settings.settingsImageProcessing()->smoothingOverNeighborPixel(), 5);
    QCOMPARE(settings.settingsCalibration()->executeLinrearityCheckForColors(),
             (std::vector<Global::Color>{Global::Red, Global::Green, Global::Blue}));
    // The values that were fine are kept and the objects stay bound to their files.
    QCOMPARE(settings.settingsImageProcessing()->minimumCassetteMeanGrayValue(), 33);
    QCOMPARE(settings.settingsImageProcessing()->filePath(), systemFile);
    QCOMPARE(settings.settingsCalibration()->blackLevelCorrection(), static_cast<unsigned short>(33));
    QCOMPARE(settings.settingsCalibration()->filePath(), calibrationFile);
}

// A reload must not change the optical settings under a step that holds the lock.
void TestHardwareSettings::initWaitsForTheCameraLock()
{
    const QString hardware = write("kt7_hardware.ini", "");
    const QString system = write("kt7_system.ini", "");
    const QString calibration = write("kt7_calibration.ini", "");
    HardwareSettings settings;
    // Atomic because the reload thread writes it while the main thread polls it.
    std::atomic<bool> done(false);
    bool doneWhileLocked = false;
    bool settled = false;
    std::unique_ptr<QThread> reloader;
    {
        // The main thread holds this lock until the closing brace of the block, and init on the
        // reload thread has to wait for it.
        const Kt7Util::CameraLock step;
        reloader.reset(QThread::create([&] {
            settings.init(hardware, system, calibration);
            done = true;
        }));
        reloader->start();
        // The reload either waits in the lock or went past it.
        settled = QTest::qWaitFor([&done] { return done || Kt7Util::CameraLock::waiting() == 1; },
                                  KT7Test::kStateWaitMs);
        // Taken while the lock is still held; true here would mean init ran past the lock.
        doneWhileLocked = done;
    }
    // Called after the lock is released, so the reload can finish; a timeout fails the test.
    QVERIFY(reloader->wait(KT7Test::kStateWaitMs));
    QVERIFY(settled);
    QVERIFY(!doneWhileLocked);
    QVERIFY(done);
    // After the wait init has completed and built the camera settings.
    QVERIFY(settings.settingsCamera());
}

QTEST_GUILESS_MAIN(TestHardwareSettings)
#include "tst_hardwaresettings.moc"
