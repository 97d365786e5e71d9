import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import "../"
import "../private"

FocusScope {
    id: field

    property alias text: input.text
    property color textColor: Core.colors.gradient_blue
    property alias placeholderText: placeholder.text
    property color placeholderTextColor: Core.colors.bodyfont_customer
    property url iconSource: ""
    // Password fields: TextInput.Password and the hints for sensitive data.
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    // Typed into on the shown keys: put away by their own hide key, the
    // field keeps the focus but the screen shows its whole form again.
    readonly property bool editing: input.activeFocus && Qt.inputMethod.visible
    // Enter, on the on-screen or a physical keyboard.
    signal accepted()

    implicitWidth: 218
    implicitHeight: 30

    ShadowFrame {}
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Core.colors.bodyfont_fff
    }

    Text {
        id: placeholder
        objectName: "placeholder"
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        font: Core.fonts.fontRoboMedium13
        color: field.placeholderTextColor
        visible: !field.editing && input.text.length === 0
    }

    TextField {
        id: input
        objectName: "input"
        x: 10
        width: icon.x - x
        anchors.verticalCenter: parent.verticalCenter
        background: null
        padding: 0
        font: Core.fonts.fontRoboBold15
        color: field.textColor
        focus: true
        inputMethodHints: Qt.ImhNoPredictiveText
        onAccepted: field.accepted()
        // A click into a window that is not active yet (a desktop's first click)
        // focuses the field before the keyboard can serve it: show the keys
        // once the window has the input.
        readonly property bool windowActive: Window.active
        onWindowActiveChanged: if (windowActive && activeFocus) Qt.inputMethod.show()
    }

    Image {
        id: icon
        objectName: "icon"
        width: 30
        height: 30
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        sourceSize.width: 30
        sourceSize.height: 30
        source: field.editing ? "../images/ico/delete.svg" : field.iconSource
    }

    // While typing, the icon deletes; otherwise a tap anywhere starts typing
    // (the keys come back too when the field kept the focus).
    MouseArea {
        objectName: "tapArea"
        x: field.editing ? icon.x : 0
        width: field.editing ? icon.width : field.width
        height: field.height
        onClicked: {
            if (field.editing) {
                if (input.cursorPosition > 0)
                    input.remove(input.cursorPosition - 1, input.cursorPosition)
            } else {
                input.forceActiveFocus()
                Qt.inputMethod.show()
            }
        }
    }
}
