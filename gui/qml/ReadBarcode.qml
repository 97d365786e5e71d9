import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// Loads a new test from a method card: how to insert it, the search while
// the instrument reads it, and the way back once it is read.
BaseScreen {
    id: screen

    property ReadBarcodeViewModel readBarcodeViewModel: viewModel

    state: readBarcodeViewModel.barcodeDetected ? "SUCCESS_MODE"
         : readBarcodeViewModel.readBarcodeConfirmed ? "SEARCH_MODE" : "START_MODE"

    CardInstruction {
        visible: screen.state === "START_MODE"
    }

    KT7Button {
        objectName: "readButton"
        x: 58
        y: 200
        width: 170
        visible: screen.state === "START_MODE"
        text: qsTr("Read Barcode") + languageTranslation.emptyString
        onClicked: readBarcodeViewModel.readBarcodeButtonClicked()
    }

    CardSearch {
        visible: screen.state === "SEARCH_MODE"
        progress: readBarcodeViewModel.progressInPercent
    }

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        visible: screen.state !== "SEARCH_MODE"
        iconSource: screen.base_back_blue_button
        clickedIconSource: screen.base_back_blue_button_selected
        onClicked: readBarcodeViewModel.back()
    }

    KT7Button {
        objectName: "closeButton"
        x: 10
        y: 10
        visible: screen.state === "SEARCH_MODE"
        iconSource: screen.base_close_blue_button
        clickedIconSource: screen.base_close_blue_button_selected
        onClicked: readBarcodeViewModel.readBarcodeCanceledClicked()
    }
}
