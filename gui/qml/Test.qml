import QtQuick 2.9
import UIControls 1.0
import ViewModel 1.0

// The run in progress: a busy ring, the incubation left while it counts
// down, and the close button that asks to cancel the workflow.
BaseScreen {
    id: screen

    property TestViewModel testViewModel: viewModel

    KT7CircleProgress {
        objectName: "progress"
        // Clear of the close button in the corner.
        x: 56
        y: 50
        width: 190
        height: 190
        // Eleven steps: empty below 10, full from 100 on.
        progress: Math.min(100, Math.floor(testViewModel.progressInPercent / 10) * 10)
        text: testViewModel.incubationInProgress ? testViewModel.durationInSecondsAsString : ""
    }

    Column {
        x: 260
        y: 100
        spacing: 4
        Text {
            objectName: "stateLabel"
            text: (testViewModel.incubationInProgress ? qsTr("INCUBATION") : qsTr("MEASUREMENT"))
                  + languageTranslation.emptyString
            font: Core.fonts.fontRoboBlack21
            color: Core.colors.bodyfont_fff
        }
        Text {
            objectName: "progressLabel"
            text: qsTr("IN PROGRESS ...") + languageTranslation.emptyString
            font: Core.fonts.fontRoboBlack15
            color: Core.colors.bodyfont_fff
        }
    }

    KT7Button {
        objectName: "closeButton"
        x: 10
        y: 10
        iconSource: base_close_blue_button
        clickedIconSource: base_close_blue_button_selected
        onClicked: testViewModel.abortBtnClicked()
    }
}
