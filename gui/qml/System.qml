import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The system menu: status, installed tests, settings and clean mode.
MenuScreen {
    id: screen

    property SystemViewModel systemViewModel: viewModel

    title: qsTr("SYSTEM") + retranslate
    onBackClicked: systemViewModel.backToHome()
    onBackHeld: systemViewModel.backToHome()

    KT7Button {
        objectName: "statusButton"
        width: 210
        text: qsTr("Status") + screen.retranslate
        onClicked: systemViewModel.openStatus()
    }
    KT7Button {
        objectName: "updateTestsButton"
        width: 210
        text: qsTr("Update Tests") + screen.retranslate
        onClicked: systemViewModel.openUpdateTests()
    }
    KT7Button {
        objectName: "settingsButton"
        width: 210
        text: qsTr("Settings") + screen.retranslate
        onClicked: systemViewModel.openSettings()
    }
    KT7Button {
        objectName: "maintenanceButton"
        width: 210
        text: qsTr("Maintenance") + screen.retranslate
        onClicked: systemViewModel.openCleanMode()
    }
}
