import QtQuick 2.9
import ViewModel 1.0
import UIControls 1.0

// Waits for one USB stick, then shows the transfer running; the viewmodel
// leaves the screen when the transfer has ended.
BaseScreen {
    id: screen

    property ConnectStatusViewModel connectStatusViewModel: viewModel

    readonly property string screenState: connectStatusViewModel.transferActive
                                          ? "DATA_TRANSFER"
                                          : (connectStatusViewModel.usbConnected ? "FOUND_USB" : "SEARCH_USB")

    KT7Button {
        objectName: "closeButton"
        x: 10
        y: 10
        iconSource: screen.base_close_blue_button
        clickedIconSource: screen.base_close_blue_button_selected
        onClicked: {
            if (connectStatusViewModel.exportType === 0)
                connectStatusViewModel.back()
            else if (connectStatusViewModel.exportType === 1)
                connectStatusViewModel.goToEventLog()
            else
                connectStatusViewModel.goToRawdataExport()
        }
    }

    KT7CircleProgress {
        objectName: "progress"
        x: 40
        y: 60
        width: 170
        height: 170
        progress: Math.min(connectStatusViewModel.progressInPercent, 100)
    }

    Column {
        x: 240
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            objectName: "line1"
            font: Core.fonts.fontRoboBlack21
            color: Core.colors.bodyfont_fff
            text: (screen.screenState === "DATA_TRANSFER" ? qsTr("DATA TRANSFER")
                   : screen.screenState === "FOUND_USB" ? qsTr("RECOGNIZED") : qsTr("INSERT"))
                  + languageTranslation.emptyString
        }
        Text {
            objectName: "line2"
            font: Core.fonts.fontRoboMedium13
            color: Core.colors.bodyfont_fff
            text: (screen.screenState === "DATA_TRANSFER" ? qsTr("IN PROGRESS ...") : qsTr("USB memory stick"))
                  + languageTranslation.emptyString
        }
    }
}
