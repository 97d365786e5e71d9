import QtQuick 2.9
import QtQuick.Controls 2.2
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
            RadioButton {
                id: radio
                objectName: modelData.name + "Radio"
                // Also places the indicator at the start, not in the middle.
                text: modelData.label
                autoExclusive: false
                checkable: false
                checked: securityViewModel ? securityViewModel[modelData.property] : false
                onClicked: securityViewModel[modelData.property] = !securityViewModel[modelData.property]
                contentItem: Text {
                    leftPadding: radio.indicator.width + radio.spacing
                    verticalAlignment: Text.AlignVCenter
                    text: radio.text
                    font: Core.fonts.fontRoboBold15
                    color: Core.colors.bodyfont_fff
                }
            }
        }
    }
}
