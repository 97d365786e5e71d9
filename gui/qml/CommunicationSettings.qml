import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The communication settings menu: network, host connection and security.
MenuScreen {
    id: screen

    property CommunicationSettingsViewModel communicationSettingsViewModel: viewModel

    title: qsTr("Communication Settings") + retranslate
    onBackClicked: communicationSettingsViewModel.back()
    onBackHeld: communicationSettingsViewModel.home()

    KT7Button {
        objectName: "networkButton"
        width: 210
        text: qsTr("Network") + screen.retranslate
        onClicked: communicationSettingsViewModel.openNetwork()
    }
    KT7Button {
        objectName: "connectButton"
        width: 210
        text: qsTr("Connect") + screen.retranslate
        onClicked: communicationSettingsViewModel.openConnect()
    }
    KT7Button {
        objectName: "securityButton"
        width: 210
        text: qsTr("Security") + screen.retranslate
        onClicked: communicationSettingsViewModel.openSecurity()
    }
}
