import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The administrator's menu; "Manufacturer Reset" asks before it resets.
MenuScreen {
    id: screen

    property AdminAreaViewModel adminAreaViewModel: viewModel

    title: qsTr("ADMIN AREA") + retranslate
    onBackClicked: adminAreaViewModel.back()
    onBackHeld: adminAreaViewModel.home()

    KT7Button {
        objectName: "dateTimeButton"
        width: 210
        text: qsTr("Date & Time") + screen.retranslate
        onClicked: adminAreaViewModel.openDateTime()
    }
    KT7Button {
        objectName: "orderModeButton"
        width: 210
        text: qsTr("Cassette Settings") + screen.retranslate
        onClicked: adminAreaViewModel.openOrderMode()
    }
    KT7Button {
        objectName: "manageDataButton"
        width: 210
        text: qsTr("Manage Data") + screen.retranslate
        onClicked: adminAreaViewModel.openManageData()
    }
    KT7Button {
        objectName: "resetButton"
        width: 210
        text: qsTr("Manufacturer Reset") + screen.retranslate
        onClicked: adminAreaViewModel.prepareReset()
    }
    KT7Button {
        objectName: "uacButton"
        width: 210
        text: qsTr("User Management") + screen.retranslate
        onClicked: adminAreaViewModel.openUac()
    }
    KT7Button {
        objectName: "communicationButton"
        width: 210
        text: qsTr("Communication Settings") + screen.retranslate
        onClicked: adminAreaViewModel.openCommunicationSettings()
    }
    KT7Button {
        objectName: "updateSoftwareButton"
        width: 210
        text: qsTr("Update Software") + screen.retranslate
        onClicked: adminAreaViewModel.openUpdateSoftware()
    }
    KT7Button {
        objectName: "shutDownButton"
        width: 210
        text: qsTr("Shutdown Settings") + screen.retranslate
        onClicked: adminAreaViewModel.openShutDown()
    }
}
