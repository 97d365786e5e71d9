import QtQuick 2.9
import QtQuick.Controls 2.2
import UIControls 1.0

// An on/off switch named "<name>Switch" with its state in words beside it
// ("<name>Label").
Item {
    id: toggle

    property string name: ""
    property alias checked: control.checked
    property string checkedText: ""
    property string uncheckedText: ""

    width: 300
    height: 40

    Switch {
        id: control
        objectName: toggle.name + "Switch"
        width: 60
        height: 40
        padding: 0
    }
    Text {
        objectName: toggle.name + "Label"
        x: control.width + 10
        height: 40
        verticalAlignment: Text.AlignVCenter
        text: control.checked ? toggle.checkedText : toggle.uncheckedText
        font: Core.fonts.fontRoboBold15
        color: Core.colors.bodyfont_fff
    }
}
