import QtQuick 2.15
import "../"

// Three rings of light around whatever it is placed in.
Item {
    id: decorator
    anchors.fill: parent
    z: -1

    property int parentPadding: 20
    property int innerCirclePadding: 50
    property int outerCirclePadding: 100
    property color circleColor: Core.colors.bodyfont_fff
    property bool onlyContentCircleVisible: false

    readonly property real contentDiameter: Math.max(width, height) + parentPadding

    Rectangle {
        objectName: "outerCircle"
        anchors.centerIn: parent
        width: decorator.contentDiameter + decorator.outerCirclePadding
        height: width
        radius: width / 2
        color: decorator.circleColor
        opacity: 0.2
        visible: !decorator.onlyContentCircleVisible
    }
    Rectangle {
        objectName: "innerCircle"
        anchors.centerIn: parent
        width: decorator.contentDiameter + decorator.innerCirclePadding
        height: width
        radius: width / 2
        color: decorator.circleColor
        opacity: 0.4
        visible: !decorator.onlyContentCircleVisible
    }
    Rectangle {
        objectName: "contentCircle"
        anchors.centerIn: parent
        width: decorator.contentDiameter
        height: width
        radius: width / 2
        color: decorator.circleColor
    }
}
