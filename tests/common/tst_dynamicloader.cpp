/*
 * Tests DynamicLoader, DynamicLibrary and DynamicObject against test plug-ins built into
 * KT7_TEST_PLUGIN_DIR. loadPlugin or loadObjectFile opens a shared object and returns a
 * DynamicLibrary, or null with one critical log line. The library's newObject creates objects
 * through the plug-in's loadObject entry point. Objects are released with deleteSelf, and deleting
 * the library unloads it and logs a line naming ~DynamicLibrary. The program defines TestExtension
 * here, so that a plug-in object can be cast to it and its deletions can be counted.
 */
#include <QtTest>

#include "common/dynamiclibrary.h"
#include "common/dynamicloader.h"
#include "common/dynamicobject.h"
#include "tests/common/plugins/testextension.h"
#include "tests/support/logcapture.h"

#include <dlfcn.h>

#include <memory>

// The program side of the test plug-ins' class.
namespace {
// Written by recordDeletion and read back by the test, to tie a deleteSelf call to the address of
// the object it freed.
void* lastDeletedAddress = nullptr;
int deletionCount = 0;
} // namespace

TestExtension::TestExtension(Deleter deleter)
    : DynamicObject(deleter)
{
}

TestExtension::~TestExtension() = default;

// Answers "program", so that the test can tell the object's virtual call resolved to this
// definition in the program.
const char* TestExtension::kind() const
{
    return "program";
}

void TestExtension::recordDeletion(void* address)
{
    lastDeletedAddress = address;
    ++deletionCount;
}

void* TestExtension::lastDeleted()
{
    return lastDeletedAddress;
}

int TestExtension::deletions()
{
    return deletionCount;
}

class TestDynamicLoader : public QObject
{
    Q_OBJECT
private slots:
    void pluginObjectBindsToProgramClasses();
    void unknownObjectNameGivesNullSilently();
    void libraryWithoutEntryPoint();
    void libraryWithoutHandle();
    void unloadableFile_data();
    void unloadableFile();
    void refusedPlugin_data();
    void refusedPlugin();

private:
    static QString pluginDir() { return QStringLiteral(KT7_TEST_PLUGIN_DIR); }
};

void TestDynamicLoader::pluginObjectBindsToProgramClasses()
{
    KT7Test::LogCapture log;
    // RTLD_NOW resolves every symbol at load time, so a plug-in that depends on a program symbol
    // that is missing fails here, not at first use.
    std::unique_ptr<DynamicLibrary> library(DynamicLoader::loadPlugin(pluginDir(), QStringLiteral("kt7testplugin"), RTLD_NOW));
    QVERIFY(library);

    int first = 1;
    int second = 2;
    // arguments() must hand back this same array address, so the pointer array itself is passed
    // along.
    void* argv[] = {&first, &second};
    DynamicObject* object = library->newObject("kt7testplugin", 2, argv);
    QVERIFY(object);
    // Creating an object is expected to log nothing critical.
    QCOMPARE(log.count(QtCriticalMsg), 0);

    // The cast succeeds only if the plug-in's object uses the program's type information for
    // TestExtension.
    auto* extension = dynamic_cast<TestExtension*>(object);
    QVERIFY(extension);
    QCOMPARE(extension->argumentCount(), 2);
    QCOMPARE(extension->arguments(), static_cast<void**>(argv));
    QCOMPARE(extension->kind(), "program");

    // Each call is a new object.
    DynamicObject* another = library->newObject("kt7testplugin", 0, nullptr);
    QVERIFY(another);
    QVERIFY(another != object);
    another->deleteSelf();

    // deleteSelf is expected to call recordDeletion exactly once, with the object's own address.
    const int deletionsBefore = TestExtension::deletions();
    object->deleteSelf();
    QCOMPARE(TestExtension::deletions(), deletionsBefore + 1);
    QCOMPARE(TestExtension::lastDeleted(), static_cast<void*>(object));

    // Cleared so that the single critical line counted next comes from the library's destructor
    // alone.
    log.clear();
    library.reset();
    const QStringList lines = log.messages(QtCriticalMsg);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String("~DynamicLibrary")), qPrintable(lines.first()));
}

void TestDynamicLoader::unknownObjectNameGivesNullSilently()
{
    std::unique_ptr<DynamicLibrary> library(DynamicLoader::loadPlugin(pluginDir(), QStringLiteral("kt7testplugin"), RTLD_NOW));
    QVERIFY(library);
    // The capture starts after loading, so only the newObject call is counted.
    KT7Test::LogCapture log;
    // An unknown object name gives null without a critical line, unlike a missing entry point.
    QCOMPARE(library->newObject("unknown", 0, nullptr), static_cast<DynamicObject*>(nullptr));
    QCOMPARE(log.messages(QtCriticalMsg), QStringList());
}

void TestDynamicLoader::libraryWithoutEntryPoint()
{
    KT7Test::LogCapture log;
    // The library itself loads; only newObject discovers that the entry point is missing.
    const QString path = DynamicLoader::pluginPath(pluginDir(), QStringLiteral("kt7testnoentry"));
    std::unique_ptr<DynamicLibrary> library(DynamicLoader::loadObjectFile(QFile::encodeName(path).constData(), RTLD_NOW));
    QVERIFY(library);
    QCOMPARE(log.count(QtCriticalMsg), 0);

    QCOMPARE(library->newObject("kt7testnoentry", 0, nullptr), static_cast<DynamicObject*>(nullptr));
    QCOMPARE(log.count(QtCriticalMsg), 1);
    // The critical line must name the missing loadObject symbol.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("undefined symbol: loadObject")), 1);

    // The library stays open until it is deleted, and deleting it still unloads it.
    void* stillOpen = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    QVERIFY(stillOpen);
    dlclose(stillOpen);
    library.reset();
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("~DynamicLibrary")), 1);
    // After the destructor, the same probe must fail, which shows that the library was really
    // unloaded.
    QVERIFY(!dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD));
}

void TestDynamicLoader::libraryWithoutHandle()
{
    KT7Test::LogCapture log;
    {
        // With a null handle, newObject logs one critical line and returns null; the destructor
        // then logs the second line.
        DynamicLibrary library(nullptr);
        QCOMPARE(library.newObject("kt7testplugin", 0, nullptr), static_cast<DynamicObject*>(nullptr));
        QCOMPARE(log.count(QtCriticalMsg), 1);
    }
    QCOMPARE(log.count(QtCriticalMsg), 2);
}

void TestDynamicLoader::unloadableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");

    // No file at all, a file that is not ELF, and an empty file; dlopen must refuse all three.
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("not a library") << QByteArray("plain text, not an ELF file\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void TestDynamicLoader::unloadableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("libbroken.so")));
    if (create) {
        QFile file(QString::fromLocal8Bit(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The loader's own error text for this file, to compare the line with.
    QVERIFY(!dlopen(path.constData(), RTLD_NOW));
    const QString expectedError = QString::fromLocal8Bit(dlerror());
    QVERIFY(!expectedError.isEmpty());

    KT7Test::LogCapture log;
    QCOMPARE(DynamicLoader::loadObjectFile(path.constData(), RTLD_NOW), static_cast<DynamicLibrary*>(nullptr));
    const QStringList lines = log.messages(QtCriticalMsg);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String("Dynamic loader failed loading ") + QString::fromLocal8Bit(path)),
             qPrintable(lines.first()));
    // The loader must place dlerror's text at the end of its line.
    QVERIFY2(lines.first().endsWith(expectedError), qPrintable(lines.first()));
}

void TestDynamicLoader::refusedPlugin_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    const QString dir = pluginDir();
    // Name rows break the plain form of a name: empty, path parts, a dot, a blank, a line feed or
    // a non-ASCII letter. Folder rows give a missing folder, a file, a path through .., and an
    // empty folder.
    QTest::newRow("empty name") << dir << "";
    QTest::newRow("path in name") << dir << "../plugins/kt7testplugin";
    QTest::newRow("separator") << dir << "sub/kt7testplugin";
    QTest::newRow("dot") << dir << "kt7testplugin.so";
    QTest::newRow("blank") << dir << "kt7 testplugin";
    QTest::newRow("line feed") << dir << "kt7testplugin\n";
    QTest::newRow("non-ASCII letter") << dir << QString::fromUtf8("kt7testplügin");
    QTest::newRow("missing folder") << dir + "/missing" << "kt7testplugin";
    QTest::newRow("folder is a file") << DynamicLoader::pluginPath(dir, QStringLiteral("kt7testplugin"))
                                      << "kt7testplugin";
    // The same folder reached through .., so the refusal rests on the form of the path and not on
    // where it points.
    QTest::newRow("dot-dot in folder") << dir + "/../" + QFileInfo(dir).fileName() << "kt7testplugin";
    QTest::newRow("empty folder") << "" << "kt7testplugin";
}

void TestDynamicLoader::refusedPlugin()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    KT7Test::LogCapture log;
    QCOMPARE(DynamicLoader::loadPlugin(folder, name, RTLD_NOW), static_cast<DynamicLibrary*>(nullptr));
    // Refused before anything is opened.
    QCOMPARE(log.count(QtCriticalMsg), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("refused")), 1);
}

QTEST_GUILESS_MAIN(TestDynamicLoader)
#include "tst_dynamicloader.moc"
