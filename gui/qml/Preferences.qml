import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The preferences menu: brightness and language.
MenuScreen {
    id: screen

    property PreferencesViewModel preferencesViewModel: viewModel

    title: qsTr("PREFERENCES") + retranslate
    onBackClicked: preferencesViewModel.back()
    onBackHeld: preferencesViewModel.home()

    KT7Button {
        objectName: "brightnessButton"
        width: 210
        text: qsTr("Brightness") + screen.retranslate
        onClicked: preferencesViewModel.openBrightness()
    }
    KT7Button {
        objectName: "languageButton"
        width: 210
        text: qsTr("Language") + screen.retranslate
        onClicked: preferencesViewModel.openLanguage()
    }
}
