import QtQuick 2.15
import "../"
import "../private"

TileFrame {
    id: tile

    property alias name: nameText.text
    property alias date: dateText.text
    property alias patientId: patientLabel.text
    property bool iconVisible: true

    Column {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        Text {
            id: nameText
            width: parent.width
            font: Core.fonts.fontRoboBlack15Upper
            color: Core.colors.bodyfont_blue
            elide: Text.ElideRight
        }
        Text {
            id: dateText
            width: parent.width
            font: Core.fonts.fontRoboBlack13
            color: Core.colors.bodyfont_blue
            elide: Text.ElideRight
        }
    }
    KT7IconLabel {
        id: patientLabel
        objectName: "label"
        x: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        textFont: Core.fonts.fontRoboMedium13
        textColor: Core.colors.bodyfont_blue
        textElide: Text.ElideRight
        iconWidth: 22
        iconSource: tile.selectionMode
                    ? (tile.selected ? "../images/ico/check_ticked.svg" : "../images/ico/check.svg")
                    : (tile.iconVisible ? "../images/ico/patient_ID.svg" : "")
    }
}
