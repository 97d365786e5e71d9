/*
 * Scans the language folder for .qm files, names each language by the file's own translation of
 * "English" in the LanguageTranslation context, and keeps a map from name to path. select stores
 * the choice and its locale in the GUI settings, then reloads the single translator and reinstalls
 * it into the application. It emits languageChanged so that emptyString bindings refresh. init
 * scans first, then applies the stored language.
 */
#include "gui/shell/languagetranslation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"

namespace {

// Used when a file's base name has no '_' after its first character.
const char kDefaultLocale[] = "en_GB";

GuiSettings* guiSettingsOf(ContextBase* context)
{
    if (!context || !context->services() || !context->services()->settings())
        return nullptr;
    return context->services()->settings()->guiSettings();
}

} // namespace

LanguageTranslation::LanguageTranslation(QObject* parent, ContextBase* context)
    : QObject(parent)
    , m_translator(new QTranslator(this))
    , m_context(context)
{
}

void LanguageTranslation::init()
{
    findQmFiles();
    if (const GuiSettings* settings = guiSettingsOf(m_context))
        selectLanguage(settings->selectedLanguage());
}

QStringList LanguageTranslation::installedLanguageList()
{
    findQmFiles();
    // Rescans each time, so files added since then show up; the map's keys come sorted by name.
    return m_languages.keys();
}

bool LanguageTranslation::selectLanguage(const QString& language)
{
    return select(language) == Selection::Shown;
}

LanguageTranslation::Selection LanguageTranslation::select(const QString& language)
{
    if (language.isEmpty())
        return Selection::NotLoaded;
    // An unknown language gives an empty path, so nothing loads and the result is NotLoaded,
    // unless the save fails.
    const QString path = m_languages.value(language);
    if (GuiSettings* settings = guiSettingsOf(m_context)) {
        // The language and its locale in one save, both whenever either differs
        // from what is stored: one that fails stores neither. A language
        // without a file has no locale of its own: the one stored with it stays.
        const QString locale = getSelectedLocaleFromLanguageFileName(path);
        const bool localeKnown = !path.isEmpty();
        if ((settings->selectedLanguage() != language || (localeKnown && settings->selectedLocale() != locale))
            && !settings->setLanguage(language, locale)) {
            qCritical() << "language" << language << "not stored";
            // What the next start shows.
            install(m_languages.value(settings->selectedLanguage()));
            return Selection::NotStored;
        }
    }
    return install(path) ? Selection::Shown : Selection::NotLoaded;
}

bool LanguageTranslation::install(const QString& path)
{
    // A name without a file leaves the translator empty: the source texts show.
    const bool loaded = m_translator->load(path);
    // Installing again would add a second entry to the application's list.
    QCoreApplication::removeTranslator(m_translator);
    QCoreApplication::installTranslator(m_translator);
    // Emitted whatever load returned, so bindings refresh either way.
    emit languageChanged();
    return loaded;
}

QString LanguageTranslation::getEmptyString() const
{
    return QString();
}

QString LanguageTranslation::languageFolder() const
{
    if (m_context && m_context->services() && m_context->services()->settings()
        && m_context->services()->settings()->settingsDevice()) {
        return m_context->services()->settings()->settingsDevice()->getLanguagePath();
    }
    // Without a settings device, the executable's folder is searched.
    return QDir(QCoreApplication::applicationDirPath()).absolutePath();
}

void LanguageTranslation::findQmFiles()
{
    const QDir folder(languageFolder());
    const QStringList files =
        folder.entryList({QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    // The map is still cleared below, so an empty folder leaves no languages.
    if (files.isEmpty())
        qCritical() << __FILE__ << __LINE__ << __func__ << "Do not find language files in "
                    << folder.path();
    m_languages.clear();
    for (const QString& file : files) {
        const QString path = folder.filePath(file);
        QString name = languageName(path);
        if (name.isEmpty())
            name = file.section(QLatin1Char('_'), 0, 0);
        // When two files give the same name, the later one in name order replaces the earlier one.
        m_languages.insert(name, path);
    }
}

QString LanguageTranslation::languageName(const QString& filePath) const
{
    // A separate translator reads the name, leaving the installed one untouched.
    QTranslator translator;
    if (!translator.load(filePath))
        return QString();
    return translator.translate("LanguageTranslation", "English");
}

QString LanguageTranslation::getSelectedLocaleFromLanguageFileName(const QString& filePath) const
{
    const QString baseName = QFileInfo(filePath).baseName();
    const int separator = baseName.indexOf(QLatin1Char('_'));
    // A name starting with '_' has separator 0 and also gets the default.
    if (separator > 0)
        return baseName.mid(separator + 1);
    return QLatin1String(kDefaultLocale);
}
