import QtQuick 2.15
import QtQuick.Controls 2.15
import UIControls 1.0
import ViewModel 1.0

// The instrument's clock and the date format: arrows step each field,
// Save sets the clock and stores the format.
MenuScreen {
    id: screen

    property DateTimeViewModel dateTimeViewModel: viewModel
    // Save waits for the operator's first change.
    property bool isSaveBntEnabled: false

    // The next value a step gives: wrapping round within low..high, or
    // stopping at its ends.
    function step(value, delta, low, high, wraps) {
        var next = value + delta
        if (next > high)
            return wraps ? low : high
        if (next < low)
            return wraps ? high : low
        return next
    }

    component Stepper: Column {
        id: stepper
        property string name
        property int value
        property int digits: 2
        signal stepped(int delta)
        spacing: 2
        KT7Button {
            objectName: stepper.name + "Up"
            anchors.horizontalCenter: parent.horizontalCenter
            iconSource: "qrc:/UIControls/images/ico/arrow_up.svg"
            onClicked: stepper.stepped(1)
        }
        Text {
            objectName: stepper.name + "Value"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 28
            verticalAlignment: Text.AlignVCenter
            text: ("0000" + stepper.value).slice(-stepper.digits)
            font: Core.fonts.fontRoboBold21
            color: Core.colors.bodyfont_fff
        }
        KT7Button {
            objectName: stepper.name + "Down"
            anchors.horizontalCenter: parent.horizontalCenter
            iconSource: "qrc:/UIControls/images/ico/arrow_down.svg"
            onClicked: stepper.stepped(-1)
        }
    }

    title: qsTr("DATE & TIME") + retranslate
    onBackClicked: dateTimeViewModel.back()
    onBackHeld: dateTimeViewModel.home()

    Item {
        width: 440
        height: 180

        Text {
            objectName: "dateCaption"
            text: qsTr("DATE") + screen.retranslate
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
        Row {
            y: 20
            spacing: 16
            Stepper {
                name: "day"
                value: dateTimeViewModel ? dateTimeViewModel.day : 0
                onStepped: {
                    dateTimeViewModel.day = screen.step(value, delta, 1, 31, true)
                    screen.isSaveBntEnabled = true
                }
            }
            Stepper {
                name: "month"
                value: dateTimeViewModel ? dateTimeViewModel.month : 0
                onStepped: {
                    dateTimeViewModel.month = screen.step(value, delta, 1, 12, true)
                    screen.isSaveBntEnabled = true
                }
            }
            Stepper {
                name: "year"
                digits: 4
                value: dateTimeViewModel ? dateTimeViewModel.year : 0
                onStepped: {
                    dateTimeViewModel.year = screen.step(value, delta, 1970, 3000, false)
                    screen.isSaveBntEnabled = true
                }
            }
        }

        Text {
            objectName: "timeCaption"
            x: 250
            text: qsTr("TIME") + screen.retranslate
            font: Core.fonts.fontRoboBold15
            color: Core.colors.bodyfont_fff
        }
        Row {
            x: 250
            y: 20
            spacing: 16
            Stepper {
                name: "hour"
                value: dateTimeViewModel ? dateTimeViewModel.hour : 0
                onStepped: {
                    dateTimeViewModel.hour = screen.step(value, delta, 0, 23, true)
                    screen.isSaveBntEnabled = true
                }
            }
            Stepper {
                name: "minute"
                value: dateTimeViewModel ? dateTimeViewModel.minute : 0
                onStepped: {
                    dateTimeViewModel.minute = screen.step(value, delta, 0, 59, true)
                    screen.isSaveBntEnabled = true
                }
            }
        }

        ComboBox {
            id: formats
            objectName: "dateFormatBox"
            y: 140
            width: 160
            height: 36
            model: ["yyyy-MM-dd", "yyyyMMdd"]
            currentIndex: Math.max(0, model.indexOf(dateTimeViewModel ? dateTimeViewModel.dateFormat : ""))
            onActivated: screen.isSaveBntEnabled = true
        }

        KT7Button {
            objectName: "saveButton"
            x: 320
            y: 140
            width: 120
            enabled: screen.isSaveBntEnabled
            text: qsTr("Save") + screen.retranslate
            onClicked: dateTimeViewModel.saveSelectedDateFormat(formats.currentText)
        }
    }
}
