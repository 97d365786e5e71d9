import QtQuick 2.9
import ViewModel 1.0
import UIControls 1.0

// Every number of the screen catalogue; a tapped one is shown in the overlay.
BaseScreen {
    id: messageView

    property MessageViewModel messageViewModel: viewModel

    GridView {
        id: grid
        objectName: "notificationGrid"
        anchors.fill: parent
        anchors.topMargin: 60
        anchors.leftMargin: 25
        anchors.rightMargin: 10
        anchors.bottomMargin: 10
        clip: false
        cellWidth: 430
        cellHeight: 44
        model: messageView.messageViewModel ? messageView.messageViewModel.notificationList : null
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            KT7TextTile {
                objectName: "tile" + model.display
                anchors.centerIn: parent
                dilution: model.display
                onClicked: {
                    console.log("name: " + model.display)
                    messageView.messageViewModel.setNotification(model.display)
                }
            }
        }
    }

    // Above the list, so scrolled tiles pass under it.
    Image {
        objectName: "band"
        width: parent.width
        height: 60
        source: messageView.base_backroung_60px
    }

    KT7Button {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.top
        anchors.verticalCenterOffset: 30
        iconSource: messageView.base_back_blue_button
        clickedIconSource: messageView.base_back_blue_button_selected
        onClicked: messageView.messageViewModel.back()
    }

    Text {
        objectName: "title"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.top
        anchors.verticalCenterOffset: 30
        font: Core.fonts.fontRoboBlack21Upper
        color: Core.colors.bodyfont_blue
        text: ""
    }
}
