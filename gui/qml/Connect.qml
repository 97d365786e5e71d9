import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The laboratory host: the link on or off (checked means off), its address
// and port, a test whether it answers.
SettingsForm {
    id: screen

    property ConnectViewModel connectViewModel: viewModel

    title: qsTr("Connect") + retranslate
    keyboardLocale: connectViewModel ? connectViewModel.keyboardLocale : ""
    typing: addressRow.editing || portRow.editing
    onBackClicked: connectViewModel.back()
    onBackHeld: connectViewModel.home()
    onSaveClicked: {
        if (addressRow.text !== "")
            connectViewModel.saveConnectSettings(linkOff.checked, addressRow.text, portRow.text)
    }

    SettingsSwitch {
        id: linkOff
        name: "connect"
        x: 20
        y: 55
        visible: !screen.typing
        checked: connectViewModel ? connectViewModel.isConnectDisable : true
        checkedText: qsTr("Off") + screen.retranslate
        uncheckedText: qsTr("On") + screen.retranslate
    }

    CaptionedField {
        id: addressRow
        name: "address"
        restY: 112
        visible: !linkOff.checked && (editing || !screen.typing)
        caption: qsTr("Address: ") + screen.retranslate
        text: connectViewModel ? connectViewModel.ipAddress : ""
        onAccepted: screen.confirm()
    }
    CaptionedField {
        id: portRow
        name: "port"
        restY: 162
        visible: !linkOff.checked && (editing || !screen.typing)
        caption: qsTr("Port No.: ") + screen.retranslate
        text: connectViewModel ? connectViewModel.port : ""
        onAccepted: screen.confirm()
    }

    KT7Button {
        objectName: "testButton"
        x: 220
        y: 225
        visible: !linkOff.checked && !screen.typing
        text: qsTr("Test") + screen.retranslate
        onClicked: connectViewModel.testConnectSettings(addressRow.text, portRow.text)
    }
}
