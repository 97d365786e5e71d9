import QtQuick 2.9
import QtQuick.VirtualKeyboard 2.4
import QtQuick.VirtualKeyboard.Settings 2.2
import UIControls 1.0
import ViewModel 1.0

// The sample identifier: typed on the on-screen keyboard, handed to the run
// by "Continue".
BaseScreen {
    id: screen

    property PatientIdViewModel patientIdViewModel: viewModel

    Text {
        objectName: "title"
        x: 58
        y: 12
        text: qsTr("ENTER SAMPLE ID") + languageTranslation.emptyString
        font: Core.fonts.fontRoboBlack13
        color: Core.colors.bodyfont_fff
    }

    KT7Textfield {
        id: sampleField
        objectName: "sampleField"
        x: 58
        y: 38
        width: 250
        focus: true
        text: GUI_SAME_TEST_AGAIN ? patientIdViewModel.patientId : ""
        onTextChanged: patientIdViewModel.patientId = text
        // Enter continues as the button does, once there is an id.
        onAccepted: if (text.length > 0) patientIdViewModel.savePatientId()
        Component.onCompleted: sampleField.forceActiveFocus()
    }

    KT7Button {
        objectName: "continueButton"
        x: 330
        y: 36
        visible: sampleField.text.length > 0
        text: qsTr("Continue") + languageTranslation.emptyString
        onClicked: patientIdViewModel.savePatientId()
    }

    Column {
        x: 58
        y: 72
        spacing: 2
        Text {
            objectName: "productLine"
            text: qsTr("Product ID: ") + languageTranslation.emptyString + patientIdViewModel.testId
            textFormat: Text.PlainText
            font: Core.fonts.fontRoboMedium13
            color: Core.colors.bodyfont_fff
        }
        Text {
            objectName: "lotLine"
            text: qsTr("LOT-ID: ") + languageTranslation.emptyString + patientIdViewModel.lotId
            textFormat: Text.PlainText
            font: Core.fonts.fontRoboMedium13
            color: Core.colors.bodyfont_fff
        }
    }

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        iconSource: base_back_blue_button
        clickedIconSource: base_back_blue_button_selected
        onClicked: patientIdViewModel.backToFastTrackMode()
        onPressAndHold: patientIdViewModel.homeButtonClicked()
    }

    InputPanel {
        id: keyboard
        objectName: "keyboard"
        y: screen.height - height
        width: screen.width
        active: true
        Component.onCompleted: {
            if (patientIdViewModel.keyboardLocale !== "")
                VirtualKeyboardSettings.locale = patientIdViewModel.keyboardLocale
        }
    }
}
