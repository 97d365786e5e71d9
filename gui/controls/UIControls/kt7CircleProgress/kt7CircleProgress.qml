import QtQuick 2.15
import "../"

// A faint ring with 30 dots; the dots fill counter-clockwise from the top.
Item {
    id: progressItem

    property real progress: 0
    property alias text: label.text

    readonly property int dotCount: 30
    readonly property int dotSize: 15
    readonly property real ringRadius: (Math.min(width, height) - dotSize) / 2

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height)
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 15
        border.color: Core.colors.bodyfont_fff
        opacity: 0.25
    }

    Repeater {
        model: progressItem.dotCount
        Rectangle {
            readonly property real angle: -(index * 12 + 90) * Math.PI / 180
            objectName: "dot" + index
            width: progressItem.dotSize
            height: width
            radius: width / 2
            color: Core.colors.bodyfont_fff
            x: progressItem.width / 2 + progressItem.ringRadius * Math.cos(angle) - width / 2
            y: progressItem.height / 2 + progressItem.ringRadius * Math.sin(angle) - height / 2
            visible: index <= progressItem.dotCount * progressItem.progress / 100
        }
    }

    Text {
        id: label
        anchors.centerIn: parent
        font: Core.fonts.fontRoboBlack21
        color: Core.colors.bodyfont_fff
    }
}
