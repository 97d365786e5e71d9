/*
 * Exercises the UIControls QML module: the order of its qmldir entries, the Core singleton's
 * colours, fonts and getFont helper, and the size, drawing and touch behaviour of each control.
 * Each test builds a fresh QuickScene from scene(), which wraps a body in an Item importing
 * QtQuick and UIControls, then finds children by objectName and checks properties, signals,
 * screenshots or captured log messages. initMain sets the keyboard environment before the
 * application exists, and initTestCase registers the resources once before any scene loads
 * qrc:/UIControls paths. Pixel checks go through near(), so small colour differences are
 * tolerated.
 */
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include "gui/controls/uicontrolsresources.h"
#include "tests/support/logcapture.h"
#include "tests/support/quickscene.h"
#include "tests/support/statewait.h"

namespace {

QByteArray scene(const QByteArray& body, const QByteArray& imports = QByteArray())
{
    // Extra imports go after the two fixed ones and before the root Item, so a test can add a
    // module such as the virtual keyboard; the body becomes the Item's children.
    return "import QtQuick 2.15\nimport UIControls 1.0\n" + imports + "Item {\n" + body + "\n}\n";
}

// Colours count as different when a channel is more than a little off.
bool near(QRgb a, QRgb b)
{
    // Each channel must differ by less than 24 for a match: white (255,255,255) is near
    // (240,250,235) but not near (200,255,255).
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24
           && qAbs(qBlue(a) - qBlue(b)) < 24;
}

} // namespace

class TestUiControls : public QObject
{
    Q_OBJECT
public:
    // The text field types on the on-screen keyboard, as on the instrument.
    static void initMain() { Kt7Controls::setKeyboardEnvironment(); }

private slots:
    void initTestCase();
    void moduleOrder();
    void coreColours_data();
    void coreColours();
    void coreFonts_data();
    void coreFonts();
    void getFontTakesOnlyKnownOwnKeys();
    void buttonSize_data();
    void buttonSize();
    void buttonTap();
    void fullCircleProgress_data();
    void fullCircleProgress();
    void circleProgress_data();
    void circleProgress();
    void resultArrow_data();
    void resultArrow();
    void textTile_data();
    void textTile();
    void textfieldTyping();
    void tileSelection();
    void gallery();

private:
    QStringList imports() const
    {
        // Both the controls module and the keyboard's import path are passed, so keyboard-aware
        // controls resolve too.
        return {QString::fromLatin1(Kt7Controls::importPath()), QString::fromLatin1(Kt7Controls::keyboardImportPath())};
    }
};

void TestUiControls::initTestCase()
{
    // Done once, before any test builds a scene that loads qrc:/UIControls files.
    Kt7Controls::registerResources();
}

void TestUiControls::moduleOrder()
{
    QFile qmldir(QStringLiteral(":/UIControls/qmldir"));
    QVERIFY(qmldir.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops blank lines, including the one left after the final newline.
    QStringList lines = QString::fromUtf8(qmldir.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.takeFirst(), QStringLiteral("module UIControls"));
    // The remaining lines are compared in order, so a reordered, added or removed type fails.
    QCOMPARE(lines, (QStringList{
        "singleton Core 1.0 Core.qml",
        "KT7IconLabel 1.0 kt7IconLabel/kt7IconLabel.qml",
        "KT7Button 1.0 kt7Button/kt7Button.qml",
        "KT7CircleDecorator 1.0 kt7CircleDecorator/kt7CircleDecorator.qml",
        "KT7CircleProgress 1.0 kt7CircleProgress/kt7CircleProgress.qml",
        "KT7FullCircleProgress 1.0 kt7FullCircleProgress/kt7FullCircleProgress.qml",
        "KT7Result 1.0 kt7Result/kt7Result.qml",
        "KT7Textfield 1.0 kt7Textfield/kt7Textfield.qml",
        "KT7ResultTile 1.0 kt7ResultTile/kt7ResultTile.qml",
        "singleton StyleKT7Keyboard 1.0 kt7Keyboard/Style.qml",
        "KT7TestTile 1.0 kt7TestTile/kt7TestTile.qml",
        "KT7TextTile 1.0 kt7TextTile/kt7TextTile.qml"}));
}

void TestUiControls::coreColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // Expected values are lower case because QColor::name() returns lower-case #rrggbb.
    QTest::newRow("gradient_blue") << "gradient_blue" << "#1562ad";
    QTest::newRow("bodyfont_pink") << "bodyfont_pink" << "#9e2061";
    QTest::newRow("bodyfont_blue") << "bodyfont_blue" << "#0c71c3";
    QTest::newRow("bodyfont_customer") << "bodyfont_customer" << "#2ea0f4";
    QTest::newRow("bodyfont_fff") << "bodyfont_fff" << "#ffffff";
    QTest::newRow("bg_notificationfont_error") << "bg_notificationfont_error" << "#e0003c";
    QTest::newRow("bg_notificationfont_orange") << "bg_notificationfont_orange" << "#e0712b";
    QTest::newRow("bg_notificationfont_green") << "bg_notificationfont_green" << "#13b21e";
}

void TestUiControls::coreColours()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    KT7Test::QuickScene quick(imports());
    QVERIFY2(quick.load(scene("property color value: Core.colors." + name.toLatin1())),
             qPrintable(quick.errorString()));
    QCOMPARE(quick.root()->property("value").value<QColor>().name(), value);
    // The palette is read-only.
    QQmlComponent writer(quick.view().engine());
    // A second component on the same engine tries to assign to the palette entry once it
    // completes.
    writer.setData(scene("Component.onCompleted: Core.colors." + name.toLatin1() + " = 'red'"),
                   QUrl(QStringLiteral("qrc:/kt7test/Writer.qml")));
    KT7Test::LogCapture log;
    QScopedPointer<QObject> attempt(writer.create());
    // The assignment must produce at least one warning containing "read-only", and the first
    // scene's bound value must stay as it was.
    QVERIFY(log.count(QtWarningMsg, QStringLiteral("read-only")) >= 1);
    QCOMPARE(quick.root()->property("value").value<QColor>().name(), value);
}

void TestUiControls::coreFonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("italic");

    // Weights are stored as int so they compare directly with QFont::weight().
    QTest::newRow("fontRoboBlack13") << "fontRoboBlack13" << int(QFont::Black) << 13 << false << false;
    QTest::newRow("fontRoboBlack21Upper") << "fontRoboBlack21Upper" << int(QFont::Black) << 21 << true << false;
    QTest::newRow("fontRoboBold15Upper") << "fontRoboBold15Upper" << int(QFont::Bold) << 15 << true << false;
    QTest::newRow("fontRoboMedium13") << "fontRoboMedium13" << int(QFont::Medium) << 13 << false << false;
    QTest::newRow("fontRoboBoldItalic15Upper") << "fontRoboBoldItalic15Upper" << int(QFont::Bold) << 15 << true << true;
    QTest::newRow("fontRoboBlackItalic13") << "fontRoboBlackItalic13" << int(QFont::Black) << 13 << false << true;
}

void TestUiControls::coreFonts()
{
    QFETCH(QString, name);
    QFETCH(int, weight);
    QFETCH(int, pixelSize);
    QFETCH(bool, upper);
    QFETCH(bool, italic);
    KT7Test::QuickScene quick(imports());
    QVERIFY2(quick.load(scene("property font value: Core.fonts." + name.toLatin1())),
             qPrintable(quick.errorString()));
    const QFont font = quick.root()->property("value").value<QFont>();
    // Every row expects the same family; only weight, size, capitalisation and italic vary.
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(font.weight(), weight);
    QCOMPARE(font.pixelSize(), pixelSize);
    // Any capitalisation other than AllUppercase counts as not upper.
    QCOMPARE(font.capitalization() == QFont::AllUppercase, upper);
    QCOMPARE(font.italic(), italic);
}

void TestUiControls::getFontTakesOnlyKnownOwnKeys()
{
    KT7Test::QuickScene quick(imports());
    KT7Test::LogCapture log;
    // The override passes known keys (pixelSize, bold, letterSpacing) next to unknown ones
    // (colour, size); size 99 must not replace pixelSize 20. In the second font pixelSize 40 sits
    // only on the override's prototype, so the base's 11 must stay. Loading must log no warning.
    QVERIFY2(quick.load(scene(
                 "property font known: Core.getFont({ family: 'DejaVu Sans' },"
                 " { pixelSize: 20, bold: true, colour: 'red', size: 99, letterSpacing: 2 })\n"
                 "property font inherited: Core.getFont({ family: 'DejaVu Sans', pixelSize: 11 },"
                 " Object.create({ pixelSize: 40 }))\n"
                 "property font frutiger: Core.frutigerLight({ italic: true })\n")),
             qPrintable(quick.errorString()));
    const QFont known = quick.root()->property("known").value<QFont>();
    QCOMPARE(known.pixelSize(), 20);
    QVERIFY(known.bold());
    QCOMPARE(known.letterSpacing(), 2.0);
    QCOMPARE(quick.root()->property("inherited").value<QFont>().pixelSize(), 11);
    const QFont frutiger = quick.root()->property("frutiger").value<QFont>();
    // frutigerLight gives Frutiger at Light weight and still takes the italic it is passed.
    QCOMPARE(frutiger.family(), QStringLiteral("Frutiger"));
    QCOMPARE(frutiger.weight(), int(QFont::Light));
    QVERIFY(frutiger.italic());
    QCOMPARE(log.count(QtWarningMsg), 0);
}

void TestUiControls::buttonSize_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QSize>("size");
    QTest::newRow("icon only") << QByteArray("iconSource: 'qrc:/UIControls/images/ico/home.svg'")
                               << QSize(33, 33);
    QTest::newRow("text") << QByteArray("text: 'Start'") << QSize(120, 33);
    QTest::newRow("icon and text")
        << QByteArray("text: 'Start'; iconSource: 'qrc:/UIControls/images/ico/home.svg'")
        << QSize(120, 33);
}

void TestUiControls::buttonSize()
{
    QFETCH(QByteArray, properties);
    QFETCH(QSize, size);
    KT7Test::QuickScene quick(imports());
    KT7Test::LogCapture log;
    QVERIFY2(quick.load(scene("KT7Button { objectName: 'button'; x: 20; y: 20; " + properties + " }")),
             qPrintable(quick.errorString()));
    QQuickItem* button = quick.find(QStringLiteral("button"));
    QVERIFY(button);
    // Width and height are truncated to int before they are compared.
    QCOMPARE(QSize(int(button->width()), int(button->height())), size);
    QCOMPARE(log.count(QtWarningMsg), 0);
}

void TestUiControls::buttonTap()
{
    KT7Test::QuickScene quick(imports());
    QVERIFY2(quick.load(scene("KT7Button { objectName: 'button'; x: 20; y: 20; text: 'Start';"
                              " iconSource: 'qrc:/UIControls/images/ico/home.svg';"
                              " clickedIconSource: 'qrc:/UIControls/images/ico/home_selected.svg' }")),
             qPrintable(quick.errorString()));
    QQuickItem* button = quick.find(QStringLiteral("button"));
    QSignalSpy clicked(button, SIGNAL(clicked()));
    const QImage before = quick.screenshot(QStringLiteral("button"));
    const QPoint centre = quick.centreOf(button);
    // 30 px right of the centre is still inside the 120 px wide face, which must be white before
    // any press.
    QVERIFY(near(before.pixel(centre.x() + 30, centre.y()), qRgb(255, 255, 255)));

    // While pressed the face turns light blue and the pressed icon shows.
    QTest::mousePress(&quick.view(), Qt::LeftButton, Qt::NoModifier, centre);
    // Looked up after the press, because the icon's source is expected to have switched to
    // clickedIconSource.
    QQuickItem* icon = quick.find(QStringLiteral("icon"));
    QVERIFY(icon->property("source").toUrl().toString().endsWith(QLatin1String("home_selected.svg")));
    const QImage pressed = quick.screenshot(QStringLiteral("button-pressed"));
    // The pressed face matches the "bodyfont_customer" colour #2ea0f4 checked in coreColours.
    QVERIFY(near(pressed.pixel(centre.x() + 30, centre.y()), qRgb(0x2e, 0xa0, 0xf4)));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, Qt::NoModifier, centre);
    // clicked fires on release, once.
    QCOMPARE(clicked.count(), 1);

    button->setProperty("enabled", false);
    quick.tap(button);
    // A disabled button ignores the tap, so the count stays at 1.
    QCOMPARE(clicked.count(), 1);
}

void TestUiControls::fullCircleProgress_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("picture");
    // The expected picture number is the progress in whole tens, two digits, capped at 10: 9.99
    // gives 00, 55 gives 05, and 150 gives 10.
    QTest::newRow("0") << 0.0 << "00";
    QTest::newRow("9.99") << 9.99 << "00";
    QTest::newRow("10") << 10.0 << "01";
    QTest::newRow("55") << 55.0 << "05";
    QTest::newRow("100") << 100.0 << "10";
    QTest::newRow("150") << 150.0 << "10";
}

void TestUiControls::fullCircleProgress()
{
    QFETCH(double, progress);
    QFETCH(QString, picture);
    KT7Test::QuickScene quick(imports());
    // The window is 243 by 243, and the ring must take exactly that size.
    QVERIFY2(quick.load(scene("KT7FullCircleProgress { objectName: 'ring'; progress: "
                              + QByteArray::number(progress) + " }"), QSize(243, 243)),
             qPrintable(quick.errorString()));
    QQuickItem* ring = quick.find(QStringLiteral("ring"));
    QCOMPARE(ring->width(), 243.0);
    QCOMPARE(ring->height(), 243.0);
    QQuickItem* image = quick.find(QStringLiteral("picture"));
    QCOMPARE(image->property("source").toUrl().fileName(),
             QStringLiteral("circular_testinprogress%1.svg").arg(picture));
    // The picture exists and loads.
    QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Image.Ready */, KT7Test::kStateWaitMs);
}

void TestUiControls::circleProgress_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("dots");
    // Dot i must be visible exactly when i is below the expected count, so the visible dots are
    // always a run starting at dot0.
    QTest::newRow("0 %: the first dot") << 0.0 << 1;
    QTest::newRow("50 %") << 50.0 << 16;
    QTest::newRow("100 %: all") << 100.0 << 30;
}

void TestUiControls::circleProgress()
{
    QFETCH(double, progress);
    QFETCH(int, dots);
    KT7Test::QuickScene quick(imports());
    QVERIFY2(quick.load(scene("KT7CircleProgress { anchors.fill: parent; progress: "
                              + QByteArray::number(progress) + " }"), QSize(200, 200)),
             qPrintable(quick.errorString()));
    int shown = 0;
    // All 30 dots must exist by name, whatever the progress.
    for (int i = 0; i < 30; ++i) {
        QQuickItem* dot = quick.find(QStringLiteral("dot%1").arg(i));
        QVERIFY(dot);
        QCOMPARE(dot->isVisible(), i < dots);
        shown += dot->isVisible() ? 1 : 0;
    }
    QCOMPARE(shown, dots);
    // Dot 0 at the top, the next ones to its left: counter-clockwise.
    QQuickItem* first = quick.find(QStringLiteral("dot0"));
    QQuickItem* second = quick.find(QStringLiteral("dot1"));
    QQuickItem* quarter = quick.find(QStringLiteral("dot7"));
    // In the 200 px scene dot0's horizontal centre must be at 100 and its top within 5 px of the
    // top edge.
    QCOMPARE(qRound(first->x() + first->width() / 2), 100);
    QVERIFY(first->y() < 5);
    QVERIFY(second->x() < first->x());
    // dot7, about a quarter of the way round 30 dots, must lie within 10 px of the left edge.
    QVERIFY(quarter->x() < 10);
}

void TestUiControls::resultArrow_data()
{
    QTest::addColumn<int>("pairs");
    QTest::addColumn<bool>("arrow");
    // The scroll arrow is expected only from seven value pairs up.
    QTest::newRow("none") << 0 << false;
    QTest::newRow("six pairs") << 6 << false;
    QTest::newRow("seven pairs") << 7 << true;
    QTest::newRow("twenty pairs") << 20 << true;
}

void TestUiControls::resultArrow()
{
    QFETCH(int, pairs);
    QFETCH(bool, arrow);
    QByteArray values;
    for (int i = 0; i < pairs; ++i)
        values += QStringLiteral("'Line %1:', '%2 mg/l',").arg(i + 1).arg(i * 1.5).toLatin1();
    KT7Test::QuickScene quick(imports());
    QVERIFY2(quick.load(scene("Rectangle { anchors.fill: parent; color: 'white' }\n"
                              "KT7Result { objectName: 'result'; x: 20; y: 5; name: 'CRP'; result: 'Positive';"
                              " patientId: 'P-0042'; iconSource: 'qrc:/UIControls/images/ico/patient_ID.svg';"
                              " values: [" + values + "] }")),
             qPrintable(quick.errorString()));
    QQuickItem* scrollArrow = quick.find(QStringLiteral("scrollArrow"));
    QCOMPARE(scrollArrow->isVisible(), arrow);
    QQuickItem* name = quick.find(QStringLiteral("name"));
    // The name loses its 25 px top padding as soon as any value pair is present.
    QCOMPARE(name->property("topPadding").toInt(), pairs == 0 ? 25 : 0);
    // Rows with no arrow stop here, before the drag.
    if (!arrow)
        return;
    QVERIFY(scrollArrow->property("source").toUrl().fileName() == QLatin1String("arrow_down.svg"));
    quick.screenshot(QStringLiteral("result-%1-pairs").arg(pairs));

    // Dragged to the end of the values the arrow points back up.
    QQuickItem* list = quick.find(QStringLiteral("values"));
    const QPoint start = quick.centreOf(list);
    // The drag moves 20 px upward in each of 20 steps, 10 ms apart, and releases 400 px above the
    // start, pulling the list towards its end.
    QTest::mousePress(&quick.view(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(&quick.view(), start - QPoint(0, step * 20), 10);
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 400));
    QTRY_VERIFY_WITH_TIMEOUT(list->property("atYEnd").toBool(), KT7Test::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(scrollArrow->property("source").toUrl().fileName(), QStringLiteral("arrow_up.svg"),
                              KT7Test::kStateWaitMs);
}

void TestUiControls::textTile_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QSize>("size");
    // The size depends on the dilution: 208 by 76 without it, 420 by 36 with it.
    QTest::newRow("without dilution") << QByteArray("name: 'Message 1001'; lid: 'LID 7'") << QSize(208, 76);
    QTest::newRow("with dilution") << QByteArray("name: 'Message 1001'; dilution: '1:10'")
                                   << QSize(420, 36);
}

void TestUiControls::textTile()
{
    QFETCH(QByteArray, properties);
    QFETCH(QSize, size);
    KT7Test::QuickScene quick(imports());
    QVERIFY2(quick.load(scene("KT7TextTile { objectName: 'tile'; x: 20; y: 20; " + properties + " }")),
             qPrintable(quick.errorString()));
    QQuickItem* tile = quick.find(QStringLiteral("tile"));
    QCOMPARE(QSize(int(tile->width()), int(tile->height())), size);
    QSignalSpy clicked(tile, SIGNAL(clicked()));
    KT7Test::LogCapture log;
    quick.tap(tile);
    QCOMPARE(clicked.count(), 1);
    // The tap must log exactly one debug message containing "is clicked....".
    QCOMPARE(log.count(QtDebugMsg, QStringLiteral("is clicked....")), 1);
}

void TestUiControls::textfieldTyping()
{
    KT7Test::QuickScene quick(imports());
    // The keyboard module is passed as an extra import so the InputPanel can be declared in the
    // same scene.
    QVERIFY2(quick.load(scene("KT7Button { objectName: 'other'; x: 300; y: 20; text: 'Other'; focusPolicy: Qt.StrongFocus }\n"
                              "KT7Textfield { objectName: 'field'; x: 20; y: 20; placeholderText: 'Patient ID';"
                              " iconSource: 'qrc:/UIControls/images/ico/search.svg' }\n"
                              "InputPanel { objectName: 'keys'; y: parent.height - height; width: parent.width }",
                              "import QtQuick.VirtualKeyboard 2.2\n")),
             qPrintable(quick.errorString()));
    // Xvfb has no window manager: the keyboard types into an active window only.
    quick.view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&quick.view()));
    QQuickItem* field = quick.find(QStringLiteral("field"));
    QQuickItem* input = KT7Test::QuickScene::find(field, QStringLiteral("input"));
    QQuickItem* placeholder = KT7Test::QuickScene::find(field, QStringLiteral("placeholder"));
    QQuickItem* icon = KT7Test::QuickScene::find(field, QStringLiteral("icon"));
    // The field is expected at 218 by 30, with the placeholder and the search icon shown while it
    // is empty.
    QCOMPARE(QSize(int(field->width()), int(field->height())), QSize(218, 30));
    QVERIFY(placeholder->isVisible());
    QCOMPARE(icon->property("source").toUrl().fileName(), QStringLiteral("search.svg"));
    quick.screenshot(QStringLiteral("textfield-empty"));

    // A tap anywhere on the field starts typing; the icon then deletes.
    quick.tapAt(quick.centreOf(field) - QPoint(60, 0));
    // The tap, 60 px left of the centre, starts editing: the inner input takes focus, the
    // placeholder hides and the icon becomes the delete icon.
    QTRY_VERIFY_WITH_TIMEOUT(field->property("editing").toBool(), KT7Test::kStateWaitMs);
    QVERIFY(input->hasActiveFocus());
    QVERIFY(!placeholder->isVisible());
    QCOMPARE(icon->property("source").toUrl().fileName(), QStringLiteral("delete.svg"));
    for (char key : {'P', '-', '4', '2'}) {
        QTest::keyClick(&quick.view(), key);
        }
    // Key clicks go to the active window, which is why it was activated first.
    QCOMPARE(field->property("text").toString(), QStringLiteral("P-42"));
    // The hints must be exactly ImhNoPredictiveText, with no other flag set.
    QCOMPARE(input->property("inputMethodHints").toInt(), int(Qt::ImhNoPredictiveText));
    quick.screenshot(QStringLiteral("textfield-typing"));
    quick.tap(icon);
    // The delete icon removes the character before the cursor: "P-42" becomes "P-4".
    QCOMPARE(field->property("text").toString(), QStringLiteral("P-4"));
    // Home moves the cursor to the start, so the next tap on the icon must leave the text
    // unchanged.
    QTest::keyClick(&quick.view(), Qt::Key_Home);
    quick.tap(icon); // nothing before the cursor
    QCOMPARE(field->property("text").toString(), QStringLiteral("P-4"));

    // The keys put away: the field keeps its focus but is no longer typed
    // into; a tap anywhere on it brings the keys back.
    QGuiApplication::inputMethod()->hide();
    // Hiding the input method ends editing while the input keeps focus, and the icon goes back to
    // search.
    QTRY_VERIFY_WITH_TIMEOUT(!field->property("editing").toBool(), KT7Test::kStateWaitMs);
    QVERIFY(input->hasActiveFocus());
    QCOMPARE(icon->property("source").toUrl().fileName(), QStringLiteral("search.svg"));
    quick.tapAt(quick.centreOf(field) + QPoint(60, 0));
    QTRY_VERIFY_WITH_TIMEOUT(field->property("editing").toBool(), KT7Test::kStateWaitMs);
    // Tapping 60 px right of the centre resumes editing with the text kept.
    QCOMPARE(field->property("text").toString(), QStringLiteral("P-4"));
}

void TestUiControls::tileSelection()
{
    KT7Test::QuickScene quick(imports());
    QVERIFY2(quick.load(scene("KT7ResultTile { objectName: 'tile'; x: 20; y: 20; name: 'CRP'; date: '12.12.2026';"
                              " patientId: 'P-1' }\n"
                              "KT7TestTile { objectName: 'testTile'; x: 140; y: 20; testName: 'CRP';"
                              " lotId: 'LOT 12'; expiryDate: '2027-01' }")),
             qPrintable(quick.errorString()));
    // The same checks run for the result tile and the test tile, and both are expected at 104 by
    // 76.
    for (const char* name : {"tile", "testTile"}) {
        QQuickItem* tile = quick.find(QLatin1String(name));
        QQuickItem* label = KT7Test::QuickScene::find(tile, QStringLiteral("label"));
        QQuickItem* labelIcon = KT7Test::QuickScene::find(label, QStringLiteral("icon"));
        QCOMPARE(QSize(int(tile->width()), int(tile->height())), QSize(104, 76));
        QSignalSpy clicked(tile, SIGNAL(clicked()));

        quick.tap(tile);
        QCOMPARE(clicked.count(), 1);
        // A short tap emits clicked and does not enter the selection mode.
        QVERIFY(!tile->property("selectionMode").toBool());

        // Holding a tile selects it and starts the selection mode.
        quick.hold(tile, 1500);
        // After the 1500 ms hold the tile is in selection mode and selected, its label shows the
        // ticked check, and no extra click is counted.
        QVERIFY(tile->property("selectionMode").toBool());
        QVERIFY(tile->property("selected").toBool());
        QCOMPARE(labelIcon->property("source").toUrl().fileName(), QStringLiteral("check_ticked.svg"));
        QCOMPARE(clicked.count(), 1);

        quick.tap(tile);
        // In selection mode a tap deselects the tile instead of emitting clicked.
        QVERIFY(!tile->property("selected").toBool());
        QCOMPARE(labelIcon->property("source").toUrl().fileName(), QStringLiteral("check.svg"));
        QCOMPARE(clicked.count(), 1);
    }
}

void TestUiControls::gallery()
{
    KT7Test::QuickScene quick(imports());
    KT7Test::LogCapture log;
    QVERIFY2(quick.load(scene(
                 "Image { anchors.fill: parent; source: 'qrc:/UIControls/images/bg/gradient.svg';"
                 " sourceSize: Qt.size(480, 273) }\n"
                 "Row { x: 20; y: 15; spacing: 12\n"
                 "  KT7Button { iconSource: 'qrc:/UIControls/images/ico/back_blue.svg' }\n"
                 "  KT7Button { text: 'Start test' }\n"
                 "  KT7Button { text: 'Results'; iconSource: 'qrc:/UIControls/images/ico/results.svg' }\n"
                 "  KT7Button { text: 'Disabled'; enabled: false }\n"
                 "}\n"
                 "KT7Textfield { x: 20; y: 62; placeholderText: 'Patient ID';"
                 " iconSource: 'qrc:/UIControls/images/ico/search.svg' }\n"
                 "KT7IconLabel { x: 250; y: 60; text: 'P-0042'; textColor: 'white';"
                 " iconSource: 'qrc:/UIControls/images/ico/patient_ID.svg' }\n"
                 "Row { x: 20; y: 110; spacing: 12\n"
                 "  KT7ResultTile { name: 'CRP'; date: '12.12.2026'; patientId: 'P-0042' }\n"
                 "  KT7TestTile { testName: 'Troponin'; lotId: 'LOT 1234'; expiryDate: '01/2027' }\n"
                 "}\n"
                 "KT7TextTile { x: 20; y: 215; dilution: '1001' }\n"
                 "Item { x: 260; y: 100; width: 90; height: 90\n"
                 "  KT7CircleDecorator { onlyContentCircleVisible: false; circleColor: 'white' }\n"
                 "}\n"
                 "KT7CircleProgress { x: 370; y: 100; width: 100; height: 100; progress: 40; text: '40%' }\n")),
             qPrintable(quick.errorString()));
    const QImage picture = quick.screenshot(QStringLiteral("controls"));
    // The default scene is 480 by 273, so the screenshot is that size scaled by the device pixel
    // ratio.
    QCOMPARE(picture.size(), QSize(480, 273) * quick.view().devicePixelRatio());
    QCOMPARE(log.count(QtWarningMsg), 0);
    // Drawn, not blank: the white button faces stand out of the blue background.
    QVERIFY(near(picture.pixel(36, 31), qRgb(255, 255, 255)));
    // (5, 5) lies outside every control, so it must not be white.
    QVERIFY(!near(picture.pixel(5, 5), qRgb(255, 255, 255)));
}

QTEST_MAIN(TestUiControls)
#include "tst_uicontrols.moc"
