import QtQuick 2.9
import ViewModel 1.0
import UIControls 1.0

// The installed tests by name, with a search; for deletion, a selection
// mode that a long press on a tile starts.
BaseScreen {
    id: screen

    property UpdateTestViewModel updateTestViewModel: viewModel
    property bool onlyDeleteTests: false

    readonly property bool searchMode: search.searchMode
    property bool selectionMode: false
    readonly property var methodList: updateTestViewModel.methodList

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        iconSource: screen.base_back_blue_button
        clickedIconSource: screen.base_back_blue_button_selected
        onClicked: {
            if (screen.selectionMode) {
                screen.selectionMode = false
            } else if (screen.searchMode) {
                search.leave(false)
            } else {
                search.leave(false)
                updateTestViewModel.back()
            }
        }
        onPressAndHold: {
            if (screen.selectionMode) {
                screen.selectionMode = false
            } else {
                search.leave(false)
                updateTestViewModel.home()
            }
        }
    }

    KT7Button {
        objectName: "newTestButton"
        x: 55
        y: 10
        width: 120
        visible: !screen.onlyDeleteTests && !screen.searchMode && !screen.selectionMode
        text: qsTr("new Test") + languageTranslation.emptyString
        onClicked: updateTestViewModel.next()
    }

    Row {
        x: 55
        y: 10
        spacing: 8
        visible: screen.onlyDeleteTests && screen.selectionMode

        KT7Button {
            objectName: "selectAllButton"
            text: (screen.methodList.selectedAll ? qsTr("Unselect All") : qsTr("Select All"))
                  + languageTranslation.emptyString
            onClicked: {
                if (screen.methodList.selectedAll)
                    screen.methodList.unSelectAll()
                else
                    screen.methodList.selectAll()
            }
        }
        KT7Button {
            objectName: "deleteButton"
            width: 90
            enabled: !screen.methodList.selectedNone
            text: qsTr("Delete") + languageTranslation.emptyString
            onClicked: {
                screen.selectionMode = false
                updateTestViewModel.deleteSelected()
            }
        }
    }

    GridView {
        objectName: "testGrid"
        x: 14
        y: 56
        width: parent.width - 14
        height: parent.height - y
        clip: true
        visible: !screen.searchMode
        // Three a row: the expiry date needs the width.
        cellWidth: 155
        cellHeight: 88
        model: screen.methodList
        delegate: KT7TestTile {
            id: tile
            objectName: "testTile" + index
            width: 143
            enabled: screen.onlyDeleteTests
            testName: model.name
            lotId: model.lotId
            expiryDate: model.expiryDate
            onSelectionModeChanged: {
                if (selectionMode)
                    screen.selectionMode = true
            }
            onSelectedChanged: {
                if (model.object && model.object.selected !== selected)
                    model.object.selected = selected
            }

            // The tile's gestures write these; the screen and the item win again on their next change.
            Binding {
                target: tile
                property: "selectionMode"
                value: screen.selectionMode
            }
            Binding {
                target: tile
                property: "selected"
                value: model.object ? model.object.selected : false
            }
        }
    }

    SearchBar {
        id: search
        visible: !screen.selectionMode
        list: screen.methodList
        keyboardLocale: updateTestViewModel.keyboardLocale
        placeholderText: qsTr("Search for test") + languageTranslation.emptyString
        iconSource: screen.base_search_icon
    }
}
