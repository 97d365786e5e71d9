import QtQuick 2.15
import QtQuick.VirtualKeyboard 2.15
import QtQuick.VirtualKeyboard.Styles 2.15
import UIControls 1.0

// The instrument's keyboard: white keys with blue text on a see-through
// background, sized for the 480 pixel wide screen.
KeyboardStyle {
    id: currentStyle

    readonly property var kb: StyleKT7Keyboard
    readonly property string iconPath: "images/"
    readonly property int keyMargin: 5
    readonly property real keyBackgroundMargin: Math.round(10 * scaleHint)
    readonly property real keyIconScale: scaleHint * 0.6

    keyboardDesignWidth: 480
    keyboardDesignHeight: 160
    keyboardRelativeLeftMargin: 10 / 480
    keyboardRelativeRightMargin: 10 / 480
    keyboardRelativeTopMargin: 6 / 160
    keyboardRelativeBottomMargin: 6 / 160

    keyboardBackground: Rectangle {
        color: currentStyle.kb.colorBgnKeyboard
    }

    keyPanel: KeyPanel {
        id: keyPanel
        Rectangle {
            id: keyBackground
            anchors.fill: keyPanel
            anchors.margins: currentStyle.keyMargin
            radius: currentStyle.kb.radiusKey
            color: currentStyle.kb.colorBgnKey
            Text {
                id: keyText
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: control.displayText
                color: currentStyle.kb.colorTextKeyActive
                font: currentStyle.kb.fontKeyboard
                fontSizeMode: Text.VerticalFit
                minimumPixelSize: 8
                textFormat: Text.PlainText
            }
            Text {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 2
                visible: control.smallTextVisible
                text: control.smallText
                color: currentStyle.kb.colorTextKeyActive
                font.family: currentStyle.kb.fontKeyboard.family
                font.pixelSize: 9
            }
        }
        states: [
            State {
                name: "pressed"
                when: control.pressed
                PropertyChanges { target: keyBackground; opacity: 0.75 }
                PropertyChanges { target: keyText; opacity: 0.5 }
            },
            State {
                name: "disabled"
                when: !control.enabled
                PropertyChanges { target: keyBackground; opacity: 0.75 }
                PropertyChanges { target: keyText; opacity: 0.05 }
            }
        ]
    }

    backspaceKeyPanel: IconKeyPanel { keyStyle: currentStyle; icon: currentStyle.iconPath + "backspace-868482.svg" }
    languageKeyPanel: IconKeyPanel { keyStyle: currentStyle; icon: currentStyle.iconPath + "globe-868482.svg" }
    hideKeyPanel: IconKeyPanel { keyStyle: currentStyle; icon: currentStyle.iconPath + "hidekeyboard-868482.svg" }
    enterKeyPanel: IconKeyPanel {
        keyStyle: currentStyle
        icon: {
            switch (control.actionId) {
            case EnterKeyAction.Search:
                return currentStyle.iconPath + "search-868482.svg"
            case EnterKeyAction.Done:
            case EnterKeyAction.Go:
                return currentStyle.iconPath + "check-868482.svg"
            default:
                return currentStyle.iconPath + "enter-868482.svg"
            }
        }
    }
    handwritingKeyPanel: IconKeyPanel {
        keyStyle: currentStyle
        icon: currentStyle.iconPath + (InputContext.inputEngine.inputMode === InputEngine.HandwritingRecognition ? "textmode-868482.svg"
                                      : "handwriting-868482.svg")
    }

    symbolKeyPanel: TextKeyPanel { keyStyle: currentStyle }
    modeKeyPanel: KeyPanel {
        id: modePanel
        Rectangle {
            id: modeBackground
            anchors.fill: modePanel
            anchors.margins: currentStyle.keyBackgroundMargin
            radius: currentStyle.kb.radiusKey
            color: currentStyle.kb.colorBgnKey
            Text {
                id: modeLabel
                anchors.centerIn: parent
                text: control.displayText
                color: currentStyle.kb.colorTextKeyActive
                font: currentStyle.kb.fontKeyboard
                opacity: control.mode ? 1 : 0.5
            }
        }
        states: State {
            name: "pressed"
            when: control.pressed
            PropertyChanges { target: modeBackground; opacity: 0.75 }
            PropertyChanges { target: modeLabel; opacity: 0.5 }
        }
    }

    shiftKeyPanel: KeyPanel {
        id: shiftPanel
        Rectangle {
            id: shiftBackground
            anchors.fill: shiftPanel
            anchors.margins: currentStyle.keyMargin
            radius: currentStyle.kb.radiusKey
            color: currentStyle.kb.colorBgnKey
            Image {
                id: shiftIcon
                anchors.centerIn: parent
                sourceSize.width: currentStyle.kb.widthKey * currentStyle.keyIconScale
                sourceSize.height: currentStyle.kb.heightKey * currentStyle.keyIconScale
                source: currentStyle.iconPath + (InputContext.capsLockActive ? "shift-c5d6b6.svg"
                        : InputContext.shiftActive ? "shift-80c342.svg" : "shift-868482.svg")
            }
        }
        states: State {
            name: "pressed"
            when: control.pressed
            PropertyChanges { target: shiftBackground; opacity: 0.80 }
            PropertyChanges { target: shiftIcon; opacity: 0.6 }
        }
    }

    spaceKeyPanel: KeyPanel {
        id: spacePanel
        Rectangle {
            id: spaceBackground
            anchors.fill: spacePanel
            anchors.margins: currentStyle.keyMargin
            radius: currentStyle.kb.radiusKey
            color: currentStyle.kb.colorBgnKey
            Text {
                id: spaceLabel
                anchors.centerIn: parent
                text: Qt.locale(InputContext.locale).nativeLanguageName
                color: "white"
                font: currentStyle.kb.fontKeyboard
                // The language shows briefly after each change, then fades to gray.
                Connections {
                    target: InputContext
                    function onLocaleChanged() {
                        spaceLabel.color = "white"
                        fadeTimer.restart()
                    }
                }
                Timer {
                    id: fadeTimer
                    interval: 1000
                    running: true
                    onTriggered: spaceLabel.color = "gray"
                }
            }
        }
        states: State {
            name: "pressed"
            when: control.pressed
            PropertyChanges { target: spaceBackground; opacity: 0.80 }
        }
    }

    characterPreviewMargin: 0
    characterPreviewDelegate: Item {
        id: characterPreview
        property string text
        Rectangle {
            anchors.fill: parent
            radius: currentStyle.kb.radiusKeyPopup
            color: currentStyle.kb.colorBgnKey
            Text {
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: characterPreview.text
                color: currentStyle.kb.colorTextKeyActive
                font: currentStyle.kb.fontKeyboardPopup
                fontSizeMode: Text.VerticalFit
            }
        }
    }

    alternateKeysListItemWidth: 36
    alternateKeysListItemHeight: 30
    alternateKeysListTopMargin: 0
    alternateKeysListBottomMargin: 0
    alternateKeysListLeftMargin: 0
    alternateKeysListRightMargin: 0
    alternateKeysListDelegate: Item {
        id: alternateKey
        width: currentStyle.alternateKeysListItemWidth
        height: currentStyle.alternateKeysListItemHeight
        Text {
            anchors.centerIn: parent
            text: model.text
            color: alternateKey.ListView.isCurrentItem ? "white" : "#868482"
            font: currentStyle.kb.fontKeyboard
        }
    }
    alternateKeysListHighlight: Rectangle {
        color: "#5d5b59"
        radius: 5
    }
    alternateKeysListBackground: Rectangle {
        color: "#1e1b18"
        radius: 5
    }

    selectionListHeight: 85 * scaleHint
    selectionListDelegate: SelectionListItem {
        id: selectionItem
        width: Math.round(selectionLabel.width + 2 * selectionLabel.anchors.leftMargin)
        Text {
            id: selectionLabel
            anchors.left: parent.left
            anchors.leftMargin: Math.round(20 * currentStyle.scaleHint)
            anchors.verticalCenter: parent.verticalCenter
            text: display
            color: selectionItem.ListView.isCurrentItem ? "white" : "#80c342"
            font: currentStyle.kb.fontKeyboard
        }
    }
    selectionListBackground: Rectangle {
        color: currentStyle.kb.colorBgnKeyboard
    }

    navigationHighlight: Rectangle {
        color: "transparent"
        border.color: "yellow"
        border.width: 5
    }

    traceInputKeyPanelDelegate: TraceInputKeyPanel {
        id: tracePanel
        traceMargins: currentStyle.keyBackgroundMargin
        Rectangle {
            anchors.fill: tracePanel
            anchors.margins: currentStyle.keyBackgroundMargin
            radius: currentStyle.kb.radiusKey
            color: "#35322f"
        }
    }
    traceCanvasDelegate: TraceCanvas {
        id: traceCanvas
        onAvailableChanged: {
            if (!available)
                return
            var ctx = getContext("2d")
            ctx.lineWidth = 10 * currentStyle.scaleHint
            ctx.lineCap = "round"
            ctx.strokeStyle = Qt.rgba(0xA0 / 255, 0xA0 / 255, 0xA0 / 255, 1)
            ctx.fillStyle = ctx.strokeStyle
        }
        autoDestroyDelay: 800
        onTraceChanged: if (trace === null) opacity = 0
        Behavior on opacity { PropertyAnimation { easing.type: Easing.OutCubic; duration: 150 } }
    }

    popupListDelegate: SelectionListItem {
        id: popupItem
        width: popupLabel.width + popupLabel.anchors.leftMargin * 2
        height: popupLabel.height + popupLabel.anchors.topMargin * 2
        Text {
            id: popupLabel
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: popupLabel.height / 2
            anchors.topMargin: popupLabel.height / 3
            text: display
            color: popupItem.ListView.isCurrentItem ? "white" : "#5CAA15"
            font: currentStyle.kb.fontKeyboard
        }
    }
    popupListBackground: Rectangle { color: "#1e1b18" }
    popupListHighlight: Rectangle { color: "#5d5b59" }

    languagePopupListEnabled: true
    languageListDelegate: SelectionListItem {
        id: languageItem
        width: languageLabel.width + languageLabel.anchors.leftMargin * 2
        height: languageLabel.height + languageLabel.anchors.topMargin * 2
        Text {
            id: languageLabel
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: languageLabel.height / 2
            anchors.topMargin: languageLabel.height / 3
            text: displayName
            color: languageItem.ListView.isCurrentItem ? "white" : "#5CAA15"
            font: currentStyle.kb.fontKeyboard
        }
    }
    languageListBackground: Rectangle { color: "#1e1b18" }
    languageListHighlight: Rectangle { color: "#5d5b59" }

    selectionHandle: Image {
        sourceSize.width: 20
        source: currentStyle.iconPath + "selectionhandle-bottom.svg"
    }

    fullScreenInputContainerBackground: Rectangle { color: "#FFF" }
    fullScreenInputBackground: Rectangle { color: "#FFF" }
    fullScreenInputMargins: Math.round(15 * scaleHint)
    fullScreenInputPadding: Math.round(30 * scaleHint)
    fullScreenInputCursor: Rectangle {
        width: 1
        color: "#000"
        visible: parent.blinkStatus
    }
    fullScreenInputFont.pixelSize: 58 * scaleHint
}
