import QtQuick 2.9
import UIControls 1.0

// One of a group of exclusive choices: ticked while it is the chosen one.
// The group's owner decides what a touch chooses.
KT7Button {
    id: option

    readonly property string iconFolder: "qrc:/UIControls/images/ico/"

    width: 200
    checkable: false
    iconSource: option.checked ? iconFolder + "check_ticked.svg" : iconFolder + "check.svg"
}
