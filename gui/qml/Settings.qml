import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The settings menu: the preferences, and the admin area for administrators.
MenuScreen {
    id: screen

    property SettingsViewModel settingsViewModel: viewModel

    title: qsTr("SETTINGS") + retranslate
    onBackClicked: settingsViewModel.back()
    onBackHeld: settingsViewModel.backToHome()

    KT7Button {
        objectName: "preferencesButton"
        width: 210
        text: qsTr("Preferences") + screen.retranslate
        onClicked: settingsViewModel.openPreferences()
    }
    KT7Button {
        objectName: "adminAreaButton"
        width: 210
        text: qsTr("Admin Area") + screen.retranslate
        onClicked: settingsViewModel.requestAdminArea()
        enabled: settingsViewModel ? settingsViewModel.isAdmin : false
    }
}
