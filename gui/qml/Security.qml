import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The two remote entry points; a save restarts the instrument.
SettingsForm {
    id: screen

    property SecurityViewModel securityViewModel: viewModel

    title: qsTr("Security Settings") + retranslate
    onBackClicked: securityViewModel.back()
    onBackHeld: securityViewModel.home()
    onSaveClicked: securityViewModel.saveSecuritySettings()

    Column {
        x: 20
        y: 65
        spacing: 14

        Repeater {
            model: [
                { name: "ssh", label: qsTr("Enable SSH service") + screen.retranslate, property: "sshActive" },
                { name: "studio", label: qsTr("Enable Studio interface") + screen.retranslate, property: "usbActive" }
            ]
            OptionButton {
                objectName: modelData.name + "Radio"
                width: 280
                text: modelData.label
                checked: securityViewModel ? securityViewModel[modelData.property] : false
                onClicked: securityViewModel[modelData.property] = !securityViewModel[modelData.property]
            }
        }
    }
}
