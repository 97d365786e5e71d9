import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// After how many idle minutes the instrument switches itself off and
// whether an idle user is logged off; a touched choice counts at once.
MenuScreen {
    id: screen

    property ShutDownViewModel shutDownViewModel: viewModel
    readonly property int shutdownMode: shutDownViewModel ? shutDownViewModel.deviceShutdownMode : -1
    readonly property int logOutMode: shutDownViewModel ? shutDownViewModel.userLogOutMode : -1

    title: qsTr("Shutdown Settings") + retranslate
    onBackClicked: shutDownViewModel.back()
    onBackHeld: shutDownViewModel.home()

    Column {
        spacing: 6
        Text {
            objectName: "shutdownCaption"
            text: qsTr("Device Shutdown:") + screen.retranslate
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
        Grid {
            columns: 2
            spacing: 6
            columnSpacing: 20
            Repeater {
                model: [qsTr("Off") + screen.retranslate, qsTr("30 minutes") + screen.retranslate,
                        qsTr("60 minutes") + screen.retranslate, qsTr("120 minutes") + screen.retranslate]
                OptionButton {
                    objectName: "shutdownOption" + index
                    width: 210
                    checked: screen.shutdownMode === index
                    text: modelData
                    onClicked: shutDownViewModel.deviceShutdownMode = index
                }
            }
        }
        Text {
            objectName: "logOutCaption"
            visible: shutDownViewModel ? shutDownViewModel.isUacActive : false
            text: qsTr("User Log Out:") + screen.retranslate
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
        Row {
            spacing: 20
            visible: shutDownViewModel ? shutDownViewModel.isUacActive : false
            Repeater {
                model: [qsTr("Off") + screen.retranslate, qsTr("On") + screen.retranslate]
                OptionButton {
                    objectName: "logOutOption" + index
                    width: 210
                    checked: screen.logOutMode === index
                    text: modelData
                    onClicked: shutDownViewModel.userLogOutMode = index
                }
            }
        }
    }
}
