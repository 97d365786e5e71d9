#ifndef GUISETTINGS_H
#define GUISETTINGS_H

#include <QObject>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

#include "common/global.h"
#include "common/guarded.h"
#include "common/sourcelocation.h"

// The operator's preferences and the GUI-side switches ("GuiSettings.cfg").
// Only the path is kept: every read and every write opens the file anew, so a
// value written through one object is seen at once through any other.
// The property names are used by the remote settings commands: keep them.
// Every key, default and type stands once, in the table of the source; a
// write of an enumeration outside its values is refused there. A setter that
// saves answers whether the value is stored: false when it was refused or the
// save failed, and the file keeps what it held. The keys a screen saves
// together have a setter of their own that stores them in one save, all or
// none.
class GuiSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Global::TestMode WorkflowOrderMode READ workflowOrderMode WRITE setWorkflowOrderMode)
    Q_PROPERTY(Global::SkipIncubationMode SkipIncubationMode READ skipIncubationMode WRITE setSkipIncubationMode)
    Q_PROPERTY(QString DateFormat READ dateFormat WRITE setDateFormat)
    Q_PROPERTY(QString SelectedLanguage READ selectedLanguage WRITE setSelectedLanguage)
    Q_PROPERTY(QString SelectedLocale READ selectedLocale WRITE setSelectedLocale)
    Q_PROPERTY(bool UacActive READ isUacActive WRITE setUacActive)
    Q_PROPERTY(QString CurrentUser READ currentUser WRITE setCurrentUser)
    Q_PROPERTY(QString CurrentRole READ currentRole WRITE setCurrentRole)
    Q_PROPERTY(Global::IdTypeMode IdTypeMode READ idType WRITE setIdType)
    Q_PROPERTY(int brightness READ currentBrightness WRITE setBrightness)
    Q_PROPERTY(int DeviceAutoShutdownMode READ deviceAutoShutdownMode WRITE setDeviceAutoShutdownMode)
    Q_PROPERTY(bool UserLogOutMode READ userLogOutMode WRITE setUserLogOutMode)
    Q_PROPERTY(bool SshServiceDisabled READ sshServiceDisabled WRITE setSshServiceDisabled)
    Q_PROPERTY(bool StudioCommunicationDisabled READ studioCommunicationDisabled WRITE setStudioCommunicationDisabled)
    Q_PROPERTY(bool ConnectDisabled READ connectDisabled WRITE setConnectDisabled)
    Q_PROPERTY(QString ConnectIp READ connectIp WRITE setConnectIp)
    Q_PROPERTY(int ConnectPort READ connectPort WRITE setConnectPort)
    Q_PROPERTY(bool CassetteBarcodeCheckEnabled READ getCheckCassetteBarcode WRITE setCheckCassetteBarcode)
    Q_PROPERTY(bool OrientationCheckEnabled READ getOrientationCheckEnabled WRITE setOrientationCheckEnabled)

public:
    explicit GuiSettings(QObject* parent = nullptr);

    void init(const QString& path);
    QString filePath() const;

    bool containsKey(const QString& key) const;

    Global::TestMode workflowOrderMode() const;
    bool setWorkflowOrderMode(Global::TestMode mode);
    Global::SkipIncubationMode skipIncubationMode() const;
    bool setSkipIncubationMode(Global::SkipIncubationMode mode);
    // Only formats of date letters and separators: one read from the file
    // otherwise gives the default, one set otherwise is refused.
    QString dateFormat() const;
    bool setDateFormat(const QString& format);
    QString selectedLanguage() const;
    bool setSelectedLanguage(const QString& language);
    QString selectedLocale() const;
    bool setSelectedLocale(const QString& locale);
    bool isUacActive() const;
    bool setUacActive(bool active);
    // The signed-in user's id: in this object's memory only (a run and an
    // event-log row name it), "ADMIN" until a sign-in sets it. Whatever the
    // file holds under "CurrentUser" names nobody.
    QString currentUser() const;
    void setCurrentUser(const QString& user);
    // The signed-in user's role: in this object's memory only, empty until a
    // sign-in sets it. Whatever the file holds under "CurrentRole" grants nothing.
    QString currentRole() const;
    void setCurrentRole(const QString& role);
    Global::IdTypeMode idType() const;
    bool setIdType(Global::IdTypeMode type);
    int currentBrightness() const;
    bool setBrightness(int brightness);
    int deviceAutoShutdownMode() const;
    bool setDeviceAutoShutdownMode(int mode);
    bool userLogOutMode() const;
    bool setUserLogOutMode(bool enabled);
    bool sshServiceDisabled() const;
    bool setSshServiceDisabled(bool disabled);
    bool studioCommunicationDisabled() const;
    bool setStudioCommunicationDisabled(bool disabled);
    bool connectDisabled() const;
    bool setConnectDisabled(bool disabled);
    QString connectIp() const;
    bool setConnectIp(const QString& ip);
    int connectPort() const;
    bool setConnectPort(int port);
    bool getCheckCassetteBarcode() const;
    bool setCheckCassetteBarcode(bool enabled);
    bool getOrientationCheckEnabled() const;
    bool setOrientationCheckEnabled(bool enabled);

    // The keys a screen saves together, in one save, all or none: true when
    // every value is stored; false when one was refused or the save failed,
    // and then none is.
    // The security screen's remote entry points: SSH and the studio link.
    bool setSecurity(bool sshServiceDisabled, bool studioCommunicationDisabled);
    // The laboratory host: the link off or on, its address and port.
    bool setConnect(bool disabled, const QString& ip, int port);
    // The interface language and the locale that goes with it.
    bool setLanguage(const QString& language, const QString& locale);
    // The cassette checks of the order mode: barcode and orientation.
    bool setCassetteChecks(bool barcodeCheck, bool orientationCheck);

private:
    // Rows of the key table, in property order.
    enum Key {
        WorkflowOrderModeKey,
        SkipIncubationModeKey,
        DateFormatKey,
        SelectedLanguageKey,
        SelectedLocaleKey,
        UacActiveKey,
        IdTypeKey,
        BrightnessKey,
        DeviceAutoShutdownModeKey,
        UserLogOutModeKey,
        SshServiceDisabledKey,
        StudioCommunicationDisabledKey,
        ConnectDisabledKey,
        ConnectIpKey,
        ConnectPortKey,
        CassetteBarcodeCheckEnabledKey,
        OrientationCheckEnabledKey,
        KeyCount
    };

    QVariant read(Key key) const;
    // True when the value is in the file; false when it was refused or not saved (logged).
    bool store(Key key, const QVariant& value, const Kt7Util::SourceLocation& setter) const;
    // Every value checked first, then all stored in one save: true when all
    // are in the file; otherwise none was written (logged).
    bool store(std::initializer_list<std::pair<Key, QVariant>> values, const Kt7Util::SourceLocation& setter) const;

    QString m_filePath;
    // Read by the measurement worker and the event log too.
    Kt7Util::Guarded<QString> m_currentUser;
    QString m_currentRole;
};

#endif // GUISETTINGS_H
