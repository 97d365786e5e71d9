// Build tool: copies the keyboard layouts and the default style's icons out
// of the installed Qt Virtual Keyboard library's own resources into a folder,
// with a resource file that places them where the instrument's keyboard
// looks for them. Usage: kt7-keyboard-resources <output folder>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibrary>
#include <QTextStream>

#include <cstdio>

namespace {

const char kLayouts[] = ":/QtQuick/VirtualKeyboard/content/layouts/";
const char kStyleImages[] = ":/QtQuick/VirtualKeyboard/content/styles/default/images";

// Layout folder in the library -> folder name on the instrument. Locales whose
// layouts need input engines this build lacks (ja_JP, ko_KR, zh_CN, zh_TW)
// are not bundled.
const QList<QPair<QString, QString>> kLocales{
    {"ar_AR", "ar_AR"}, {"da_DK", "da_DK"}, {"de_DE", "de_DE"}, {"es_ES", "es_ES"},
    {"fi_FI", "fi_FI"}, {"fr_FR", "fr_FR"}, {"it_IT", "it_IT"}, {"nb_NO", "nb_NO"},
    {"pl_PL", "pl_PL"}, {"pt_PT", "pt_PT"}, {"ro_RO", "ro_RO"}, {"ru_RU", "ru_RU"},
    {"sv_SE", "sv_SE"}, {"uk_UA", "uk"},    {"en_GB", "en_GB"}, {"fa_FA", "fa_FA"},
    {"hi_IN", "hi_IN"}, {"fallback", "fallback"}};

struct Entry
{
    QString alias; // below the resource prefix
    QString file;  // relative to the output folder
};

bool fail(const QString& message)
{
    std::fprintf(stderr, "kt7-keyboard-resources: %s\n", qPrintable(message));
    return false;
}

// Copies one resource folder; the copy keeps a file's content and replaces an older copy.
bool copyFolder(const QString& from, const QDir& output, const QString& to, QList<Entry>& entries,
                const QString& aliasPrefix)
{
    QDirIterator it(from, QDir::Files);
    int copied = 0;
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QStringLiteral("%1/%2").arg(to, it.fileName());
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(source));
        const QByteArray content = in.readAll();
        if (!output.mkpath(to))
            return fail(QStringLiteral("cannot make %1").arg(output.filePath(to)));
        QFile out(output.filePath(relative));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
            return fail(QStringLiteral("cannot write %1").arg(out.fileName()));
        entries << Entry{aliasPrefix + it.fileName(), relative};
        ++copied;
    }
    if (copied == 0)
        return fail(QStringLiteral("nothing in %1").arg(from));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kt7-keyboard-resources <output folder>\n");
        return 2;
    }
    // Loading the library registers its resources.
    QLibrary library(QStringLiteral("Qt5VirtualKeyboard"), 5);
    if (!library.load()) {
        fail(library.errorString());
        return 1;
    }

    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral(".")))
        return 1;
    QList<Entry> layouts;
    for (const auto& locale : kLocales) {
        if (!copyFolder(QLatin1String(kLayouts) + locale.first, output,
                        QStringLiteral("layouts/") + locale.second, layouts, locale.second + '/'))
            return 1;
    }
    QList<Entry> images;
    if (!copyFolder(QLatin1String(kStyleImages), output, QStringLiteral("images"), images, QString()))
        return 1;

    QString qrc;
    QTextStream stream(&qrc);
    const auto section = [&stream](const char* prefix, const QList<Entry>& entries) {
        stream << "    <qresource prefix=\"" << prefix << "\">\n";
        for (const Entry& entry : entries)
            stream << "        <file alias=\"" << entry.alias << "\">" << entry.file << "</file>\n";
        stream << "    </qresource>\n";
    };
    stream << "<RCC>\n";
    section("/UIControls/kt7Keyboard/layouts", layouts);
    section("/UIControls/kt7Keyboard/QtQuick/VirtualKeyboard/Styles/kt7/images", images);
    stream << "</RCC>\n";
    stream.flush();

    QFile file(output.filePath(QStringLiteral("kt7keyboard.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc.toUtf8()) != qrc.toUtf8().size()) {
        fail(QStringLiteral("cannot write %1").arg(file.fileName()));
        return 1;
    }
    return 0;
}
