import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The installed languages as tiles; a touch switches the interface to one.
MenuScreen {
    id: screen

    property LanguageViewModel languageViewModel: viewModel

    // Straight from the translation: the title changes while the screen shows.
    title: qsTr("SELECT Language") + languageTranslation.emptyString
    onBackClicked: languageViewModel.back()
    onBackHeld: languageViewModel.home()

    Repeater {
        model: languageViewModel ? languageViewModel.languageList : null
        KT7Button {
            objectName: "language-" + model.display
            width: 210
            text: model.display
            onClicked: languageViewModel.setLanguage(model.display)
        }
    }
}
