import QtQuick 2.15
import QtQuick.Controls 2.15
import "../"
import "../private"

Button {
    id: control

    property color textColor: Core.colors.bodyfont_blue
    property font textFont: Core.fonts.fontRoboBlack13
    property url iconSource: ""
    property url clickedIconSource: iconSource

    readonly property bool hasText: text !== ""
    readonly property bool hasIcon: iconSource.toString() !== ""

    // A click leaves the focus where it is: pressed with a mouse, a button
    // would take it from the field being typed into, and the buttons shown
    // only while typing would vanish before the click ends.
    focusPolicy: Qt.NoFocus

    implicitWidth: hasText ? 120 : 33
    implicitHeight: 33
    padding: 0
    leftPadding: hasIcon && !hasText ? 0 : 4
    rightPadding: hasText ? 7 : 0

    background: Item {
        opacity: control.enabled ? 1 : 0.5
        ShadowFrame {}
        Rectangle {
            objectName: "face"
            anchors.fill: parent
            radius: height / 2
            color: control.pressed ? Core.colors.bodyfont_customer : Core.colors.bodyfont_fff
        }
    }

    contentItem: Row {
        opacity: control.enabled ? 1 : 0.5
        spacing: 2
        Image {
            id: icon
            objectName: "icon"
            width: 33
            height: 33
            visible: control.hasIcon
            sourceSize.width: 33
            sourceSize.height: 33
            source: control.pressed ? control.clickedIconSource : control.iconSource
        }
        Text {
            objectName: "label"
            width: parent.width - (icon.visible ? icon.width + parent.spacing : 0)
            height: parent.height
            visible: control.hasText
            text: control.text
            font: control.textFont
            color: control.pressed ? Core.colors.bodyfont_fff : control.textColor
            horizontalAlignment: control.hasIcon ? Text.AlignLeft : Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
