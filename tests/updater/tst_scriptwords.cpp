// How a script field becomes the words of a tool, and the members of an archive.
#include <QtTest>

#include "tests/support/packagefolder.h"
#include "tests/support/testsysroot.h"
#include "updater/scriptwords.h"

using Updater::ScriptWords;

namespace {

// "@" at the start of a word stands for the instrument's root, "%" for the package folder.
QStringList placed(QStringList words, const QString& root, const QString& package)
{
    // Only a leading "@" is replaced: "@/etc/passwd" with root "/r" becomes "/r/etc/passwd". A "%"
    // must be the whole word to stand for the package folder.
    for (QString& word : words) {
        if (word.startsWith(QLatin1Char('@')))
            word.replace(0, 1, root);
        else if (word == QLatin1String("%"))
            word = package;
    }
    return words;
}

} // namespace

// One sysroot and one package folder serve every row; initTestCase() fills them once.
class TestScriptWords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void expand_data();
    void expand();
    void archiveMembers_data();
    void archiveMembers();
    void withoutSysroot();

private:
    KT7Test::TestSysroot m_sysroot;
    KT7Test::PackageFolder m_package;
};

void TestScriptWords::initTestCase()
{
    // Two visible files and one hidden .ini sit under the instrument's conf folder, for the rows
    // with absolute patterns.
    for (const char* file : {"/opt/Device/isw/conf/a.ini", "/opt/Device/isw/conf/b.ini",
                             "/opt/Device/isw/conf/.hidden.ini"})
        QVERIFY(m_sysroot.writeFile(file, "x"));
    // files/ holds two visible files and one hidden one. "odd1" sits beside "odd[1]*" so that the
    // folder name, if it were read as a pattern, would also match odd1.
    for (const char* file : {"files/x.txt", "files/y.txt", "files/.h.txt", "odd[1]*/k.txt", "odd1/m.txt"})
        QVERIFY(m_package.writeFile(file, "x"));
}

void TestScriptWords::expand_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("blanks and tabs") << "" << " a \t b  " << QStringList{"a", "b"};
    QTest::newRow("empty") << "" << "" << QStringList{};
    QTest::newRow("blanks only") << "" << " \t " << QStringList{};
    // Matches come back sorted and without hidden files, so files/.h.txt is left out.
    QTest::newRow("relative pattern, sorted, no hidden") << "" << "files/*.txt"
                                                         << QStringList{"files/x.txt", "files/y.txt"};
    QTest::newRow("question mark") << "" << "files/?.txt" << QStringList{"files/x.txt", "files/y.txt"};
    // A pattern that matches nothing is kept as its literal word.
    QTest::newRow("no match stays as written") << "" << "files/*.log" << QStringList{"files/*.log"};
    // Absolute words are placed under the instrument's root, written "@" in the expected words.
    QTest::newRow("absolute path on the instrument") << "" << "/opt/Device/isw/conf"
                                                     << QStringList{"@/opt/Device/isw/conf"};
    QTest::newRow("absolute pattern") << "" << "/opt/Device/isw/conf/*.ini"
                                      << QStringList{"@/opt/Device/isw/conf/a.ini", "@/opt/Device/isw/conf/b.ini"};
    QTest::newRow("absolute, no match") << "" << "/opt/*.x" << QStringList{"@/opt/*.x"};
    // Leading ".." parts stop at the root: "/../../etc/passwd" becomes the root plus
    // "/etc/passwd", never a path outside it.
    QTest::newRow("never above the root") << "" << "/../../etc/passwd" << QStringList{"@/etc/passwd"};
    QTest::newRow("never above the root, pattern") << "" << "/../opt/Device/isw/conf/a*"
                                                   << QStringList{"@/opt/Device/isw/conf/a.ini"};
    // Words split on blanks only: no command substitution, redirection or variable expansion takes
    // place.
    QTest::newRow("shell syntax is plain text") << "" << "$(touch x) `y` >z $HOME"
                                                << QStringList{"$(touch", "x)", "`y`", ">z", "$HOME"};
    // The package folder's own name is no pattern.
    QTest::newRow("folder name with pattern characters") << "odd[1]*" << "*.txt" << QStringList{"k.txt"};
}

void TestScriptWords::expand()
{
    QFETCH(QString, folder);
    QFETCH(QString, field);
    QFETCH(QStringList, words);
    // An empty folder column means the package folder itself; otherwise the pattern is expanded
    // inside the named folder in it.
    const QString package = folder.isEmpty() ? m_package.path() : m_package.filePath(folder);
    QCOMPARE(ScriptWords::expand(field, package), placed(words, m_sysroot.root(), package));
}

void TestScriptWords::archiveMembers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("arguments");

    // An absolute member becomes "-C" with the root, then the path without its leading slash, so
    // tar reads it relative to the root.
    QTest::newRow("absolute, relative to the root") << "/opt/Device/isw"
                                                    << QStringList{"-C", "@", "opt/Device/isw"};
    QTest::newRow("relative stays") << "files data" << QStringList{"files", "data"};
    // Trace: "files" is relative and needs no switch. The two absolute paths share one "-C @".
    // "data" after them needs "-C %" to return to the package folder.
    QTest::newRow("mixed") << "files /opt/Device/isw /opt/Device/tmp data"
                           << QStringList{"files", "-C", "@", "opt/Device/isw", "opt/Device/tmp", "-C", "%", "data"};
    // The root itself becomes ".".
    QTest::newRow("the root itself") << "/" << QStringList{"-C", "@", "."};
    // Options pass unchanged and do not switch folders.
    QTest::newRow("options pass") << "--exclude=*.log /opt/Device/isw"
                                  << QStringList{"--exclude=*.log", "-C", "@", "opt/Device/isw"};
    // A member that would read as an option is prefixed "./" after its leading slash is dropped.
    QTest::newRow("a member named like an option") << "/--files-from=list"
                                                   << QStringList{"-C", "@", "./--files-from=list"};
    // tar would take the "-C" after a "--" for a name.
    QTest::newRow("names after --") << "--exclude=*.log -- -x /opt/Device/isw --files-from=list"
                                    << QStringList{"--exclude=*.log", "./-x", "-C", "@", "opt/Device/isw",
                                                   "-C", "%", "./--files-from=list"};
    // A pattern expands under the root, and all its matches share one "-C".
    QTest::newRow("pattern") << "/opt/Device/isw/conf/*.ini"
                             << QStringList{"-C", "@", "opt/Device/isw/conf/a.ini", "opt/Device/isw/conf/b.ini"};
}

void TestScriptWords::archiveMembers()
{
    QFETCH(QString, field);
    QFETCH(QStringList, arguments);
    QCOMPARE(ScriptWords::archiveMembers(field, m_package.path()),
             placed(arguments, m_sysroot.root(), m_package.path()));
}

void TestScriptWords::withoutSysroot()
{
    // The environment is put back before any QCOMPARE, because a failing compare returns from the
    // test at once and would leave KT7_SYSROOT unset for the following tests.
    const QByteArray saved = qgetenv("KT7_SYSROOT");
    qunsetenv("KT7_SYSROOT");
    const QString root = ScriptWords::root();
    const QStringList words = ScriptWords::expand(QStringLiteral("/opt/Device/isw x"), m_package.path());
    const QStringList members = ScriptWords::archiveMembers(QStringLiteral("/opt/Device/isw"), m_package.path());
    qputenv("KT7_SYSROOT", saved);
    // Without KT7_SYSROOT the root is "/". Absolute words stay as written and members use "-C /".
    QCOMPARE(root, QStringLiteral("/"));
    QCOMPARE(words, (QStringList{"/opt/Device/isw", "x"}));
    QCOMPARE(members, (QStringList{"-C", "/", "opt/Device/isw"}));
}

QTEST_GUILESS_MAIN(TestScriptWords)
#include "tst_scriptwords.moc"
