import QtQuick 2.9
import QtQuick.VirtualKeyboard 2.2
import QtQuick.VirtualKeyboard.Settings 2.2
import UIControls 1.0

// The search of a list screen: a field in the header that opens the
// on-screen keyboard, and "Continue", which hands the typed text to the
// list's searchTerm. Declared last, so the keyboard lies above the list.
Item {
    id: bar

    // A proxy with a searchTerm.
    property var list: null
    property string keyboardLocale: ""
    property alias placeholderText: field.placeholderText
    property alias iconSource: field.iconSource
    readonly property bool searchMode: field.searching

    anchors.fill: parent

    // Leaves the search, keeping the typed text as the search term or
    // emptying both.
    function leave(applyText) {
        if (!applyText)
            field.text = ""
        list.searchTerm = field.text
        field.searching = false
        bar.parent.forceActiveFocus()
    }

    KT7Textfield {
        id: field
        objectName: "searchField"

        property bool searching: false

        x: searching ? 55 : 250
        y: 12
        width: searching ? 290 : 218
        // Case does not count in a search.
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        text: bar.list ? bar.list.searchTerm : ""
        onActiveFocusChanged: {
            if (activeFocus)
                searching = true
        }
        onAccepted: bar.leave(true)
    }

    KT7Button {
        objectName: "continueButton"
        x: 355
        y: 10
        visible: bar.searchMode
        text: qsTr("Continue") + languageTranslation.emptyString
        onClicked: bar.leave(true)
    }

    InputPanel {
        objectName: "keyboard"
        y: bar.height - height
        width: bar.width
        visible: bar.searchMode
        Component.onCompleted: {
            if (bar.keyboardLocale !== "")
                VirtualKeyboardSettings.locale = bar.keyboardLocale
        }
    }
}
