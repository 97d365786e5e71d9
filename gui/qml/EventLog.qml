import QtQuick 2.9
import ViewModel 1.0
import UIControls 1.0

// The newest event log entries, newest first; a touched row shows in full.
// From the status menu it exports the log, from the data menu it deletes it.
BaseScreen {
    id: screen

    property EventLogViewModel eventLogViewModel: viewModel
    property bool onlyDeleteEventlog: false
    readonly property string retranslate: languageTranslation.emptyString

    KT7Button {
        objectName: "backButton"
        x: 10
        y: 10
        iconSource: screen.base_back_blue_button
        clickedIconSource: screen.base_back_blue_button_selected
        onClicked: eventLogViewModel.back()
        onPressAndHold: eventLogViewModel.home()
    }

    Text {
        objectName: "title"
        x: 55
        y: 16
        font: Core.fonts.fontRoboBlack15Upper
        color: Core.colors.bodyfont_fff
        text: qsTr("EVENT LOG") + screen.retranslate
    }

    KT7Button {
        objectName: "saveButton"
        x: 370
        y: 10
        width: 90
        visible: !screen.onlyDeleteEventlog
        text: qsTr("Save") + screen.retranslate
        onClicked: eventLogViewModel.saveEventlog()
    }
    KT7Button {
        objectName: "deleteButton"
        x: 370
        y: 10
        width: 90
        visible: screen.onlyDeleteEventlog
        text: qsTr("Delete") + screen.retranslate
        onClicked: eventLogViewModel.deleteSelected()
    }

    Row {
        id: titles
        x: 10
        y: 50
        Text {
            objectName: "dateTimeTitle"
            width: 100
            text: qsTr("Date/Time") + screen.retranslate
            font: Core.fonts.fontRoboBold13
            color: Core.colors.bodyfont_fff
        }
        Text {
            objectName: "userTitle"
            width: 90
            text: qsTr("User") + screen.retranslate
            font: Core.fonts.fontRoboBold13
            color: Core.colors.bodyfont_fff
        }
        Text {
            objectName: "actionTitle"
            width: 270
            text: qsTr("Action") + screen.retranslate
            font: Core.fonts.fontRoboBold13
            color: Core.colors.bodyfont_fff
        }
    }

    ListView {
        id: rows
        objectName: "eventList"
        x: 4
        y: 70
        width: parent.width - 8
        height: parent.height - y - 4
        clip: true
        model: eventLogViewModel.eventLogList
        delegate: Rectangle {
            objectName: "eventRow" + index
            width: rows.width
            height: 36
            color: index % 2 ? Core.colors.bodyfont_customer : Core.colors.gradient_blue
            Row {
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: 100
                    text: eventLogViewModel.rowDateTime(model.datetime)
                    font: Core.fonts.fontRoboMedium13
                    color: Core.colors.bodyfont_fff
                    textFormat: Text.PlainText
                }
                Text {
                    width: 90
                    text: model.user
                    elide: Text.ElideRight
                    font: Core.fonts.fontRoboMedium13
                    color: Core.colors.bodyfont_fff
                    textFormat: Text.PlainText
                }
                Text {
                    width: 270
                    text: model.action
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    font: Core.fonts.fontRoboMedium13
                    color: Core.colors.bodyfont_fff
                    textFormat: Text.PlainText
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: eventLogViewModel.showSelectedRow(model.datetime, model.user, model.action,
                                                             model.number, model.info)
            }
        }
    }
}
