import QtQuick 2.9
import QtQuick.VirtualKeyboard 2.2
import QtQuick.VirtualKeyboard.Settings 2.2
import UIControls 1.0

// The frame of a settings screen: the back button (a tap goes back, holding
// it goes home), the title, Save and, while a field is typed into, the
// on-screen keyboard with Confirm in place of the rest.
BaseScreen {
    id: form

    property string title: ""
    property string keyboardLocale: ""
    // Set by the screen while one of its fields has the keyboard.
    property bool typing: false
    readonly property string retranslate: languageTranslation ? languageTranslation.emptyString : ""

    signal backClicked()
    signal backHeld()
    signal saveClicked()

    function confirm() {
        form.forceActiveFocus()
        Qt.inputMethod.hide()
    }

    KT7Button {
        objectName: "backButton"
        x: 20
        y: 12
        visible: !form.typing
        iconSource: form.base_back_blue_button
        clickedIconSource: form.base_back_blue_button_selected
        onClicked: form.backClicked()
        onPressAndHold: form.backHeld()
    }

    Text {
        objectName: "title"
        x: 66
        y: 12
        height: 33
        width: form.width - x - 20
        visible: !form.typing
        verticalAlignment: Text.AlignVCenter
        text: form.title
        font: Core.fonts.fontRoboBlack21Upper
        color: Core.colors.bodyfont_fff
        elide: Text.ElideRight
    }

    KT7Button {
        objectName: "saveButton"
        x: 350
        y: 225
        visible: !form.typing
        text: qsTr("Save") + form.retranslate
        onClicked: form.saveClicked()
    }

    KT7Button {
        objectName: "confirmButton"
        x: 356
        y: 50
        width: 112
        visible: form.typing
        text: qsTr("Confirm") + form.retranslate
        onClicked: form.confirm()
    }

    InputPanel {
        objectName: "keyboard"
        z: 1
        width: form.width
        y: form.height - height
        visible: active
        Component.onCompleted: {
            if (form.keyboardLocale !== "")
                VirtualKeyboardSettings.locale = form.keyboardLocale
        }
    }
}
