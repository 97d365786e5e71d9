import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// Whether the USB temperature dongle is connected and what it measures.
MenuScreen {
    id: screen

    property TempMenuViewModel tempMenuViewModel: viewModel
    readonly property bool connected: tempMenuViewModel ? tempMenuViewModel.isTempDongleConnected : false

    title: qsTr("Temperature") + retranslate
    onBackClicked: tempMenuViewModel.back()
    onBackHeld: tempMenuViewModel.home()

    Column {
        x: 20
        y: 70
        spacing: 10
        Text {
            objectName: "dongleLine"
            text: qsTr("Temperature dongle: ") + (screen.connected ? qsTr("connected") : qsTr("disconnected"))
                  + screen.retranslate
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
        Text {
            objectName: "temperatureLine"
            visible: screen.connected
            text: qsTr("Current temperature: ") + (tempMenuViewModel ? tempMenuViewModel.temperature : "")
                  + screen.retranslate
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
    }
}
