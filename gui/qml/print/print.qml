import QtQuick 2.9

// The result label, 244 x 440 pixels: the result screen sets these texts and
// grabs the item as the image that is printed. Installed outside the program
// as /opt/Device/isw/print/print.qml, so a laboratory may lay it out anew.
Rectangle {
    id: label
    width: 244
    height: 440
    color: "white"

    property string deviceId: ""
    property string deviceName: ""
    property string serialNo: ""
    property string userId: ""
    property string runNo: ""
    property string dateTime: ""
    property string testName: ""
    property string productId: ""
    property string temperature: ""
    property string lotId: ""
    property string expiryDate: ""
    property string sampleId: ""
    property string result: ""
    property var subResults: []

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 3

        Repeater {
            model: [label.testName, label.sampleId, label.result]
            Text {
                width: parent.width
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 15
                font.bold: true
                color: "black"
            }
        }
        Grid {
            columns: 2
            columnSpacing: 6
            Repeater {
                model: label.subResults
                Text {
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: "black"
                }
            }
        }
        Rectangle { width: parent.width; height: 2; color: "black" }
        Repeater {
            model: [label.dateTime, label.userId, label.runNo, label.productId, label.lotId,
                    label.expiryDate, label.temperature, label.deviceId, label.deviceName, label.serialNo]
            Text {
                width: parent.width
                visible: modelData.length > 0
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: "black"
            }
        }
    }
}
