import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// Whether runs check the cassette's barcode and orientation; the choice
// counts when the screen is left.
MenuScreen {
    id: screen

    property OrderModeViewModel orderModeViewModel: viewModel
    readonly property int mode: orderModeViewModel ? orderModeViewModel.mode : -1

    title: qsTr("Cassette Barcode Check") + retranslate
    onBackClicked: orderModeViewModel.back()
    onBackHeld: orderModeViewModel.home()

    Column {
        spacing: 14
        OptionButton {
            objectName: "noCheckOption"
            width: 300
            checked: screen.mode === 0
            text: qsTr("No Cassette Barcode Check") + screen.retranslate
            onClicked: orderModeViewModel.mode = 0
        }
        OptionButton {
            objectName: "withCheckOption"
            width: 300
            checked: screen.mode === 1
            text: qsTr("With Cassette Barcode Check") + screen.retranslate
            onClicked: orderModeViewModel.mode = 1
        }
    }
}
