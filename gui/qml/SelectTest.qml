import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The test of a new measurement, in two steps: the product, then the lot of
// one of its installed methods. A test just read from a card is taken at once.
BaseScreen {
    id: screen

    property SelectTestViewModel selectTestViewModel: viewModel
    readonly property bool lotStep: selectTestViewModel.showSelectedTest

    Component.onCompleted: {
        if (selectTestViewModel.selectTestOnStart)
            selectTestViewModel.selectCurrentMethod(selectTestViewModel.curProductId, selectTestViewModel.curLotId)
    }

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        iconSource: screen.base_back_blue_button
        clickedIconSource: screen.base_back_blue_button_selected
        onClicked: {
            selectTestViewModel.methodList.searchTerm = ""
            if (screen.lotStep)
                selectTestViewModel.showSelectedTest = false
            else
                selectTestViewModel.back()
        }
    }

    Text {
        objectName: "title"
        x: 55
        y: 16
        text: (screen.lotStep ? qsTr("Select LOT ID") : qsTr("Select Method")) + languageTranslation.emptyString
        font: Core.fonts.fontRoboBlack15Upper
        color: Core.colors.bodyfont_fff
    }

    KT7Button {
        objectName: "newTestButton"
        x: 330
        y: 10
        width: 140
        text: (screen.lotStep ? qsTr("New LOT-ID") : qsTr("New Test")) + languageTranslation.emptyString
        onClicked: selectTestViewModel.loadTest()
    }

    // Three tiles a row below the title.
    component TileGrid: GridView {
        x: 14
        y: 56
        width: screen.width - 14
        height: screen.height - y
        clip: true
        cellWidth: 155
        cellHeight: 72
    }

    TileGrid {
        objectName: "productGrid"
        visible: !screen.lotStep
        model: selectTestViewModel.onlyTestList
        delegate: KT7TextTile {
            objectName: "productTile" + index
            width: 143
            height: 60
            name: model.display
            onClicked: {
                selectTestViewModel.showSelectedTest = true
                selectTestViewModel.methodList.searchTerm = model.display
            }
        }
    }

    TileGrid {
        objectName: "lotGrid"
        visible: screen.lotStep
        model: selectTestViewModel.methodList
        delegate: KT7TextTile {
            objectName: "lotTile" + index
            width: 143
            height: 60
            name: model.lotId
            onClicked: selectTestViewModel.selectCurrentMethod(model.productId, model.lotId)
        }
    }
}
