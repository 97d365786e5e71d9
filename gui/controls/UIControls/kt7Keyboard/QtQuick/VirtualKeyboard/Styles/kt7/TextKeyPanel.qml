import QtQuick 2.15
import QtQuick.VirtualKeyboard.Styles 2.15

// A key that names what it does in text (the symbol key).
KeyPanel {
    id: textPanel

    property var keyStyle

    Rectangle {
        id: textBackground
        anchors.fill: textPanel
        anchors.margins: textPanel.keyStyle.keyMargin
        radius: textPanel.keyStyle.kb.radiusKey
        color: textPanel.keyStyle.kb.colorBgnKey
        Text {
            id: textLabel
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: control.displayText
            color: textPanel.keyStyle.kb.colorTextKeyActive
            font: textPanel.keyStyle.kb.fontKeyboard
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
        }
    }
    states: State {
        name: "pressed"
        when: control.pressed
        PropertyChanges { target: textBackground; opacity: 0.75 }
        PropertyChanges { target: textLabel; opacity: 0.5 }
    }
}
