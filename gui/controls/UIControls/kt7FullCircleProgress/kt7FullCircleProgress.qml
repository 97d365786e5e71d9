import QtQuick 2.15
import "../"

// One of eleven ring pictures, one per full ten percent.
Item {
    id: progressItem

    property real progress: 0
    property alias text: label.text

    readonly property int step: Math.max(0, Math.min(10, Math.floor(progress / 10)))

    implicitWidth: 243
    implicitHeight: 243

    Image {
        objectName: "picture"
        anchors.centerIn: parent
        // Drawn at the size the screen gives the ring.
        width: Math.min(progressItem.width, progressItem.height)
        height: width
        sourceSize.width: width
        sourceSize.height: width
        asynchronous: true
        source: "../images/circular_testinprogress" + (progressItem.step < 10 ? "0" : "")
                + progressItem.step + ".svg"
    }

    Text {
        id: label
        anchors.centerIn: parent
        font: Core.fonts.fontRoboBlack21
        color: Core.colors.bodyfont_fff
    }
}
