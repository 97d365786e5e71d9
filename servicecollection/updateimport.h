#ifndef SERVICES_UPDATEIMPORT_H
#define SERVICES_UPDATEIMPORT_H

#include <QString>

#include <atomic>
#include <functional>

class QFileInfo;

namespace Services {

// An update package on its way through the package folder ("/tmp"): copied
// there from a stick (or written there by the host link), its signature and
// checksum checked, unpacked into the install folder and handed to the
// updater it carries. Tools run with argument lists, never through a shell.
class UpdateImport
{
public:
    // What a refusal comes down to for the one who brought the package.
    enum class Refusal {
        NoUpdateFolder,
        NoPackage,
        SeveralPackages,
        TooLarge,
        StickUnreadable,
        NoKey,
        NotSigned,
        OtherSigner,
        Damaged,
        NotUnpacked,
        Instrument
    };

    UpdateImport(const QString& packageFolder, const QString& installName);

    // Longest time one unpacking may take before it counts as failed.
    void setUnpackTimeout(int milliseconds);
    int unpackTimeout() const;
    // Larger packages are refused before anything is copied.
    void setSizeLimit(qint64 bytes);

    QString installFolder() const;
    QString updaterPath() const;

    // Copies the only "*.tar.bz2" of the stick's update folder into the
    // package folder, after clear(), checking its signature on the way with
    // the key; the copy holds the signed bytes. Only regular files count;
    // false when there is not exactly one, it is too large or not signed,
    // and then nothing of it is left. goOn, when given, is asked while
    // copying; false stops the copy as a refusal. Every refusal is logged
    // and, when why is given, said there.
    bool importFrom(const QString& stickFolder, const QString& publicKeyPath,
                    const std::function<bool()>& goOn = {}, QString* why = nullptr);
    // Removes the install folder, what checking left and every "*.tar.bz2"
    // and "*.md5sum" of the package folder.
    bool clear();
    // Checks the one package of the package folder and unpacks it; version
    // is the one its update script installs. On failure nothing of the
    // package is left to run; the refusal is logged and said in why. Set
    // from another thread, stop ends the check soon, its tools killed, as a
    // refusal.
    bool prepare(const QString& publicKeyPath, QString& version, QString* why = nullptr,
                 const std::atomic<bool>* stop = nullptr);
    // The refusal a why said by importFrom or prepare begins with; Instrument
    // for any other text.
    static Refusal refusalOf(const QString& why);
    // Starts the updater detached; false when it is missing or cannot start.
    bool execute(const QString& language, const QString& resultFile) const;

    // overrun, when given, says so when the unpacking was ended for running
    // past its limit, and is left empty otherwise.
    bool unpack(const QString& archive, const QString& folder, QString* overrun = nullptr) const;
    // Writes what "md5sum <file>" prints in folder to output in folder;
    // false, and nothing written, once stop is set.
    static bool createChecksum(const QString& file, const QString& output, const QString& folder,
                               const std::atomic<bool>* stop = nullptr);
    static bool compareFiles(const QString& first, const QString& second);
    // A folder with everything in it; true when it is gone (or never was).
    static bool removeDir(const QString& path);

private:
    bool checkAndUnpack(const QString& publicKeyPath, QString& version, QString* why);
    bool takeSigned(const QFileInfo& package, const QString& publicKeyPath, const QString& signedCopy,
                    QString* why);
    bool withinLimit(const QFileInfo& package, QString* why) const;
    bool deletePackages() const;
    QString workFolder() const;
    bool stopped() const;

    QString m_packageFolder;
    QString m_installName;
    int m_unpackTimeoutMs;
    qint64 m_sizeLimit;
    // The package that importFrom checked while copying it.
    QString m_checkedPackage;
    // The stop of the running prepare, null outside it.
    const std::atomic<bool>* m_stop = nullptr;
};

} // namespace Services

#endif // SERVICES_UPDATEIMPORT_H
