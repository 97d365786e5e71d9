import QtQuick 2.9
import QtQuick.VirtualKeyboard 2.2
import QtQuick.VirtualKeyboard.Settings 2.2
import UIControls 1.0
import ViewModel 1.0

// Who is at the instrument: user id and password, typed on the on-screen
// keyboard. Confirming after the password checks them; there is no way back.
BaseScreen {
    id: screen

    property LoginViewModel loginViewModel: viewModel
    readonly property string retranslate: languageTranslation.emptyString
    // The field edited last; only the password's confirmation checks.
    property bool passwordEditedLast: false
    readonly property bool typing: userIdField.editing || passwordField.editing

    function confirm() {
        screen.forceActiveFocus()
        Qt.inputMethod.hide()
        if (passwordEditedLast)
            loginViewModel.checkLoginData(userIdField.text, passwordField.text)
    }

    Text {
        objectName: "title"
        x: 20
        y: 10
        text: qsTr("Login") + screen.retranslate
        font: Core.fonts.fontRoboBlack21Upper
        color: Core.colors.bodyfont_fff
    }

    Text {
        objectName: "userIdCaption"
        x: 20
        width: 104
        height: 30
        y: userIdField.y
        visible: userIdField.visible
        verticalAlignment: Text.AlignVCenter
        text: qsTr("User ID: ") + screen.retranslate
        font: Core.fonts.fontRoboBold15
        color: Core.colors.bodyfont_fff
    }
    KT7Textfield {
        id: userIdField
        objectName: "userIdField"
        x: 128
        y: 52
        visible: !passwordField.editing
        text: loginViewModel ? loginViewModel.userName : ""
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhPreferLowercase
        onEditingChanged: if (editing) screen.passwordEditedLast = false
        onAccepted: screen.confirm()
    }

    Text {
        objectName: "passwordCaption"
        x: 20
        width: 104
        height: 30
        y: passwordField.y
        visible: passwordField.visible
        verticalAlignment: Text.AlignVCenter
        text: qsTr("Password: ") + screen.retranslate
        font: Core.fonts.fontRoboBold15
        color: Core.colors.bodyfont_fff
    }
    KT7Textfield {
        id: passwordField
        objectName: "passwordField"
        x: 128
        // While typing it moves up, clear of the keyboard.
        y: editing ? 52 : 100
        visible: !userIdField.editing
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onEditingChanged: if (editing) screen.passwordEditedLast = true
        onAccepted: screen.confirm()
    }

    KT7Button {
        objectName: "confirmButton"
        x: 356
        y: 50
        width: 112
        visible: screen.typing
        text: qsTr("Confirm") + screen.retranslate
        onClicked: screen.confirm()
    }

    InputPanel {
        id: keyboard
        objectName: "keyboard"
        width: screen.width
        y: screen.height - height
        visible: active
        Component.onCompleted: {
            if (loginViewModel && loginViewModel.keyboardLocale !== "")
                VirtualKeyboardSettings.locale = loginViewModel.keyboardLocale
        }
    }
}
