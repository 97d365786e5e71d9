import QtQuick 2.15
import "../"

// A run's name, result, patient id and its value pairs, scrollable when long.
Item {
    id: resultView

    property alias name: nameText.text
    property alias result: resultText.text
    property alias iconSource: patientLabel.iconSource
    property alias patientId: patientLabel.text
    property bool patienIdVisible: true
    property var values: []
    // Compact: the values area just holds its pairs and never scrolls.
    property bool compact: false

    readonly property int maxTextWidth: 178
    // Six pairs fit the grid's height; beyond them the arrow shows that it scrolls.
    readonly property bool scrollable: values.length > 12

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    TextMetrics {
        id: patientMetrics
        font: Core.fonts.fontRoboMedium13
        text: patientLabel.text
    }

    Column {
        id: column
        spacing: 5

        Text {
            id: nameText
            objectName: "name"
            width: Math.min(implicitWidth, resultView.maxTextWidth)
            topPadding: resultView.values.length === 0 ? 25 : 0
            font: Core.fonts.fontRoboBlack21
            color: Core.colors.bodyfont_blue
            elide: Text.ElideRight
        }
        Text {
            id: resultText
            objectName: "result"
            font: Core.fonts.fontRoboBlack15
            color: Core.colors.bodyfont_blue
        }
        KT7IconLabel {
            id: patientLabel
            objectName: "patientId"
            visible: resultView.patienIdVisible
            textFont: Core.fonts.fontRoboMedium13
            textColor: Core.colors.bodyfont_blue
            textElide: Text.ElideRight
            textWidth: Math.min(patientMetrics.advanceWidth + 1, resultView.maxTextWidth)
        }
        Flickable {
            id: flick
            objectName: "values"
            width: grid.width
            height: resultView.compact ? grid.height : 110
            contentWidth: grid.width
            contentHeight: grid.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Grid {
                id: grid
                columns: 2
                columnSpacing: 10
                rowSpacing: 2
                Repeater {
                    model: resultView.values
                    Text {
                        text: modelData
                        font: Core.fonts.fontRoboMedium13
                        color: Core.colors.bodyfont_blue
                        horizontalAlignment: index % 2 === 0 ? Text.AlignRight : Text.AlignLeft
                        width: index % 2 === 0 ? grid.labelWidth : implicitWidth
                    }
                }
                // Right-aligned labels need a common width.
                property real labelWidth: {
                    var widest = 0
                    for (var i = 0; i < children.length; i += 2) {
                        if (children[i].implicitWidth !== undefined)
                            widest = Math.max(widest, children[i].implicitWidth)
                    }
                    return widest
                }
            }
        }
        Image {
            objectName: "scrollArrow"
            width: 20
            height: 20
            sourceSize.width: 20
            sourceSize.height: 20
            visible: resultView.scrollable && !resultView.compact
            source: flick.atYEnd ? "../images/ico/arrow_up.svg" : "../images/ico/arrow_down.svg"
        }
    }
}
