import QtQuick 2.15
import "../"

Item {
    id: tile

    property alias name: nameText.text
    property alias lid: lidText.text
    property alias pid: pidText.text
    property alias dilution: dilutionText.text
    signal clicked()

    readonly property color textColor: tapArea.pressed ? Core.colors.bodyfont_fff : Core.colors.bodyfont_blue

    // The texts are stored data (ids, names), shown as they are.
    // The message viewer's one-line tiles carry a dilution text.
    implicitWidth: dilution.length === 0 ? 208 : 420
    implicitHeight: dilution.length === 0 ? 76 : 36

    Image {
        x: -2
        width: parent.width + 6
        height: parent.height + 6
        source: "../images/ico/tile_shadow.png"
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: tapArea.pressed ? Core.colors.bodyfont_customer : Core.colors.bodyfont_fff
    }
    Column {
        anchors.centerIn: parent
        spacing: 5
        Text {
            id: nameText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            font: Core.fonts.fontRoboBlack15
            color: tile.textColor
            textFormat: Text.PlainText
        }
        Text {
            id: lidText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            font: Core.fonts.fontRoboBlack13
            color: tile.textColor
            textFormat: Text.PlainText
        }
        Text {
            id: pidText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            font: Core.fonts.fontRoboBlack13
            color: tile.textColor
            textFormat: Text.PlainText
        }
        Text {
            id: dilutionText
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            font: Core.fonts.fontRoboBlack13
            color: tile.textColor
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        id: tapArea
        objectName: "tapArea"
        anchors.fill: parent
        onClicked: {
            console.log("is clicked....")
            tile.clicked()
        }
    }
}
