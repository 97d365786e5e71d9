import QtQuick 2.9
import UIControls 1.0

// The frame of the menu screens: a back button (a tap goes back, holding
// it goes home), the title and up to eight buttons in rows of two.
BaseScreen {
    id: menu

    property string title: ""
    // The menu's buttons, laid out two per row.
    default property alias buttons: grid.data
    readonly property string retranslate: languageTranslation ? languageTranslation.emptyString : ""

    signal backClicked()
    signal backHeld()
    signal titleClicked()

    KT7Button {
        objectName: "backButton"
        x: 20
        y: 12
        iconSource: menu.base_back_blue_button
        clickedIconSource: menu.base_back_blue_button_selected
        onClicked: menu.backClicked()
        onPressAndHold: menu.backHeld()
    }

    Text {
        objectName: "title"
        x: 66
        y: 12
        height: 33
        width: menu.width - x - 20
        verticalAlignment: Text.AlignVCenter
        text: menu.title
        font: Core.fonts.fontRoboBlack21Upper
        color: Core.colors.bodyfont_fff
        elide: Text.ElideRight
        MouseArea {
            objectName: "titleArea"
            anchors.fill: parent
            onClicked: menu.titleClicked()
        }
    }

    Grid {
        id: grid
        objectName: "buttons"
        x: 20
        y: 70
        columns: 2
        columnSpacing: 20
        rowSpacing: 14
    }
}
