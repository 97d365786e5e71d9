import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// One stored result, the way to the next test and the label: the print
// template outside the program is filled with the result's texts, grabbed
// and handed to the viewmodel, which prints it.
BaseScreen {
    id: screen

    property DetailResultViewModel detailResultViewModel: viewModel
    property bool showBackIcon: false
    // Up to six entries (three parameters) the block is as high as its
    // content; beyond them the larger block with its scrolling values area.
    readonly property bool largeBlock: detailResultViewModel.values.length > 6

    // The result block is drawn for a light face.
    Rectangle {
        objectName: "resultBlock"
        x: 50
        y: 6
        width: 242
        height: screen.largeBlock ? 212 : resultView.height + 12
        radius: 10
        color: Core.colors.bodyfont_fff
    }

    KT7Result {
        id: resultView
        objectName: "result"
        x: 58
        y: 12
        width: 226
        compact: !screen.largeBlock
        name: detailResultViewModel.name
        result: detailResultViewModel.mainResult
        values: detailResultViewModel.values
        patienIdVisible: false
    }

    Column {
        x: 300
        y: 12
        spacing: 2
        Repeater {
            model: [
                { key: "dateLine", text: Qt.formatDate(detailResultViewModel.date, detailResultViewModel.dateFormat) },
                { key: "timeLine", text: Qt.formatTime(detailResultViewModel.date, "hh:mm") },
                { key: "userLine", text: detailResultViewModel.user },
                { key: "sampleLine", text: detailResultViewModel.patientId },
                { key: "productLine", text: qsTr("Product ID: ") + languageTranslation.emptyString + detailResultViewModel.productId },
                { key: "lotLine", text: qsTr("LOT-ID: ") + languageTranslation.emptyString + detailResultViewModel.lotId }
            ]
            Text {
                objectName: modelData.key
                width: 170
                elide: Text.ElideRight
                text: modelData.text
                textFormat: Text.PlainText
                font: Core.fonts.fontRoboMedium13
                color: Core.colors.bodyfont_fff
            }
        }
    }

    Column {
        objectName: "newTestBox"
        x: 300
        y: 140
        spacing: 4
        visible: !screen.showBackIcon
        Text {
            text: qsTr("New Test") + languageTranslation.emptyString
            font: Core.fonts.fontRoboBlack13
            color: Core.colors.bodyfont_fff
        }
        KT7Button {
            objectName: "sameBarcodeButton"
            width: 150
            text: qsTr("Same Barcode") + languageTranslation.emptyString
            onClicked: detailResultViewModel.sameTestAgain()
        }
        KT7Button {
            objectName: "differentBarcodeButton"
            width: 150
            text: qsTr("Different Barcode") + languageTranslation.emptyString
            onClicked: detailResultViewModel.backToFastTrackMode()
        }
    }

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        iconSource: screen.showBackIcon ? base_back_blue_button : base_home_button
        clickedIconSource: screen.showBackIcon ? base_back_blue_button_selected : base_home_button_selected
        onClicked: detailResultViewModel.back()
    }

    Text {
        objectName: "batchProgress"
        x: 58
        y: 235
        visible: detailResultViewModel.manualPrinting
        text: detailResultViewModel.batchCount
        font: Core.fonts.fontRoboBlack13
        color: Core.colors.bodyfont_fff
    }

    KT7Button {
        id: printButton
        objectName: "printButton"
        x: 58
        y: 230
        visible: !detailResultViewModel.manualPrinting
        text: qsTr("Print") + languageTranslation.emptyString
        onClicked: screen.printLabel()
    }

    Connections {
        target: detailResultViewModel
        function onBatchCountChanged() {
            if (printTemplate.status === Loader.Ready)
                screen.printLabel()
        }
    }

    // Off screen: only grabbed.
    Loader {
        id: printTemplate
        objectName: "printTemplate"
        x: screen.width
        width: 244
        height: 440
        source: detailResultViewModel.printTemplate
        onLoaded: screen.startBatch()
    }

    // A local template loads while the screen is still being made, before
    // the progress text's connection exists: the batch starts only once both are there.
    property bool completed: false
    Component.onCompleted: {
        completed = true
        startBatch()
    }

    function startBatch() {
        if (completed && printTemplate.status === Loader.Ready && detailResultViewModel.manualPrinting)
            detailResultViewModel.checkBatchPrinting()
    }

    function setIfDefined(item, property, value) {
        if (property in item)
            item[property] = value
    }

    // The template's properties with the result shown; false without a template.
    function fillTemplate() {
        var label = printTemplate.item
        if (printTemplate.status !== Loader.Ready || !label)
            return false
        var model = detailResultViewModel
        var date = Qt.formatDate(model.date, model.dateFormat) + " " + Qt.formatTime(model.date, "hh:mm")
        setIfDefined(label, "deviceId", qsTr("Device ID: ") + model.deviceId)
        setIfDefined(label, "deviceName", qsTr("Device Name: ") + model.deviceName)
        setIfDefined(label, "serialNo", qsTr("Serial No.: ") + model.serialNo)
        setIfDefined(label, "userId", qsTr("User ID: ") + model.user)
        setIfDefined(label, "runNo", qsTr("RunNo.: ") + model.runNumber)
        setIfDefined(label, "dateTime", qsTr("Date : ") + date)
        setIfDefined(label, "testName", qsTr("Test Name: ") + model.name)
        setIfDefined(label, "productId", qsTr("Product ID: ") + model.productId)
        setIfDefined(label, "temperature", qsTr("Temperature: ") + model.temperature)
        setIfDefined(label, "lotId", qsTr("LOT ID: ") + model.lotId)
        setIfDefined(label, "expiryDate", qsTr("Expiry Date: ") + Qt.formatDate(model.expiry, model.dateFormat))
        setIfDefined(label, "sampleId", qsTr("Sample ID: ") + model.patientId)
        setIfDefined(label, "result", qsTr("Result: ") + model.mainResult)
        setIfDefined(label, "subResults", model.values)
        return true
    }

    function printLabel() {
        if (!fillTemplate()) {
            detailResultViewModel.errorOccurs(qsTr("Load print template is failed."))
            return
        }
        var label = printTemplate.item
        var started = label.grabToImage(function(grab) {
            detailResultViewModel.printResult(grab.image)
        }, Qt.size(244, 440))
        if (!started)
            detailResultViewModel.errorOccurs(qsTr("Create image of selected result is failed."))
    }
}
