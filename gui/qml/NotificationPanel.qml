import QtQuick 2.9
import QtQuick.Controls 2.2
import ViewModel 1.0
import UIControls 1.0

// One panel of the overlay: its colour, its artwork, the texts of the
// notification and either a close icon or the "No" and "Yes" buttons.
Rectangle {
    id: panel

    property NotificationViewModel notificationViewModel
    property url background
    // A close icon when set; otherwise the two text buttons.
    property url closeIcon
    signal closeClicked()
    signal noClicked()
    signal yesClicked()

    readonly property bool question: closeIcon.toString() === ""

    anchors.fill: parent

    Image {
        objectName: "panelBackground"
        anchors.fill: parent
        sourceSize.width: width
        sourceSize.height: height
        source: panel.background
    }

    KT7Button {
        objectName: "closeButton"
        visible: !panel.question
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        iconSource: panel.closeIcon
        clickedIconSource: "qrc:/UIControls/images/ico/close_selected.svg"
        onClicked: panel.closeClicked()
    }

    KT7Button {
        objectName: "noButton"
        visible: panel.question
        width: 102
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 10
        text: qsTr("No")
        textColor: Core.colors.bg_notificationfont_orange
        onClicked: panel.noClicked()
    }

    KT7Button {
        objectName: "yesButton"
        visible: panel.question
        width: 102
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 135
        text: qsTr("Yes")
        textColor: Core.colors.bg_notificationfont_orange
        onClicked: panel.yesClicked()
    }

    Column {
        width: 166
        anchors.top: parent.top
        anchors.topMargin: 62
        anchors.right: parent.right
        anchors.rightMargin: 20

        FittedText {
            objectName: "header"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 6
            font: Core.fonts.fontRoboBlack15Upper
            color: Core.colors.bodyfont_fff
            fullText: panel.notificationViewModel ? panel.notificationViewModel.header : ""
        }
        FittedText {
            objectName: "description"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 7
            font: Core.fonts.fontRoboBlack13Upper
            color: Core.colors.bodyfont_fff
            fullText: panel.notificationViewModel ? panel.notificationViewModel.description : ""
        }
        Item {
            width: parent.width
            height: 5
        }
        FittedText {
            objectName: "information"
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            maximumLineCount: 7
            font: Core.fonts.fontRoboMedium13
            color: Core.colors.bodyfont_fff
            fullText: panel.notificationViewModel ? panel.notificationViewModel.information : ""
        }
    }

    Text {
        objectName: "number"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        anchors.right: parent.right
        anchors.rightMargin: 20
        font: Core.fonts.fontRoboMedium13
        color: Core.colors.bodyfont_fff
        text: panel.notificationViewModel ? panel.notificationViewModel.id : ""
    }
}
