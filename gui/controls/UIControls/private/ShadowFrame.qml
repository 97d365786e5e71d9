import QtQuick 2.15

// The soft shadow drawn behind buttons and text fields.
Item {
    anchors.fill: parent

    Image {
        x: -2
        width: 18
        height: 36
        source: "../images/ico/btn_shadow_left.png"
    }
    Image {
        x: 16
        width: parent.width - 30
        height: 36
        visible: parent.width > 30
        source: "../images/ico/btn_shadow_mid.png"
    }
    Image {
        x: parent.width - 14
        width: 18
        height: 36
        source: "../images/ico/btn_shadow_right.png"
    }
}
