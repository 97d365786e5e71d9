#include "tests/support/fullpartition/shortroom.h"

#include "tests/support/fullpartition/fullpartition.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

constexpr qint64 kPage = 4096;

// Lines of one group; ten make a file of one page, three hundred one of four.
QByteArray settingsOfKeys(int keys)
{
    QByteArray text("[Group]\n");
    for (int i = 0; i < keys; ++i)
        text += QStringLiteral("key%1=value of key %2 with some words\n").arg(i, 3, 10, QLatin1Char('0')).arg(i).toLatin1();
    return text;
}

// Three pages, nearly all of them the last line: a short write of the saved
// file ends inside it, after its key.
QByteArray settingsWithLongLastLine()
{
    return settingsOfKeys(2) + "key002=" + QByteArray(10000, 'x') + '\n';
}

// Two pages and more, the first of which ends at a line end in the file
// each save writes, so that a short write of it leaves whole lines and only
// the keys show the cut. The saves move what follows "Group/key001" by a few
// bytes: +9 ("Group/key000" longer), +17 (that and "Group/added=1" before
// it) or -38 ("Group/key001" gone), so lines end at the page less each.
QByteArray settingsWithLinesEndingAtAPage()
{
    constexpr int kPageEnd = 4096;
    QByteArray text = settingsOfKeys(2);
    int key = 2;
    const auto lineEndingAt = [&text, &key](int end) {
        const QByteArray start = QStringLiteral("key%1=").arg(key++, 3, 10, QLatin1Char('0')).toLatin1();
        text += start + QByteArray(end - text.size() - start.size() - 1, 'x') + '\n';
    };
    const int lineSize = settingsOfKeys(1).size() - settingsOfKeys(0).size();
    for (const int shift : {17, 9, -38}) {
        while (text.size() + 2 * lineSize < kPageEnd - shift)
            lineEndingAt(text.size() + lineSize);
        lineEndingAt(kPageEnd - shift);
    }
    while (text.size() < 2 * kPageEnd + kPageEnd / 2)
        lineEndingAt(text.size() + lineSize);
    return text;
}

} // namespace

namespace KT7Test {

void ShortRoom::addRows()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("temporaryShort");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("lands");
    const struct
    {
        const char* name;
        QByteArray text;
    } files[] = {{"one page", settingsOfKeys(10)},
                 {"four pages", settingsOfKeys(300)},
                 {"a last line over pages", settingsWithLongLastLine()},
                 {"a page ending at a line end", settingsWithLinesEndingAtAPage()}};
    for (const auto& file : files) {
        const qint64 pages = (file.text.size() + kPage - 1) / kPage;
        for (const bool temporaryShort : {false, true}) {
            const char* place = temporaryShort ? "temporary folder" : "settings folder";
            for (qint64 free = 0; free <= pages + 2; ++free) {
                QTest::addRow("%s, %s with %lld free pages", file.name, place, free)
                    << file.text << temporaryShort << free * kPage << temporaryShort;
            }
            QTest::addRow("%s, %s with room to spare", file.name, place)
                << file.text << temporaryShort << 4 * (pages + 2) * kPage << true;
        }
    }
}

ShortRoom::ShortRoom(const QString& settingsFolder, const QString& base, bool temporaryShort, qint64 room)
    : m_temporaryFolder(qgetenv("TMPDIR"))
    , m_temporaryFolderWasSet(qEnvironmentVariableIsSet("TMPDIR"))
{
    const QString temporary = base + QStringLiteral("/temporary");
    m_valid = QDir().mkpath(temporary) && QDir().mkpath(settingsFolder);
    qputenv("TMPDIR", QFile::encodeName(temporary));
    m_full.reset(new FullPartition(temporaryShort ? temporary : settingsFolder, room));
}

ShortRoom::~ShortRoom()
{
    m_full.reset();
    if (m_temporaryFolderWasSet)
        qputenv("TMPDIR", m_temporaryFolder);
    else
        qunsetenv("TMPDIR");
}

bool ShortRoom::isValid() const
{
    return m_valid;
}

} // namespace KT7Test
