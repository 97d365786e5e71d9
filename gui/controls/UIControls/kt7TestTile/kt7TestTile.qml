import QtQuick 2.15
import "../"
import "../private"

// A stored test: its texts show as they are, markup included.
TileFrame {
    id: tile

    property alias testName: nameText.text
    property alias lotId: lotText.text
    property alias expiryDate: expiryLabel.text
    // Text.HorizontalFit for a second line that must be read whole (a
    // user's role): it is drawn smaller rather than cut.
    property alias lotIdFontSizeMode: lotText.fontSizeMode

    Column {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        Text {
            id: nameText
            width: parent.width
            font: Core.fonts.fontRoboBlack13
            color: Core.colors.bodyfont_blue
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            id: lotText
            width: parent.width
            font: Core.fonts.fontRoboBlack13
            minimumPixelSize: 9
            color: Core.colors.bodyfont_blue
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    KT7IconLabel {
        id: expiryLabel
        objectName: "label"
        x: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        textFont: Core.fonts.fontRoboBlack13
        textColor: Core.colors.bodyfont_blue
        textFormat: Text.PlainText
        iconWidth: 27
        iconSource: tile.selectionMode
                    ? (tile.selected ? "../images/ico/check_ticked.svg" : "../images/ico/check.svg")
                    : "../images/ico/info.svg"
    }
}
