import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The hub: who is logged in, date and time, the host link and an offered
// update in the header; results, system, log-out and the start of a test.
BaseScreen {
    id: screen

    property HomeViewModel homeViewModel: viewModel
    readonly property string retranslate: languageTranslation.emptyString

    // Header.
    Rectangle {
        objectName: "header"
        width: parent.width
        height: 40
        color: Core.colors.gradient_blue
        opacity: 0.6
    }
    KT7IconLabel {
        objectName: "userName"
        x: 8
        y: 5
        iconSource: screen.base_user_icon
        textWidth: 150
        textElide: Text.ElideRight
        textColor: Core.colors.bodyfont_fff
        textFormat: Text.PlainText
        text: homeViewModel ? homeViewModel.userName : ""
    }
    Image {
        objectName: "updateIcon"
        x: 196
        y: 5
        width: 30
        height: 30
        sourceSize.width: 30
        sourceSize.height: 30
        source: screen.base_new_update_icon
        visible: homeViewModel ? homeViewModel.isUpdateAvailable : false
    }
    Image {
        objectName: "hostIcon"
        x: 232
        y: 5
        width: 30
        height: 30
        sourceSize.width: 30
        sourceSize.height: 30
        fillMode: Image.PreserveAspectFit
        visible: homeViewModel ? homeViewModel.connectStatus !== 0 : false
        source: homeViewModel && homeViewModel.connectStatus === 2 ? screen.base_swqcl_icon_error : screen.base_swqcl_icon
    }
    KT7IconLabel {
        objectName: "date"
        x: 268
        y: 5
        iconSource: screen.base_date_icon
        textColor: Core.colors.bodyfont_fff
        text: homeViewModel ? homeViewModel.date : ""
    }
    KT7IconLabel {
        objectName: "time"
        x: 382
        y: 5
        iconSource: screen.base_time_icon
        textColor: Core.colors.bodyfont_fff
        text: homeViewModel ? homeViewModel.time : ""
    }

    // Ways out.
    Column {
        x: 20
        y: 70
        spacing: 17
        KT7Button {
            objectName: "resultsButton"
            width: 150
            text: qsTr("Results") + screen.retranslate
            iconSource: screen.base_results_button
            clickedIconSource: screen.base_results_button_selected
            onClicked: homeViewModel.reviewResults()
        }
        KT7Button {
            objectName: "systemButton"
            width: 150
            text: qsTr("System") + screen.retranslate
            iconSource: screen.base_system_button
            clickedIconSource: screen.base_system_button_selected
            onClicked: homeViewModel.openSystem()
        }
        KT7Button {
            objectName: "logoutButton"
            width: 150
            text: qsTr("Log Out") + screen.retranslate
            iconSource: screen.base_logout_button
            clickedIconSource: screen.base_logout_button_selected
            enabled: homeViewModel ? homeViewModel.isUacActive : false
            onClicked: homeViewModel.logout()
        }
    }

    // The start of a new test, open once the start-up check passed.
    Rectangle {
        id: startArea
        objectName: "startArea"
        x: 262
        y: 58
        width: 196
        height: 196
        radius: width / 2
        color: startTouch.pressed ? Core.colors.bodyfont_customer : Core.colors.bodyfont_fff
        enabled: homeViewModel ? homeViewModel.initCheck : false
        opacity: enabled ? 1 : 0.25

        Column {
            anchors.centerIn: parent
            Text {
                objectName: "startLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("START") + screen.retranslate
                font: Core.fonts.fontRoboBlack21Upper
                color: startTouch.pressed ? Core.colors.bodyfont_fff : Core.colors.bodyfont_blue
            }
            Text {
                objectName: "newTestLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("NEW TEST") + screen.retranslate
                font: Core.fonts.fontRoboBold15Upper
                color: startTouch.pressed ? Core.colors.bodyfont_fff : Core.colors.bodyfont_blue
            }
        }
        MouseArea {
            id: startTouch
            objectName: "startButton"
            anchors.fill: parent
            onClicked: homeViewModel.startWorkflow()
        }
    }
}
