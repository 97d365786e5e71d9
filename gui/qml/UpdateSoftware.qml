import QtQuick 2.9
import ViewModel 1.0
import UIControls 1.0

// Waits for one USB stick or the host's update, shows the transfer running,
// then the viewmodel asks whether to update or leaves the screen.
BaseScreen {
    id: screen

    property UpdateSoftwareViewModel updateSoftwareViewModel: viewModel

    readonly property string screenState: updateSoftwareViewModel.transferActive
                                          ? "DATA_TRANSFER"
                                          : (updateSoftwareViewModel.usbConnected ? "FOUND_USB" : "SEARCH_USB")

    KT7Button {
        objectName: "closeButton"
        x: 10
        y: 10
        iconSource: screen.base_close_blue_button
        clickedIconSource: screen.base_close_blue_button_selected
        onClicked: updateSoftwareViewModel.back()
    }

    KT7Button {
        objectName: "downloadButton"
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 10
        visible: updateSoftwareViewModel.iconActive
        iconSource: screen.base_update_icon
        clickedIconSource: screen.base_update_icon_selected
        onClicked: updateSoftwareViewModel.startUpdateDownload()
    }

    KT7CircleProgress {
        objectName: "progress"
        x: 40
        y: 60
        width: 170
        height: 170
        progress: Math.min(updateSoftwareViewModel.progressInPercent, 100)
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
