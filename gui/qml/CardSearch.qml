import QtQuick 2.9
import UIControls 1.0

// The card is being looked for: a ring that only shows the screen is busy.
Item {
    id: search

    property int progress: 0

    anchors.fill: parent

    KT7FullCircleProgress {
        objectName: "progress"
        x: 50
        y: 55
        width: 190
        height: 190
        progress: search.progress
    }

    Column {
        x: 252
        y: 110
        spacing: 4
        Text {
            objectName: "searchLabel"
            text: qsTr("BARCODE SEARCH") + languageTranslation.emptyString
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
}
