import QtQuick 2.15
import "../"

// Shadow, white card and gestures of the selectable tiles: holding a tile
// starts the selection mode, in which a tap toggles the selection.
Item {
    id: tile

    property bool selectionMode: false
    property bool selected: false
    signal clicked()

    implicitWidth: 104
    implicitHeight: 76

    Image {
        x: -2
        width: parent.width + 6
        height: parent.height + 6
        source: "../images/ico/tile_shadow.png"
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Core.colors.bodyfont_fff
    }
    MouseArea {
        objectName: "tapArea"
        anchors.fill: parent
        pressAndHoldInterval: 1000
        onPressAndHold: {
            tile.selected = !tile.selected
            tile.selectionMode = true
        }
        onClicked: {
            if (tile.selectionMode)
                tile.selected = !tile.selected
            else
                tile.clicked()
        }
    }
}
