import QtQuick 2.15
import UIControls 1.0
import ViewModel 1.0

// Who the instrument is and what it runs; the address follows the cable.
MenuScreen {
    id: screen

    property InfoMenuViewModel infoMenuViewModel: viewModel

    component InfoRow: Row {
        property alias caption: captionText.text
        property alias value: valueText.text
        spacing: 8
        Text {
            id: captionText
            objectName: parent.objectName + "Caption"
            width: 170
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
        Text {
            id: valueText
            objectName: parent.objectName + "Text"
            width: 262
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
            elide: Text.ElideRight
        }
    }

    title: qsTr("INFO") + retranslate
    onBackClicked: infoMenuViewModel.back()
    onBackHeld: infoMenuViewModel.home()

    Column {
        objectName: "rows"
        x: 20
        y: 56
        spacing: 3
        InfoRow {
            objectName: "ip"
            caption: qsTr("IP :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.ipAddress !== "" ? infoMenuViewModel.ipAddress : qsTr("disconnected") : ""
        }
        InfoRow {
            objectName: "deviceName"
            caption: qsTr("Device Name :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.deviceName : ""
        }
        InfoRow {
            objectName: "deviceId"
            caption: qsTr("Device ID :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.deviceId : ""
        }
        InfoRow {
            objectName: "serialNo"
            caption: qsTr("Serial No. :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.serialNo : ""
        }
        InfoRow {
            objectName: "iswId"
            caption: qsTr("ISW ID :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.iswId : ""
        }
        InfoRow {
            objectName: "iswVersion"
            caption: qsTr("ISW Version :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.iswVersion : ""
        }
        InfoRow {
            objectName: "languageVersion"
            caption: qsTr("Language Version :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.languageVersion : ""
        }
        InfoRow {
            objectName: "osVersion"
            caption: qsTr("OS Version :") + screen.retranslate
            value: infoMenuViewModel ? infoMenuViewModel.osVer : ""
        }
    }
}
