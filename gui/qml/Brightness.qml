import QtQuick 2.9
import QtQuick.Controls 2.15
import UIControls 1.0
import ViewModel 1.0

// The display brightness: every value of the slider reaches the backlight at once.
MenuScreen {
    id: screen

    property BrightnessViewModel brightnessViewModel: viewModel

    title: qsTr("Brightness") + "  " + (brightnessViewModel ? brightnessViewModel.brightness : "") + retranslate
    onBackClicked: brightnessViewModel.back()
    onBackHeld: brightnessViewModel.home()

    Slider {
        objectName: "brightnessSlider"
        width: 440
        height: 60
        from: 10
        to: 100
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: brightnessViewModel ? brightnessViewModel.brightness : 80
        onValueChanged: {
            if (brightnessViewModel)
                brightnessViewModel.brightness = Math.round(value)
        }
    }
}
