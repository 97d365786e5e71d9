pragma Singleton
import QtQuick 2.15

// The palette and the fonts of every screen.
Item {
    readonly property QtObject colors: QtObject {
        readonly property color gradient_blue: "#1562AD"
        readonly property color bodyfont_pink: "#9E2061"
        readonly property color bodyfont_blue: "#0C71C3"
        readonly property color bodyfont_customer: "#2EA0F4"
        readonly property color bodyfont_fff: "#FFFFFF"
        readonly property color bg_notificationfont_error: "#E0003C"
        readonly property color bg_notificationfont_orange: "#E0712B"
        readonly property color bg_notificationfont_green: "#13B21E"
    }

    readonly property QtObject fonts: QtObject {
        readonly property font fontRoboBlack13: roboBlack({ pixelSize: 13 })
        readonly property font fontRoboBlack13Upper: roboBlack({ pixelSize: 13, capitalization: Font.AllUppercase })
        readonly property font fontRoboBlack15: roboBlack({ pixelSize: 15 })
        readonly property font fontRoboBlack15Upper: roboBlack({ pixelSize: 15, capitalization: Font.AllUppercase })
        readonly property font fontRoboBlack21: roboBlack({ pixelSize: 21 })
        readonly property font fontRoboBlack21Upper: roboBlack({ pixelSize: 21, capitalization: Font.AllUppercase })
        readonly property font fontRoboBold13: roboBold({ pixelSize: 13 })
        readonly property font fontRoboBold15: roboBold({ pixelSize: 15 })
        readonly property font fontRoboBold21: roboBold({ pixelSize: 21 })
        readonly property font fontRoboBold15Upper: roboBold({ pixelSize: 15, capitalization: Font.AllUppercase })
        readonly property font fontRoboMedium13: roboMedium({ pixelSize: 13 })
        readonly property font fontRoboBoldItalic15Upper: roboBoldItalic({ pixelSize: 15, capitalization: Font.AllUppercase })
        readonly property font fontRoboBlackItalic13: roboBlackItalic({ pixelSize: 13 })
    }

    readonly property string bodyFamily: "DejaVu Sans"
    readonly property var fontKeys: ["family", "bold", "italic", "underline", "pointSize", "pixelSize",
        "weight", "overline", "strikeout", "capitalization", "letterSpacing", "wordSpacing"]

    // A font from a base description and the known keys of fontProperties;
    // other keys, and keys the object only inherits, are left out.
    function getFont(font, fontProperties) {
        var description = {}
        for (var baseKey in font)
            description[baseKey] = font[baseKey]
        if (fontProperties) {
            for (var i = 0; i < fontKeys.length; ++i) {
                var key = fontKeys[i]
                if (Object.prototype.hasOwnProperty.call(fontProperties, key))
                    description[key] = fontProperties[key]
            }
        }
        return Qt.font(description)
    }

    function body(weight, italic, fontProperties) {
        return getFont({ family: bodyFamily, weight: weight, italic: italic }, fontProperties)
    }

    function roboBlack(fontProperties) { return body(Font.Black, false, fontProperties) }
    function roboBold(fontProperties) { return body(Font.Bold, false, fontProperties) }
    function roboLight(fontProperties) { return body(Font.Light, false, fontProperties) }
    function roboMedium(fontProperties) { return body(Font.Medium, false, fontProperties) }
    function roboRegular(fontProperties) { return body(Font.Normal, false, fontProperties) }
    function roboThin(fontProperties) { return body(Font.Thin, false, fontProperties) }
    function roboBlackItalic(fontProperties) { return body(Font.Black, true, fontProperties) }
    function roboBoldItalic(fontProperties) { return body(Font.Bold, true, fontProperties) }
    function roboLightItalic(fontProperties) { return body(Font.Light, true, fontProperties) }
    function roboMediumItalic(fontProperties) { return body(Font.Medium, true, fontProperties) }
    function roboRegularItalic(fontProperties) { return body(Font.Normal, true, fontProperties) }
    function roboThinItalic(fontProperties) { return body(Font.Thin, true, fontProperties) }
    function frutigerBold(fontProperties) { return getFont({ family: "Frutiger", weight: Font.Bold }, fontProperties) }
    function frutigerLight(fontProperties) { return getFont({ family: "Frutiger", weight: Font.Light }, fontProperties) }
}
