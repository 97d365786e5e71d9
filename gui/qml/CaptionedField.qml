import QtQuick 2.9
import UIControls 1.0

// A caption and its text field in one row, named "<name>Caption" and
// "<name>Field". While it is typed into, the row moves to the top, clear of
// the on-screen keyboard.
Item {
    id: row

    property string name: ""
    property int restY: 0
    property alias caption: captionText.text
    property alias text: field.text
    readonly property alias editing: field.editing
    signal accepted()

    x: 20
    y: editing ? 52 : restY
    width: 328
    height: 30

    Text {
        id: captionText
        objectName: row.name + "Caption"
        width: 124
        height: 30
        verticalAlignment: Text.AlignVCenter
        font: Core.fonts.fontRoboBold15
        color: Core.colors.bodyfont_fff
    }
    KT7Textfield {
        id: field
        objectName: row.name + "Field"
        x: 128
        width: 200
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhPreferLowercase
        onAccepted: row.accepted()
    }
}
