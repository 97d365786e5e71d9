#ifndef LANGUAGETRANSLATION_H
#define LANGUAGETRANSLATION_H

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class ContextBase;
class QTranslator;

// The interface language: finds the translation files of the language
// folder, names their languages, loads the chosen one into the application
// and remembers the choice in the GUI settings.
class LanguageTranslation : public QObject
{
    Q_OBJECT
    // Appended to translated QML texts so that their bindings are evaluated,
    // and so translated, again after every change of language.
    Q_PROPERTY(QString emptyString READ getEmptyString NOTIFY languageChanged)

public:
    LanguageTranslation(QObject* parent, ContextBase* context);

    void init();
    QStringList installedLanguageList();

    enum class Selection { Shown, NotLoaded, NotStored };
    // Stores the choice with its locale (one save, all or none; also when
    // only the stored locale differs), then loads and installs its
    // translation (NotLoaded when there is none). A choice the settings did
    // not take shows the stored language instead: NotStored.
    Selection select(const QString& language);
    // True when the language's translation was loaded and installed.
    Q_INVOKABLE bool selectLanguage(const QString& language);
    QString getEmptyString() const;

signals:
    void languageChanged();

private:
    bool install(const QString& path);
    void findQmFiles();
    QString languageName(const QString& filePath) const;
    QString getSelectedLocaleFromLanguageFileName(const QString& filePath) const;
    QString languageFolder() const;

    QTranslator* m_translator;
    ContextBase* m_context;
    QMap<QString, QString> m_languages; // display name -> .qm path
};

#endif // LANGUAGETRANSLATION_H
