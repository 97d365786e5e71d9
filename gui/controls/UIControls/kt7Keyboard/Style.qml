pragma Singleton
import QtQuick 2.15
import "../"

// Sizes and colours of the on-screen keyboard.
Item {
    readonly property color colorBgnKeyboard: "transparent"
    readonly property int spacingRow: 10
    readonly property int spacingColumn: 10
    readonly property int widthKey: 36
    readonly property int heightKey: 30
    readonly property int radiusKey: 2
    readonly property int radiusKeyPopup: 4
    readonly property color colorBgnKey: Core.colors.bodyfont_fff
    readonly property color colorBgnKeyPressed: Core.colors.bodyfont_customer
    readonly property color colorTextKeyActive: Core.colors.bodyfont_blue
    readonly property font fontKeyboard: Core.fonts.fontRoboBold15
    readonly property font fontKeyboardPopup: Core.fonts.fontRoboBold21
}
