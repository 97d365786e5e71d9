import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// How to load the cassette, as a looping picture sequence, and the start of
// the measurement; on the second attempt with the seconds left.
BaseScreen {
    id: screen

    property CassetteInsertViewModel cassetteInsertViewModel: viewModel
    readonly property var pictures: cassetteInsertViewModel.mode === 0
        ? [base_cassette_apply, base_cassette_insert, base_cassette_start, base_cassette_close]
        : [base_cassette_insert, base_cassette_start, base_cassette_close]
    property int pictureIndex: 0

    Image {
        objectName: "picture"
        x: 250
        y: 20
        width: 210
        height: 200
        fillMode: Image.PreserveAspectFit
        source: screen.pictures[screen.pictureIndex % screen.pictures.length]
    }

    Timer {
        id: loop
        interval: 1500
        running: true
        repeat: true
        onTriggered: screen.pictureIndex = (screen.pictureIndex + 1) % screen.pictures.length
    }

    Text {
        objectName: "instruction"
        x: 58
        y: 50
        width: 180
        wrapMode: Text.WordWrap
        text: (cassetteInsertViewModel.mode === 0
               ? qsTr("Apply sample, insert test cassette and press \"Start Measurement\"")
               : qsTr("Insert test cassette and press \"Start Measurement\"")) + languageTranslation.emptyString
        font: Core.fonts.fontRoboBlack15
        color: Core.colors.bodyfont_fff
    }

    KT7Button {
        objectName: "startButton"
        x: 58
        y: 200
        width: 170
        text: qsTr("Start Measurement") + languageTranslation.emptyString
        onClicked: {
            loop.stop()
            cassetteInsertViewModel.startMeasurementButtonClicked()
        }
    }

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        iconSource: cassetteInsertViewModel.startMeasurementAgainActive ? base_close_blue_button : base_back_blue_button
        clickedIconSource: cassetteInsertViewModel.startMeasurementAgainActive ? base_close_blue_button_selected
                                                                             : base_back_blue_button_selected
        onClicked: {
            loop.stop()
            if (cassetteInsertViewModel.startMeasurementAgainActive)
                cassetteInsertViewModel.homeButtonClicked()
            else
                cassetteInsertViewModel.onestepback()
        }
        onPressAndHold: {
            loop.stop()
            cassetteInsertViewModel.homeButtonClicked()
        }
    }

    Text {
        objectName: "countDown"
        x: 48
        y: 16
        visible: cassetteInsertViewModel.startMeasurementAgainActive
        text: cassetteInsertViewModel.countDownInPercent
        font: Core.fonts.fontRoboBlack15
        color: Core.colors.bodyfont_fff
    }
}
