import QtQuick 2.9
import ViewModel 1.0

// The Ethernet set-up: DHCP, or a fixed address with its prefix length
// (under the caption "Subnet mask") and gateway.
SettingsForm {
    id: screen

    property NetworkViewModel networkViewModel: viewModel

    title: qsTr("Network") + retranslate
    keyboardLocale: networkViewModel ? networkViewModel.keyboardLocale : ""
    typing: addressRow.editing || subnetRow.editing || gatewayRow.editing
    onBackClicked: networkViewModel.back()
    onBackHeld: networkViewModel.home()
    onSaveClicked: {
        if (addressRow.text !== "")
            networkViewModel.saveNetworkSettings(dhcp.checked, addressRow.text, subnetRow.text, gatewayRow.text)
    }

    SettingsSwitch {
        id: dhcp
        name: "dhcp"
        x: 20
        y: 55
        visible: !screen.typing
        checked: networkViewModel ? networkViewModel.isDhcpActive : false
        checkedText: qsTr("DHCP On") + screen.retranslate
        uncheckedText: qsTr("DHCP Off") + screen.retranslate
    }

    CaptionedField {
        id: addressRow
        name: "address"
        restY: 102
        visible: !dhcp.checked && (editing || !screen.typing)
        caption: qsTr("IP address: ") + screen.retranslate
        text: networkViewModel ? networkViewModel.ipAddress : ""
        onAccepted: screen.confirm()
    }
    CaptionedField {
        id: subnetRow
        name: "subnet"
        restY: 142
        visible: !dhcp.checked && (editing || !screen.typing)
        caption: qsTr("Subnet mask: ") + screen.retranslate
        text: networkViewModel ? networkViewModel.subnet : ""
        onAccepted: screen.confirm()
    }
    CaptionedField {
        id: gatewayRow
        name: "gateway"
        restY: 182
        visible: !dhcp.checked && (editing || !screen.typing)
        caption: qsTr("Gateway: ") + screen.retranslate
        text: networkViewModel ? networkViewModel.gateway : ""
        onAccepted: screen.confirm()
    }
}
