import QtQuick 2.15
import QtQuick.VirtualKeyboard.Styles 2.15

// A function key: a white key with a centred icon.
KeyPanel {
    id: iconPanel

    property var keyStyle
    property url icon

    Rectangle {
        id: iconBackground
        anchors.fill: iconPanel
        anchors.margins: iconPanel.keyStyle.keyBackgroundMargin
        radius: iconPanel.keyStyle.kb.radiusKey
        color: iconPanel.keyStyle.kb.colorBgnKey
        Image {
            id: iconImage
            anchors.centerIn: parent
            sourceSize.width: iconPanel.keyStyle.kb.widthKey * iconPanel.keyStyle.keyIconScale
            sourceSize.height: iconPanel.keyStyle.kb.heightKey * iconPanel.keyStyle.keyIconScale
            source: iconPanel.icon
        }
    }
    states: [
        State {
            name: "pressed"
            when: control.pressed
            PropertyChanges { target: iconBackground; opacity: 0.75 }
            PropertyChanges { target: iconImage; opacity: 0.5 }
        },
        State {
            name: "disabled"
            when: !control.enabled
            PropertyChanges { target: iconBackground; opacity: 0.75 }
            PropertyChanges { target: iconImage; opacity: 0.2 }
        }
    ]
}
