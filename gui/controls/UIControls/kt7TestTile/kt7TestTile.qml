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
    // For a name that must be read whole (a user's id, which tells apart
    // ids that begin alike): drawn smaller to fit, and only at the smallest
    // size on two lines; the tile is taller by the second line.
    property bool wholeName: false

    implicitHeight: wholeName ? 88 : 76

    FontMetrics {
        id: smallestName
        font.family: nameText.font.family
        font.weight: nameText.font.weight
        font.pixelSize: nameText.minimumPixelSize
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        Text {
            id: nameText
            width: parent.width
            // Two lines of the smallest size: a line of any larger size that
            // fits the width comes first.
            height: tile.wholeName ? Math.ceil(2 * smallestName.height) : undefined
            font: Core.fonts.fontRoboBlack13
            minimumPixelSize: 9
            fontSizeMode: tile.wholeName ? Text.Fit : Text.FixedSize
            wrapMode: tile.wholeName ? Text.WrapAnywhere : Text.NoWrap
            maximumLineCount: tile.wholeName ? 2 : undefined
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
