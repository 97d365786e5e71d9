import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The status menu: device information, event log and temperature; the
// title opens the message view on a development machine only.
MenuScreen {
    id: screen

    property StatusViewModel statusViewModel: viewModel

    title: qsTr("STATUS") + retranslate
    onBackClicked: statusViewModel.back()
    onBackHeld: statusViewModel.backToHome()
    onTitleClicked: if (WIN32) statusViewModel.openMessageView()

    KT7Button {
        objectName: "infoMenuButton"
        width: 210
        text: qsTr("Info Menu") + screen.retranslate
        onClicked: statusViewModel.openInfoMenu()
    }
    KT7Button {
        objectName: "eventLogButton"
        width: 210
        text: qsTr("Show Event Log") + screen.retranslate
        onClicked: statusViewModel.openEventLog()
    }
    KT7Button {
        objectName: "tempMenuButton"
        width: 210
        text: qsTr("Temperature Menu") + screen.retranslate
        onClicked: statusViewModel.openTempMenu()
    }
}
