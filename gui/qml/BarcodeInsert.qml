import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// Reads a method card for the coming run (nothing is stored), asks for the
// card to be taken out and then offers the specimen and dilution choices.
BaseScreen {
    id: screen

    property BarcodeInsertViewModel barcodeInsertViewModel: viewModel

    state: barcodeInsertViewModel.showOnlyDilution ? "SHOW_DILUTION"
         : barcodeInsertViewModel.barcodeDetected ? "FINISH_MODE"
         : barcodeInsertViewModel.readBarcodeConfirmed ? "SEARCH_MODE" : "START_MODE"

    CardInstruction {
        visible: screen.state === "START_MODE" || screen.state === "FINISH_MODE"
        removing: screen.state === "FINISH_MODE"
    }

    KT7Button {
        objectName: "mainButton"
        x: 58
        y: 200
        width: 170
        visible: screen.state === "START_MODE" || screen.state === "FINISH_MODE"
        text: (screen.state === "FINISH_MODE" ? qsTr("Continue") : qsTr("Read Barcode"))
              + languageTranslation.emptyString
        onClicked: {
            if (screen.state === "FINISH_MODE")
                barcodeInsertViewModel.continueBtnClicked()
            else
                barcodeInsertViewModel.readBarcodeBtnClicked()
        }
    }

    CardSearch {
        visible: screen.state === "SEARCH_MODE"
        progress: barcodeInsertViewModel.progressInPercent
    }

    Text {
        objectName: "title"
        x: 55
        y: 16
        visible: screen.state === "SHOW_DILUTION"
        text: qsTr("SELECT SPECIMEN / DILUTION") + languageTranslation.emptyString
        font: Core.fonts.fontRoboBlack15Upper
        color: Core.colors.bodyfont_fff
    }

    ListView {
        objectName: "dilutionList"
        x: 20
        y: 56
        width: parent.width - 40
        height: parent.height - y
        clip: true
        spacing: 10
        visible: screen.state === "SHOW_DILUTION"
        model: barcodeInsertViewModel.dilutionList
        delegate: KT7TextTile {
            objectName: "dilutionTile" + index
            width: ListView.view.width
            height: 40
            name: model.name
            onClicked: barcodeInsertViewModel.currentDilutionSelection(model.value, model.name, model.ref)
        }
    }

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        visible: screen.state !== "SEARCH_MODE"
        iconSource: screen.base_back_blue_button
        clickedIconSource: screen.base_back_blue_button_selected
        onClicked: {
            if (screen.state === "START_MODE")
                barcodeInsertViewModel.back()
            else
                barcodeInsertViewModel.startingPosition()
        }
    }

    KT7Button {
        objectName: "closeButton"
        x: 10
        y: 10
        visible: screen.state === "SEARCH_MODE"
        iconSource: screen.base_close_blue_button
        clickedIconSource: screen.base_close_blue_button_selected
        onClicked: barcodeInsertViewModel.cancelBtnClicked()
    }
}
