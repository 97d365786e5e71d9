import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.3
import ViewModel 1.0
import UIControls 1.0

// The main window: shows the screen of the active chart state, or the
// notification overlay in its place while one is open.
ApplicationWindow {
    id: window

    readonly property var stateMachine: screenController.stateMachine
    // The screen loaded but not yet on show; the first one is logged once drawn.
    property bool firstScreenPending: false
    property bool firstScreenShown: false

    visible: true
    width: 480
    height: 273
    title: qsTr("Main Application")
    flags: Qt.Window | Qt.MSWindowsFixedSizeDialogHint

    Component.onCompleted: screenController.eventListenerFilter.listenTo(window)

    onFrameSwapped: {
        if (firstScreenPending && !firstScreenShown) {
            firstScreenShown = true
            console.info("First screen shown: " + screenLoader.item.name)
        }
    }

    Loader {
        id: screenLoader
        objectName: "screenLoader"
        anchors.fill: parent
        // Nothing before the chart has entered both regions (the screens come second).
        active: screenController.currentStateInitialized && window.stateMachine.screens
        onLoaded: {
            if (item)
                console.info("Screen loaded: " + item.name)
            if (item && !window.firstScreenShown)
                window.firstScreenPending = true
        }

        states: [
            State {
                name: "Notification"
                when: !window.stateMachine.no_notification
                PropertyChanges { target: screenLoader; sourceComponent: notificationScreen }
            },
            State {
                name: "Initialize"
                when: window.stateMachine.no_notification && window.stateMachine.init
                PropertyChanges { target: screenLoader; sourceComponent: initializeScreen }
            },
            State {
                name: "Home"
                when: window.stateMachine.no_notification && window.stateMachine.home
                PropertyChanges { target: screenLoader; sourceComponent: homeScreen }
            },
            State {
                name: "BarcodeInsert"
                when: window.stateMachine.no_notification && window.stateMachine.barcodeInsert === true
                PropertyChanges { target: screenLoader; sourceComponent: barcodeInsertScreen }
            },
            State {
                name: "SelectTest"
                when: window.stateMachine.no_notification && window.stateMachine.selectTest
                PropertyChanges { target: screenLoader; sourceComponent: selectTestScreen }
            },
            State {
                name: "MessageView"
                when: window.stateMachine.no_notification && window.stateMachine.messageview
                PropertyChanges { target: screenLoader; sourceComponent: messageViewScreen }
            },
            State {
                name: "Patient ID"
                when: window.stateMachine.no_notification && window.stateMachine.patientId
                PropertyChanges { target: screenLoader; sourceComponent: patientIdScreen }
            },
            State {
                name: "CassetteInsert"
                when: window.stateMachine.no_notification && window.stateMachine.cassetteInsert
                PropertyChanges { target: screenLoader; sourceComponent: cassetteInsertScreen }
            },
            State {
                name: "Test"
                when: window.stateMachine.no_notification && window.stateMachine.test
                PropertyChanges { target: screenLoader; sourceComponent: testScreen }
            },
            State {
                name: "Result"
                when: window.stateMachine.no_notification && (window.stateMachine.result || window.stateMachine.reviewResultDetail)
                PropertyChanges { target: screenLoader; sourceComponent: detailResultScreen }
            },
            State {
                name: "ReviewResult"
                when: window.stateMachine.no_notification && (window.stateMachine.reviewResult || window.stateMachine.deleteResults || window.stateMachine.unsentResults)
                PropertyChanges { target: screenLoader; sourceComponent: reviewResultScreen }
            },
            State {
                name: "System"
                when: window.stateMachine.no_notification && window.stateMachine.system
                PropertyChanges { target: screenLoader; sourceComponent: systemScreen }
            },
            State {
                name: "Status"
                when: window.stateMachine.no_notification && window.stateMachine.status
                PropertyChanges { target: screenLoader; sourceComponent: statusScreen }
            },
            State {
                name: "Settings"
                when: window.stateMachine.no_notification && window.stateMachine.settings
                PropertyChanges { target: screenLoader; sourceComponent: settingsScreen }
            },
            State {
                name: "InfoMenu"
                when: window.stateMachine.no_notification && window.stateMachine.infomenu
                PropertyChanges { target: screenLoader; sourceComponent: infoMenuScreen }
            },
            State {
                name: "TemprMenu"
                when: window.stateMachine.no_notification && window.stateMachine.tempmenu
                PropertyChanges { target: screenLoader; sourceComponent: tempMenuScreen }
            },
            State {
                name: "EventLog"
                when: window.stateMachine.no_notification && (window.stateMachine.eventlog || window.stateMachine.deleteEventlog)
                PropertyChanges { target: screenLoader; sourceComponent: eventLogScreen }
            },
            State {
                name: "Login"
                when: window.stateMachine.no_notification && window.stateMachine.login
                PropertyChanges { target: screenLoader; sourceComponent: loginScreen }
            },
            State {
                name: "Network"
                when: window.stateMachine.no_notification && window.stateMachine.network
                PropertyChanges { target: screenLoader; sourceComponent: networkScreen }
            },
            State {
                name: "Connect"
                when: window.stateMachine.no_notification && window.stateMachine.connect
                PropertyChanges { target: screenLoader; sourceComponent: connectScreen }
            },
            State {
                name: "Language"
                when: window.stateMachine.no_notification && window.stateMachine.language
                PropertyChanges { target: screenLoader; sourceComponent: languageScreen }
            },
            State {
                name: "Brightness"
                when: window.stateMachine.no_notification && window.stateMachine.brightness
                PropertyChanges { target: screenLoader; sourceComponent: brightnessScreen }
            },
            State {
                name: "EditUser"
                when: window.stateMachine.no_notification && window.stateMachine.editUser
                PropertyChanges { target: screenLoader; sourceComponent: editUserScreen }
            },
            State {
                name: "ReviewUser"
                when: window.stateMachine.no_notification && window.stateMachine.reviewUser
                PropertyChanges { target: screenLoader; sourceComponent: reviewUserScreen }
            },
            State {
                name: "ConnectStatus"
                when: window.stateMachine.no_notification && window.stateMachine.connectstatus
                PropertyChanges { target: screenLoader; sourceComponent: connectStatusScreen }
            },
            State {
                name: "UpdateTest"
                when: window.stateMachine.no_notification && (window.stateMachine.updatetest || window.stateMachine.deleteMethods)
                PropertyChanges { target: screenLoader; sourceComponent: updateTestScreen }
            },
            State {
                name: "UpdateSoftware"
                when: window.stateMachine.no_notification && window.stateMachine.updatesoftware
                PropertyChanges { target: screenLoader; sourceComponent: updateSoftwareScreen }
            },
            State {
                name: "DateTime"
                when: window.stateMachine.no_notification && window.stateMachine.datetime
                PropertyChanges { target: screenLoader; sourceComponent: dateTimeScreen }
            },
            State {
                name: "Preferences"
                when: window.stateMachine.no_notification && window.stateMachine.preferences
                PropertyChanges { target: screenLoader; sourceComponent: preferencesScreen }
            },
            State {
                name: "CommunicationSettings"
                when: window.stateMachine.no_notification && window.stateMachine.communicationSettings
                PropertyChanges { target: screenLoader; sourceComponent: communicationSettingsScreen }
            },
            State {
                name: "Security"
                when: window.stateMachine.no_notification && window.stateMachine.security
                PropertyChanges { target: screenLoader; sourceComponent: securityScreen }
            },
            State {
                name: "AdminArea"
                when: window.stateMachine.no_notification && window.stateMachine.adminarea
                PropertyChanges { target: screenLoader; sourceComponent: adminAreaScreen }
            },
            State {
                name: "ReadBarcode"
                when: window.stateMachine.no_notification && (window.stateMachine.readbarcode || window.stateMachine.loadNewTest)
                PropertyChanges { target: screenLoader; sourceComponent: readBarcodeScreen }
            },
            State {
                name: "OrderMode"
                when: window.stateMachine.no_notification && window.stateMachine.ordermode
                PropertyChanges { target: screenLoader; sourceComponent: orderModeScreen }
            },
            State {
                name: "ShutDown"
                when: window.stateMachine.no_notification && window.stateMachine.shutDown
                PropertyChanges { target: screenLoader; sourceComponent: shutDownScreen }
            },
            State {
                name: "ManageData"
                when: window.stateMachine.no_notification && window.stateMachine.manageData
                PropertyChanges { target: screenLoader; sourceComponent: manageDataScreen }
            }

        ]
    }

    Component {
        id: notificationScreen
        Notification {
            name: "Notification"
            viewModel: screenController.notificationViewModel
        }
    }

    Component {
        id: initializeScreen
        Initialize {
            name: "Initialize"
            viewModel: screenController.initializeViewModel
        }
    }

    Component {
        id: homeScreen
        Home {
            name: "Home"
            viewModel: screenController.homeViewModel
        }
    }

    Component {
        id: barcodeInsertScreen
        BarcodeInsert {
            name: "BarcodeInsert"
            viewModel: screenController.barcodeInsertViewModel
        }
    }

    Component {
        id: selectTestScreen
        SelectTest {
            name: "SelectTest"
            viewModel: screenController.selectTestViewModel
        }
    }

    Component {
        id: messageViewScreen
        MessageView {
            name: "MessageView"
            viewModel: screenController.messageViewModel
        }
    }

    Component {
        id: patientIdScreen
        PatientId {
            name: "Patient ID"
            viewModel: screenController.patientIdViewModel
        }
    }

    Component {
        id: cassetteInsertScreen
        CassetteInsert {
            name: "CassetteInsert"
            viewModel: screenController.cassetteInsertViewModel
        }
    }

    Component {
        id: testScreen
        Test {
            name: "Test"
            viewModel: screenController.testViewModel
        }
    }

    Component {
        id: detailResultScreen
        DetailResult {
            name: "Result"
            viewModel: screenController.detailResultViewModel
            showBackIcon: window.stateMachine.reviewResultDetail
        }
    }

    Component {
        id: reviewResultScreen
        ReviewResult {
            name: "ReviewResult"
            viewModel: screenController.reviewResultViewModel
            onlyDeleteResults: window.stateMachine.deleteResults || window.stateMachine.unsentResults
            onlyUnsentResults: window.stateMachine.unsentResults
        }
    }

    Component {
        id: systemScreen
        System {
            name: "System"
            viewModel: screenController.systemViewModel
        }
    }

    Component {
        id: statusScreen
        Status {
            name: "Status"
            viewModel: screenController.statusViewModel
        }
    }

    Component {
        id: settingsScreen
        Settings {
            name: "Settings"
            viewModel: screenController.settingsViewModel
        }
    }

    Component {
        id: infoMenuScreen
        InfoMenu {
            name: "InfoMenu"
            viewModel: screenController.infomenuViewModel
        }
    }

    Component {
        id: tempMenuScreen
        TempMenu {
            name: "TemprMenu"
            viewModel: screenController.tempmenuViewModel
        }
    }

    Component {
        id: eventLogScreen
        EventLog {
            name: "EventLog"
            viewModel: screenController.eventlogViewModel
            onlyDeleteEventlog: window.stateMachine.deleteEventlog
        }
    }

    Component {
        id: loginScreen
        Login {
            name: "Login"
            viewModel: screenController.loginViewModel
        }
    }

    Component {
        id: networkScreen
        Network {
            name: "Network"
            viewModel: screenController.networkViewModel
        }
    }

    Component {
        id: connectScreen
        Connect {
            name: "Connect"
            viewModel: screenController.connectViewModel
        }
    }

    Component {
        id: languageScreen
        Language {
            name: "Language"
            viewModel: screenController.languageViewModel
        }
    }

    Component {
        id: brightnessScreen
        Brightness {
            name: "Brightness"
            viewModel: screenController.brightnessViewModel
        }
    }

    Component {
        id: editUserScreen
        EditUser {
            name: "EditUser"
            viewModel: screenController.editUserViewModel
        }
    }

    Component {
        id: reviewUserScreen
        ReviewUser {
            name: "ReviewUser"
            viewModel: screenController.reviewUserViewModel
        }
    }

    Component {
        id: connectStatusScreen
        ConnectStatus {
            name: "ConnectStatus"
            viewModel: screenController.connectstatusViewModel
        }
    }

    Component {
        id: updateTestScreen
        UpdateTest {
            name: "UpdateTest"
            viewModel: screenController.updatetestViewModel
            onlyDeleteTests: window.stateMachine.deleteMethods
        }
    }

    Component {
        id: updateSoftwareScreen
        UpdateSoftware {
            name: "UpdateSoftware"
            viewModel: screenController.updatesoftwareViewModel
        }
    }

    Component {
        id: dateTimeScreen
        DateTime {
            name: "DateTime"
            viewModel: screenController.dateTimeViewModel
            isSaveBntEnabled: false
        }
    }

    Component {
        id: preferencesScreen
        Preferences {
            name: "Preferences"
            viewModel: screenController.preferencesViewModel
        }
    }

    Component {
        id: communicationSettingsScreen
        CommunicationSettings {
            name: "CommunicationSettings"
            viewModel: screenController.communicationSettingsViewModel
        }
    }

    Component {
        id: securityScreen
        Security {
            name: "Security"
            viewModel: screenController.securityViewModel
        }
    }

    Component {
        id: adminAreaScreen
        AdminArea {
            name: "AdminArea"
            viewModel: screenController.adminareaViewModel
        }
    }

    Component {
        id: readBarcodeScreen
        ReadBarcode {
            name: "ReadBarcode"
            viewModel: screenController.readBarcodeViewModel
        }
    }

    Component {
        id: orderModeScreen
        OrderMode {
            name: "OrderMode"
            viewModel: screenController.orderModeViewModel
        }
    }

    Component {
        id: shutDownScreen
        ShutDown {
            name: "ShutDown"
            viewModel: screenController.shutDownViewModel
        }
    }

    Component {
        id: manageDataScreen
        ManageData {
            name: "ManageData"
            viewModel: screenController.manageDataViewModel
        }
    }
}
