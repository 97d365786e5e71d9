/*
 * Carries an update package through the package folder in two calls. importFrom takes the one
 * regular *.tar.bz2 from the stick, empties the folder with clear(), copies the package while
 * checking its signature, and notes the copy in m_checkedPackage. prepare then runs checkAndUnpack
 * with the caller's stop held in m_stop: the package is moved (or copied and verified) into the
 * work folder, unpacked, its inner archive's MD5 compared with the shipped .md5sum, the inner
 * archive unpacked into the package folder, and update.cfg checked and read for the version. Every
 * refusal goes through UPDATE_REFUSE, whose text begins with a lead that refusalOf reads back.
 */
#include "servicecollection/updateimport.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>

#include "common/savefilecommit.h"
#include "common/systemcommand.h"
#include "common/systempath.h"
#include "common/updatescriptcheck.h"
#include "servicecollection/packagesignature.h"
#include "servicecollection/updaterows.h"

namespace Services {

namespace {

// Default for m_unpackTimeoutMs, one minute; setUnpackTimeout replaces it.
constexpr int kUnpackTimeoutMs = 60000;
// Default size limit of 1024 × 1024 × 1024 = 1073741824 bytes; a package of exactly that size
// still passes, as withinLimit compares with <=.
constexpr qint64 kDefaultSizeLimit = qint64(1024) * 1024 * 1024;
// Read at a time for the checksum, between two looks at the stop.
constexpr qint64 kChecksumChunk = 1024 * 1024;
// Below the package folder; it holds the signed copy while it is checked and the outer archive's
// unpacked content.
const char kWorkFolder[] = "update-package";
const char kSignedCopy[] = "signed.tar.bz2";
const char kContentFolder[] = "content";
// Looked for inside the install folder; checked by UpdateScriptCheck and its first line read for
// the version.
const char kScript[] = "update.cfg";
const char kUpdater[] = "Updater";
// Only its existence, after SystemPath::resolve, matters: it chooses execute's two-stage start.
const char kStartScript[] = "/opt/Device/isw/bin/start_updater.sh";

// The same table is searched both ways, by refusalLead and by refusalOf, so changing a lead
// changes both the shown text and how it is read back.
struct RefusalLead
{
    UpdateImport::Refusal refusal;
    const char* lead;
};

// A why reaches the screen as text alone; it begins with its refusal's lead,
// by which it is told apart there. The details after it are for service.
const RefusalLead kRefusalLeads[] = {
    {UpdateImport::Refusal::NoUpdateFolder, "No update folder on the USB stick"},
    {UpdateImport::Refusal::NoPackage, "No update package (*.tar.bz2)"},
    {UpdateImport::Refusal::SeveralPackages, "More than one update package"},
    {UpdateImport::Refusal::TooLarge, "Update file too large"},
    {UpdateImport::Refusal::StickUnreadable, "USB stick removed or not readable"},
    {UpdateImport::Refusal::NoKey, "No update key on the instrument"},
    {UpdateImport::Refusal::NotSigned, "Package not signed"},
    {UpdateImport::Refusal::OtherSigner, "Signature check failed"},
    {UpdateImport::Refusal::Damaged, "Package damaged"},
    {UpdateImport::Refusal::NotUnpacked, "Unpack file failed"},
    {UpdateImport::Refusal::Instrument, "Update could not be prepared"},
};

// Linear search; the table has an entry for each of the eleven Refusal values, so the empty return
// is not reached for them.
QString refusalLead(UpdateImport::Refusal refusal)
{
    for (const RefusalLead& entry : kRefusalLeads) {
        if (entry.refusal == refusal)
            return QLatin1String(entry.lead);
    }
    return QString();
}

// Logs why a package is refused, says it to the caller and answers false.
#define UPDATE_REFUSE(why, refusal, detail) refused(why, refusal, detail, __LINE__, Q_FUNC_INFO)

// Builds the lead plus '.' when there is no detail, otherwise the lead, ': ' and the detail; e.g.
// TooLarge with detail '5 bytes, at most 4.' gives 'Update file too large: 5 bytes, at most 4.'.
// The source line and function come from the macro. It always answers false, so callers return it
// directly.
bool refused(QString* why, UpdateImport::Refusal refusal, const QString& detail, int line, const char* function)
{
    const QString lead = refusalLead(refusal);
    const QString text = detail.isEmpty() ? lead + QLatin1Char('.') : lead + QStringLiteral(": ") + detail;
    qCritical().noquote() << __FILE__ << line << function << text;
    if (why)
        *why = text;
    return false;
}

// A package that cannot be read counts as unreadable (the stick's or the
// instrument's), a missing key is the instrument's, not the package's.
UpdateImport::Refusal signatureRefusal(PackageSignature::Failure failure, UpdateImport::Refusal unreadable)
{
    switch (failure) {
    case PackageSignature::Failure::PackageUnreadable:
        return unreadable;
    case PackageSignature::Failure::NoKey:
        return UpdateImport::Refusal::NoKey;
    case PackageSignature::Failure::NotSigned:
        return UpdateImport::Refusal::NotSigned;
    case PackageSignature::Failure::Mismatch:
        return UpdateImport::Refusal::OtherSigner;
    // Other, like any value not listed, ends as Instrument.
    case PackageSignature::Failure::Other:
        break;
    }
    return UpdateImport::Refusal::Instrument;
}

// Hidden and system entries are included, so a dot-named package still counts. The list is sorted
// by name, so first() picks the same entry each time. QDir::System also lets special files
// through, which regularPackages filters out.
QFileInfoList packageFilesMatching(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Only regular files are packages: reading a FIFO or a device of that name
// would wait for ever or never end.
QFileInfoList regularPackages(const QString& folder)
{
    QFileInfoList packages;
    for (const QFileInfo& entry : packageFilesMatching(folder, QStringLiteral("*.tar.bz2"))) {
        if (entry.isFile())
            packages << entry;
    }
    return packages;
}

// One line as md5sum prints it; a name with a backslash or a line feed is
// escaped and the line marked with a leading backslash, as md5sum does.
QByteArray checksumLine(const QByteArray& digest, const QString& name)
{
    QByteArray encoded = QFile::encodeName(name);
    const bool escaped = encoded.contains('\\') || encoded.contains('\n');
    if (escaped)
        encoded.replace('\\', "\\\\").replace('\n', "\\n");
    // e.g. name 'x.tar.bz2' gives the 32 hex digits of the digest, two spaces, 'x.tar.bz2' and a
    // line feed, with no leading backslash.
    return (escaped ? QByteArray("\\") : QByteArray()) + digest.toHex() + "  " + encoded + '\n';
}

} // namespace

// Paths are only joined, never checked here; the install folder is installName directly below
// packageFolder.
UpdateImport::UpdateImport(const QString& packageFolder, const QString& installName)
    : m_packageFolder(packageFolder)
    , m_installName(installName)
    , m_unpackTimeoutMs(kUnpackTimeoutMs)
    , m_sizeLimit(kDefaultSizeLimit)
{
}

// The value is stored unchecked: with 0 only empty files pass, and a negative limit refuses every
// package.
void UpdateImport::setSizeLimit(qint64 bytes)
{
    m_sizeLimit = bytes;
}

bool UpdateImport::withinLimit(const QFileInfo& package, QString* why) const
{
    // withinLimit reports through UPDATE_REFUSE itself, so callers only pass its false on.
    if (package.size() <= m_sizeLimit)
        return true;
    return UPDATE_REFUSE(why, Refusal::TooLarge,
                         QStringLiteral("%1 bytes, at most %2.").arg(package.size()).arg(m_sizeLimit));
}

// Stored as given; unpack passes a negative value on as 0.
void UpdateImport::setUnpackTimeout(int milliseconds)
{
    m_unpackTimeoutMs = milliseconds;
}

int UpdateImport::unpackTimeout() const
{
    return m_unpackTimeoutMs;
}

// e.g. '/tmp' and 'install' give '/tmp/install'.
QString UpdateImport::installFolder() const
{
    return m_packageFolder + QLatin1Char('/') + m_installName;
}

QString UpdateImport::updaterPath() const
{
    return installFolder() + QLatin1Char('/') + QLatin1String(kUpdater);
}

QString UpdateImport::workFolder() const
{
    return m_packageFolder + QLatin1Char('/') + QLatin1String(kWorkFolder);
}

bool UpdateImport::importFrom(const QString& stickFolder, const QString& publicKeyPath,
                              const std::function<bool()>& goOn, QString* why)
{
    // Cleared first, so a failed import leaves no earlier path marked as already checked.
    m_checkedPackage.clear();
    // A stick pulled before the copy leaves its mount folder empty.
    if (!QFileInfo(stickFolder).isDir())
        return UPDATE_REFUSE(why, Refusal::NoUpdateFolder, stickFolder);
    const QFileInfoList packages = regularPackages(stickFolder);
    if (packages.isEmpty())
        return UPDATE_REFUSE(why, Refusal::NoPackage, stickFolder);
    if (packages.size() > 1)
        return UPDATE_REFUSE(why, Refusal::SeveralPackages,
                             QStringLiteral("%1 in %2").arg(packages.size()).arg(stickFolder));
    // withinLimit has already filled why, so its false is returned unchanged.
    if (!withinLimit(packages.first(), why))
        return false;
    // Emptied before the copy, so that afterwards the folder holds this one package, as
    // checkAndUnpack requires.
    if (!clear())
        return UPDATE_REFUSE(why, Refusal::Instrument,
                             QStringLiteral("folder could not be emptied: %1").arg(m_packageFolder));
    // The copy keeps the stick file's name; anything of that name was removed by clear() just
    // before.
    const QString target = m_packageFolder + QLatin1Char('/') + packages.first().fileName();
    // One copy, checked as it is read from the stick: a refused package leaves nothing.
    QString reason;
    // Starts as Other, so a failure that does not set it maps to Instrument.
    PackageSignature::Failure failure = PackageSignature::Failure::Other;
    if (!PackageSignature::copyVerified(packages.first().absoluteFilePath(), publicKeyPath, target, &reason, goOn,
                                        &failure)) {
        QFile::remove(target);
        // A read failure here is blamed on the stick (StickUnreadable); takeSigned blames the
        // instrument for the same failure.
        return UPDATE_REFUSE(why, signatureRefusal(failure, Refusal::StickUnreadable), reason);
    }
    // takeSigned compares this absolute path with the package it finds, to skip a second signature
    // check.
    m_checkedPackage = target;
    return true;
}

bool UpdateImport::clear()
{
    // Short-circuits: the first step that fails leaves the later ones undone.
    return removeDir(installFolder()) && removeDir(workFolder()) && deletePackages();
}

bool UpdateImport::deletePackages() const
{
    // Only the folder's top level; anything below it went with removeDir above.
    for (const QString& pattern : {QStringLiteral("*.tar.bz2"), QStringLiteral("*.md5sum")}) {
        for (const QFileInfo& entry : packageFilesMatching(m_packageFolder, pattern)) {
            if (!QFile::remove(entry.absoluteFilePath()))
                return false;
        }
    }
    return true;
}

bool UpdateImport::removeDir(const QString& path)
{
    const QFileInfo folder(path);
    // A dangling link does not exist for QFileInfo, yet it is still removed below.
    if (!folder.exists() && !folder.isSymLink())
        return true;
    // A link is removed, never followed.
    if (folder.isSymLink() || !folder.isDir())
        return QFile::remove(path);
    // Hidden and system entries are listed too, or rmdir would fail on a folder still holding
    // them.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        // A link to a folder is removed as a file, so nothing outside path is touched.
        const bool removed = entry.isDir() && !entry.isSymLink() ? removeDir(entry.absoluteFilePath())
                                                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    // rmdir fails if anything was added to the folder meanwhile.
    return QDir().rmdir(path);
}

bool UpdateImport::stopped() const
{
    // m_stop is null outside prepare, so this answers false there.
    return m_stop && m_stop->load();
}

bool UpdateImport::prepare(const QString& publicKeyPath, QString& version, QString* why,
                           const std::atomic<bool>* stop)
{
    // Held for the whole run, so takeSigned, unpack and createChecksum watch the same stop; reset
    // afterwards so the pointer never outlives the caller's atomic.
    m_stop = stop;
    const bool ok = checkAndUnpack(publicKeyPath, version, why);
    m_stop = nullptr;
    // The checked mark holds for this one prepare; a later call verifies whatever package it
    // finds.
    m_checkedPackage.clear();
    // A package refused half-way leaves no updater behind that could be
    // started, and nothing of it that fills the package folder.
    if (!ok) {
        removeDir(installFolder());
        removeDir(workFolder());
        // Unlike clear(), this removes only the regular packages, and top-level *.md5sum files
        // stay.
        for (const QFileInfo& package : regularPackages(m_packageFolder))
            QFile::remove(package.absoluteFilePath());
    }
    return ok;
}

bool UpdateImport::takeSigned(const QFileInfo& package, const QString& publicKeyPath, const QString& signedCopy,
                              QString* why)
{
    // Checked on its way from the stick: only moved.
    if (package.absoluteFilePath() == m_checkedPackage) {
        if (QFile::rename(package.absoluteFilePath(), signedCopy))
            return true;
        return UPDATE_REFUSE(why, Refusal::Instrument,
                             QStringLiteral("package could not be moved: %1").arg(package.absoluteFilePath()));
    }
    QString reason;
    PackageSignature::Failure failure = PackageSignature::Failure::Other;
    // A package that did not come through importFrom has had no size check yet, so it is done
    // here.
    bool ok = withinLimit(package, why);
    // The stop reaches copyVerified as goOn, through stopped().
    if (ok
        && !PackageSignature::copyVerified(package.absoluteFilePath(), publicKeyPath, signedCopy, &reason,
                                           [this] { return !stopped(); }, &failure))
        ok = UPDATE_REFUSE(why, signatureRefusal(failure, Refusal::Instrument), reason);
    // The original goes whether or not the check passed; on success signedCopy is the only copy.
    QFile::remove(package.absoluteFilePath());
    return ok;
}

bool UpdateImport::checkAndUnpack(const QString& publicKeyPath, QString& version, QString* why)
{
    // Exactly one regular package must be waiting, whether left by importFrom or written by
    // another path.
    const QFileInfoList packages = regularPackages(m_packageFolder);
    if (packages.size() != 1)
        return UPDATE_REFUSE(why, Refusal::Instrument,
                             QStringLiteral("no update file or more than one found: %1").arg(packages.size()));
    const QString content = workFolder() + QLatin1Char('/') + QLatin1String(kContentFolder);
    // Both folders are emptied and the work folder made anew, so nothing of an earlier package
    // mixes into this one.
    if (!removeDir(installFolder()) || !removeDir(workFolder()) || !QDir().mkpath(workFolder()))
        return UPDATE_REFUSE(why, Refusal::Instrument,
                             QStringLiteral("folder could not be made empty: %1").arg(workFolder()));
    const QString signedCopy = workFolder() + QLatin1Char('/') + QLatin1String(kSignedCopy);
    if (!takeSigned(packages.first(), publicKeyPath, signedCopy, why))
        return false;
    QString overrun;
    // overrun is non-empty only after a timeout; otherwise the text is just 'Unpack file failed.'.
    if (!QDir().mkpath(content) || !unpack(signedCopy, content, &overrun))
        return UPDATE_REFUSE(why, Refusal::NotUnpacked, overrun);
    // The signed outer archive is not needed once its content is out.
    if (!QFile::remove(signedCopy))
        return UPDATE_REFUSE(why, Refusal::Instrument, QStringLiteral("file could not be removed: %1").arg(signedCopy));

    // The outer archive must hold, at its top level, exactly one .md5sum and one inner .tar.bz2.
    const QFileInfoList checksums = packageFilesMatching(content, QStringLiteral("*.md5sum"));
    if (checksums.size() != 1)
        return UPDATE_REFUSE(why, Refusal::Damaged,
                             QStringLiteral("no checksum file or more than one found: %1").arg(checksums.size()));
    const QFileInfoList inner = packageFilesMatching(content, QStringLiteral("*.tar.bz2"));
    if (inner.size() != 1)
        return UPDATE_REFUSE(why, Refusal::Damaged,
                             QStringLiteral("no inner update file or more than one found: %1").arg(inner.size()));
    // e.g. 'pkg.md5sum' gets 'pkg' with an underscore in front, next to the original; the list
    // above was taken before, so the new file does not count in it.
    const QString ownChecksum = QLatin1Char('_') + checksums.first().fileName();
    // Written in md5sum's own format so the comparison can be byte for byte; any other spacing or
    // line ending in the shipped file counts as damage.
    if (!createChecksum(inner.first().fileName(), ownChecksum, content, m_stop))
        return UPDATE_REFUSE(why, Refusal::Instrument, QStringLiteral("create checksum failed"));
    if (!compareFiles(checksums.first().absoluteFilePath(), content + QLatin1Char('/') + ownChecksum))
        return UPDATE_REFUSE(why, Refusal::Damaged, QStringLiteral("compare files failed"));
    // Unpacked straight into the package folder, where the inner archive must create the install
    // folder.
    if (!unpack(inner.first().absoluteFilePath(), m_packageFolder, &overrun))
        return UPDATE_REFUSE(why, Refusal::NotUnpacked,
                             overrun.isEmpty() ? inner.first().fileName()
                                               : inner.first().fileName() + QStringLiteral(": ") + overrun);
    if (!QFileInfo(installFolder()).isDir())
        return UPDATE_REFUSE(why, Refusal::Damaged, QStringLiteral("folder install not found"));
    const QString script = installFolder() + QLatin1Char('/') + QLatin1String(kScript);
    if (!QFileInfo(script).isFile())
        return UPDATE_REFUSE(why, Refusal::Damaged, QStringLiteral("file update.cfg not found"));
    // What the updater would refuse at load is refused before anyone is asked.
    const Kt7Util::UpdateScriptCheck::Verdict verdict = Kt7Util::UpdateScriptCheck::ofFile(script);
    if (verdict.refusal != Kt7Util::UpdateScriptCheck::Refusal::None)
        return UPDATE_REFUSE(why, Refusal::Damaged, QStringLiteral("update.cfg: %1").arg(verdict.why));
    // version is left unchanged when this fails.
    if (!UpdateRows::readFirstRow(script, version))
        return UPDATE_REFUSE(why, Refusal::Damaged, QStringLiteral("read first line in file update.cfg failed"));
    return true;
}

bool UpdateImport::unpack(const QString& archive, const QString& folder, QString* overrun) const
{
    Kt7Util::SystemCommand::Options options;
    // A negative timeout is passed on as 0. The same limit is put into overrun in seconds: 60000
    // ms reads as '60 s', 1500 ms as '1.5 s'.
    options.timeoutMs = std::max(0, m_unpackTimeoutMs);
    if (overrun)
        overrun->clear();
    // A large package takes long to unpack: leaving the screen must not wait for it.
    options.stop = m_stop;
    // "--force-local": a colon in the name must not make tar reach for a remote host.
    const auto tar = Kt7Util::SystemCommand::run(
        QStringLiteral("tar"), {QStringLiteral("--force-local"), QStringLiteral("-jxf"), archive,
                                QStringLiteral("-C"), folder},
        options);
    if (!tar.ok)
        qCritical().noquote() << "Unpacking" << archive << "failed:" << tar.errorText << tar.output;
    // A large package on a slow instrument is not a damaged one: service needs to tell them apart.
    if (tar.timedOut && overrun)
        *overrun = QStringLiteral("the unpacking ran past its limit of %1 s").arg(options.timeoutMs / 1000.0);
    return tar.ok;
}

bool UpdateImport::createChecksum(const QString& file, const QString& output, const QString& folder,
                                  const std::atomic<bool>* stop)
{
    // file and output are names relative to folder.
    QFile input(QDir(folder).filePath(file));
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    // The stop is looked at before each 1 MiB read, so a stop takes effect within one chunk's
    // reading.
    while (!input.atEnd()) {
        if (stop && stop->load())
            return false;
        const QByteArray chunk = input.read(kChecksumChunk);
        // An empty read before the end means a read error.
        if (chunk.isEmpty())
            return false;
        md5.addData(chunk);
    }
    // QSaveFile writes to a temporary file; output appears only when the commit succeeds.
    QSaveFile out(QDir(folder).filePath(output));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(checksumLine(md5.result(), file));
    return Kt7Util::SaveFileCommit::commit(out);
}

bool UpdateImport::compareFiles(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    // Sizes are compared first, so unequal files are not read; both files are read whole into
    // memory.
    return a.size() == b.size() && a.readAll() == b.readAll();
}

// Matches the bare lead with '.', or the lead followed by ': '; e.g. 'Package damaged: compare
// files failed' gives Damaged, while 'Package damaged' without its full stop gives Instrument.
UpdateImport::Refusal UpdateImport::refusalOf(const QString& why)
{
    for (const RefusalLead& entry : kRefusalLeads) {
        const QString lead = QLatin1String(entry.lead);
        if (why == lead + QLatin1Char('.') || why.startsWith(lead + QStringLiteral(": ")))
            return entry.refusal;
    }
    return Refusal::Instrument;
}

bool UpdateImport::execute(const QString& language, const QString& resultFile) const
{
    // Both the install folder and the Updater file inside must exist. With the start script
    // present, the sh text is fixed and the updater path, language and result file come in as $0,
    // $1 and $2, so the shell never parses them; the updater runs first with -qws, then exec runs
    // it again without that argument.
    if (!QFileInfo(installFolder()).isDir() || !QFileInfo(updaterPath()).isFile())
        return false;
    // With the instrument's start script there, the stop stage only ends this
    // program: a shell that outlives it starts the window stage after it.
    if (QFileInfo::exists(Kt7Util::SystemPath::resolve(QLatin1String(kStartScript))))
        return QProcess::startDetached(QStringLiteral("sh"),
                                       {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\" \"$2\" -qws; exec \"$0\" \"$1\" \"$2\""),
                                        updaterPath(), language, resultFile},
                                       installFolder());
    // Without the start script the updater runs once, with -qws as its third argument.
    return QProcess::startDetached(updaterPath(), {language, resultFile, QStringLiteral("-qws")}, installFolder());
}

} // namespace Services
