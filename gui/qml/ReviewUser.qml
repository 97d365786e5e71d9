import QtQuick 2.9
import QtQuick.Controls 2.15
import ViewModel 1.0
import UIControls 1.0

// The user accounts as tiles, the user access control switch and, in the
// selection mode a long press starts, their deletion. No password shows.
// Holding the back button goes home, as on the other screens.
BaseScreen {
    id: screen

    property ReviewUserViewModel reviewUserViewModel: viewModel
    property bool selectionMode: false
    readonly property var userList: reviewUserViewModel.userList
    readonly property bool uacActive: reviewUserViewModel.uacActive

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        iconSource: screen.base_back_blue_button
        clickedIconSource: screen.base_back_blue_button_selected
        onClicked: {
            if (screen.selectionMode)
                screen.selectionMode = false
            else
                reviewUserViewModel.back()
        }
        onPressAndHold: {
            screen.selectionMode = false
            reviewUserViewModel.home()
        }
    }

    // The selection's buttons take its place.
    Text {
        objectName: "title"
        x: 55
        y: 16
        visible: !screen.selectionMode
        font: Core.fonts.fontRoboBlack15Upper
        color: Core.colors.bodyfont_fff
        text: qsTr("User Management") + languageTranslation.emptyString
    }

    Row {
        x: 55
        y: 10
        spacing: 8
        visible: screen.uacActive && screen.selectionMode

        KT7Button {
            objectName: "selectAllButton"
            text: (screen.userList.selectedAll ? qsTr("Unselect All") : qsTr("Select All"))
                  + languageTranslation.emptyString
            onClicked: {
                if (screen.userList.selectedAll)
                    screen.userList.unSelectAll()
                else
                    screen.userList.selectAll()
            }
        }
        KT7Button {
            objectName: "deleteButton"
            width: 90
            enabled: !screen.userList.selectedNone
            text: qsTr("Delete") + languageTranslation.emptyString
            onClicked: {
                screen.selectionMode = false
                reviewUserViewModel.deleteSelected()
            }
        }
    }

    KT7Button {
        objectName: "newButton"
        x: 260
        y: 10
        width: 90
        visible: screen.uacActive && !screen.selectionMode
        text: qsTr("New") + languageTranslation.emptyString
        onClicked: reviewUserViewModel.openEditUser("", "Administrator", "", false)
    }

    Switch {
        id: uacSwitch
        objectName: "uacSwitch"
        x: 370
        y: 10
        width: 100
        height: 33
        padding: 0
        checked: screen.uacActive
        onToggled: reviewUserViewModel.uacActive = checked
        indicator: Rectangle {
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            width: 50
            height: 26
            radius: 13
            color: uacSwitch.checked ? Core.colors.bg_notificationfont_green : Core.colors.bodyfont_customer
            border.color: Core.colors.bodyfont_fff
            Rectangle {
                x: uacSwitch.checked ? parent.width - width - 2 : 2
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: Core.colors.bodyfont_fff
            }
        }
        contentItem: Text {
            objectName: "uacCaption"
            leftPadding: 56
            verticalAlignment: Text.AlignVCenter
            text: (uacSwitch.checked ? qsTr("On") : qsTr("Off")) + languageTranslation.emptyString
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
    }

    GridView {
        objectName: "userGrid"
        x: 14
        y: 56
        width: parent.width - 14
        height: parent.height - y
        clip: true
        visible: screen.uacActive
        cellWidth: 116
        cellHeight: 100
        model: screen.userList
        delegate: KT7TestTile {
            id: tile
            objectName: "userTile" + index
            testName: model.userId
            wholeName: true
            lotId: model.userRole
            lotIdFontSizeMode: Text.HorizontalFit
            expiryDate: "****"
            onSelectionModeChanged: {
                if (selectionMode)
                    screen.selectionMode = true
            }
            onSelectedChanged: {
                if (model.object && model.object.selected !== selected)
                    model.object.selected = selected
            }
            onClicked: reviewUserViewModel.openEditUser(model.userId, model.userRole, "", true)

            // The tile's gestures write these; the screen and the item win again on their next change.
            Binding {
                target: tile
                property: "selectionMode"
                value: screen.selectionMode
            }
            Binding {
                target: tile
                property: "selected"
                value: model.object ? model.object.selected : false
            }
        }
    }
}
