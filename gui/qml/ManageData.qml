import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The data management menu.
MenuScreen {
    id: screen

    property ManageDataViewModel manageDataViewModel: viewModel

    title: qsTr("Manage Data") + retranslate
    onBackClicked: manageDataViewModel.back()
    onBackHeld: manageDataViewModel.home()

    KT7Button {
        objectName: "deleteMethodsButton"
        width: 210
        text: qsTr("Delete Methods") + screen.retranslate
        onClicked: manageDataViewModel.openDeleteMethod()
    }
    KT7Button {
        objectName: "deleteEventLogButton"
        width: 210
        text: qsTr("Delete Event Log") + screen.retranslate
        onClicked: manageDataViewModel.openDeleteEventlog()
    }
    KT7Button {
        objectName: "deleteResultsButton"
        width: 210
        text: qsTr("Delete Results") + screen.retranslate
        onClicked: manageDataViewModel.openDeleteResult()
    }
    // 2: the raw-data transfer of the data transfer screen.
    KT7Button {
        objectName: "exportRawDataButton"
        width: 210
        text: qsTr("Export Raw Data") + screen.retranslate
        onClicked: manageDataViewModel.openRawdataExport(2)
    }
    KT7Button {
        objectName: "deleteUnsentButton"
        width: 210
        text: qsTr("Delete Unsent Results") + screen.retranslate
        onClicked: manageDataViewModel.openUnsentResults()
    }
}
