import QtQuick 2.15
import "../"

Row {
    spacing: 0

    property alias text: label.text
    property alias textFont: label.font
    property alias textColor: label.color
    property alias textElide: label.elide
    // Text.PlainText for entered or stored data.
    property alias textFormat: label.textFormat
    property alias textWidth: label.width
    property alias iconSource: icon.source
    property alias iconWidth: icon.width

    Image {
        id: icon
        objectName: "icon"
        anchors.bottom: parent.bottom
        // Square, so a narrower icon also takes less height.
        width: source.toString() === "" ? 0 : 30
        height: width
        sourceSize.width: 30
        sourceSize.height: 30
        fillMode: Image.PreserveAspectFit
    }
    Text {
        id: label
        objectName: "label"
        height: 29
        verticalAlignment: Text.AlignBottom
        horizontalAlignment: Text.AlignHCenter
        font: Core.fonts.fontRoboBold13
    }
}
