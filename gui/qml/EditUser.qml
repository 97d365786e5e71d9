import QtQuick 2.9
import QtQuick.VirtualKeyboard 2.2
import QtQuick.VirtualKeyboard.Settings 2.2
import UIControls 1.0
import ViewModel 1.0

// A new account, or the role and password of one. The password field
// starts empty and masked; saved empty, it keeps the stored password.
BaseScreen {
    id: screen

    property EditUserViewModel editUserViewModel: viewModel
    readonly property string retranslate: languageTranslation.emptyString
    readonly property bool editMode: editUserViewModel ? editUserViewModel.editMode : false
    readonly property var roles: [QT_TR_NOOP("Administrator"), QT_TR_NOOP("Lab user")]
    // Save waits for a change.
    property bool touched: false
    readonly property bool typing: userIdField.editing || passwordField.editing

    function closeKeyboard() {
        screen.forceActiveFocus()
        Qt.inputMethod.hide()
    }

    function save() {
        closeKeyboard()
        var role = screen.roles[roleList.currentIndex]
        if (screen.editMode)
            editUserViewModel.updateUser(userIdField.text, role, passwordField.text)
        else
            editUserViewModel.insertUser(userIdField.text, role, passwordField.text)
        editUserViewModel.back()
    }

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        visible: !screen.typing
        iconSource: screen.base_back_blue_button
        clickedIconSource: screen.base_back_blue_button_selected
        onClicked: editUserViewModel.back()
        onPressAndHold: editUserViewModel.home()
    }

    Text {
        objectName: "title"
        x: 55
        y: 16
        visible: !screen.typing
        font: Core.fonts.fontRoboBlack15Upper
        color: Core.colors.bodyfont_fff
        text: (screen.editMode ? qsTr("Edit user") : qsTr("New user")) + screen.retranslate
    }

    KT7Button {
        objectName: "saveButton"
        x: 370
        y: 10
        width: 90
        visible: !screen.typing
        enabled: screen.touched && userIdField.text !== ""
        text: qsTr("Save") + screen.retranslate
        onClicked: screen.save()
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
        y: 56
        visible: !passwordField.editing
        // The id of an account stays what it is.
        enabled: !screen.editMode
        text: screen.editMode ? editUserViewModel.userId : ""
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhPreferLowercase
        onEditingChanged: if (editing) screen.touched = true
        onAccepted: screen.closeKeyboard()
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
        y: editing ? 56 : 100
        visible: !userIdField.editing
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhSensitiveData | Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onEditingChanged: if (editing) screen.touched = true
        onAccepted: screen.closeKeyboard()
    }

    Text {
        objectName: "roleCaption"
        x: 20
        width: 104
        height: 30
        y: 144
        visible: !screen.typing
        verticalAlignment: Text.AlignVCenter
        text: qsTr("Role: ") + screen.retranslate
        font: Core.fonts.fontRoboBold15
        color: Core.colors.bodyfont_fff
    }
    ListView {
        id: roleList
        objectName: "roleList"
        x: 128
        y: 144
        width: 218
        height: 76
        spacing: 6
        interactive: false
        visible: !screen.typing
        enabled: userIdField.text !== "ADMIN"
        opacity: enabled ? 1 : 0.5
        model: screen.roles
        currentIndex: Math.max(0, screen.roles.indexOf(editUserViewModel ? editUserViewModel.role : ""))
        delegate: Rectangle {
            objectName: "roleEntry" + index
            width: roleList.width
            height: 33
            radius: height / 2
            color: ListView.isCurrentItem ? Core.colors.bodyfont_fff : Core.colors.bodyfont_customer
            Text {
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr(modelData) + screen.retranslate
                font: Core.fonts.fontRoboBold15
                color: parent.ListView.isCurrentItem ? Core.colors.bodyfont_blue : Core.colors.bodyfont_fff
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (roleList.currentIndex !== index) {
                        roleList.currentIndex = index
                        screen.touched = true
                    }
                }
            }
        }
    }

    KT7Button {
        objectName: "confirmButton"
        x: 356
        y: 54
        width: 112
        visible: screen.typing
        text: qsTr("Confirm") + screen.retranslate
        onClicked: screen.closeKeyboard()
    }

    InputPanel {
        id: keyboard
        objectName: "keyboard"
        width: screen.width
        y: screen.height - height
        visible: active
        Component.onCompleted: {
            if (editUserViewModel && editUserViewModel.keyboardLocale !== "")
                VirtualKeyboardSettings.locale = editUserViewModel.keyboardLocale
        }
    }
}
