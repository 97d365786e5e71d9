import QtQuick 2.9
import UIControls 1.0

// What to do with the method card: the instruction beside a picture
// sequence of card, card going in and closed drawer, 1500 ms a picture;
// backwards, with its own instruction, for taking the card out.
Item {
    id: instruction

    property bool removing: false
    readonly property var pictures: ["qrc:/UIControls/images/ico/cassette_barcode_A1.png",
                                     "qrc:/UIControls/images/ico/cassette_barcode_A2.png",
                                     "qrc:/UIControls/images/ico/cassette_B4.png"]
    property int pictureIndex: 0

    anchors.fill: parent
    // Each sequence starts at its own first picture.
    onRemovingChanged: pictureIndex = 0

    Text {
        objectName: "instruction"
        x: 58
        y: 50
        width: 180
        wrapMode: Text.WordWrap
        text: (instruction.removing
               ? qsTr("Remove barcode card from drawer and press \"Continue\"")
               : qsTr("Insert barcode card into drawer as indicated, close the drawer and press \"Read Barcode\""))
              + languageTranslation.emptyString
        font: Core.fonts.fontRoboBlack15
        color: Core.colors.bodyfont_fff
    }

    Image {
        objectName: "picture"
        x: 250
        y: 20
        width: 210
        height: 200
        fillMode: Image.PreserveAspectFit
        source: instruction.pictures[instruction.removing ? instruction.pictures.length - 1 - instruction.pictureIndex
                                                          : instruction.pictureIndex]
    }

    Timer {
        interval: 1500
        running: instruction.visible
        repeat: true
        onTriggered: instruction.pictureIndex = (instruction.pictureIndex + 1) % instruction.pictures.length
    }
}
