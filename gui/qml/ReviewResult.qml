import QtQuick 2.9
import ViewModel 1.0
import UIControls 1.0

// The stored results as tiles, newest first, with a search and a selection
// mode. Serves the review, the deletion and the unsent queue.
BaseScreen {
    id: screen

    property ReviewResultViewModel reviewResultViewModel: viewModel
    property bool onlyDeleteResults: false
    property bool onlyUnsentResults: false

    readonly property bool searchMode: search.searchMode
    property bool selectionMode: false
    readonly property var resultList: reviewResultViewModel.resultList
    readonly property bool nothingSelected: resultList.selectedNone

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
                reviewResultViewModel.back()
            }
        }
    }

    Text {
        objectName: "title"
        x: 55
        y: 16
        visible: !screen.searchMode && !screen.selectionMode
        font: Core.fonts.fontRoboBlack15Upper
        color: Core.colors.bodyfont_fff
        text: (screen.onlyUnsentResults ? qsTr("Unsent RESULTS") : qsTr("SAMPLE RESULTS"))
              + languageTranslation.emptyString
    }

    Row {
        x: 55
        y: 10
        spacing: 8
        visible: screen.selectionMode

        KT7Button {
            objectName: "selectAllButton"
            text: (resultList.selectedAll ? qsTr("Unselect All") : qsTr("Select All")) + languageTranslation.emptyString
            onClicked: {
                if (resultList.selectedAll)
                    resultList.unSelectAll()
                else
                    resultList.selectAll()
            }
        }
        KT7Button {
            objectName: "printButton"
            width: 90
            visible: !screen.onlyDeleteResults && !screen.onlyUnsentResults
            enabled: !screen.nothingSelected
            text: qsTr("Print") + languageTranslation.emptyString
            onClicked: reviewResultViewModel.printSelected()
        }
        KT7Button {
            objectName: "saveButton"
            width: 90
            visible: !screen.onlyDeleteResults && !screen.onlyUnsentResults
            enabled: !screen.nothingSelected
            text: qsTr("Save") + languageTranslation.emptyString
            onClicked: reviewResultViewModel.saveSelected()
        }
        KT7Button {
            objectName: "deleteButton"
            width: 90
            visible: screen.onlyDeleteResults || screen.onlyUnsentResults
            enabled: !screen.nothingSelected
            text: qsTr("Delete") + languageTranslation.emptyString
            onClicked: {
                screen.selectionMode = false
                if (screen.onlyUnsentResults)
                    reviewResultViewModel.deleteUnsentSelected()
                else
                    reviewResultViewModel.deleteSelected()
            }
        }
    }

    GridView {
        id: grid
        objectName: "resultGrid"
        x: 14
        y: 56
        width: parent.width - 14
        height: parent.height - y
        clip: true
        visible: !screen.searchMode
        cellWidth: 116
        cellHeight: 88
        model: resultList
        delegate: KT7ResultTile {
            id: tile
            objectName: "resultTile" + index
            name: model.name
            date: model.result
            patientId: model.patientId
            onSelectionModeChanged: {
                if (selectionMode)
                    screen.selectionMode = true
            }
            onSelectedChanged: {
                if (model.object && model.object.selected !== selected)
                    model.object.selected = selected
            }
            onClicked: reviewResultViewModel.openResultDetail(model.runNumber)

            // The tile's own gestures write these; the screen and the item win again on their next change.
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
        list: screen.resultList
        keyboardLocale: reviewResultViewModel.keyboardLocale
        placeholderText: qsTr("Search for result") + languageTranslation.emptyString
        iconSource: screen.base_search_icon
    }
}
