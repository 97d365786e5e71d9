import QtQuick 2.9
import ViewModel 1.0

// The start-up screen: the splash picture and a ring that turns while the
// start-up check runs. Nothing to press.
BaseScreen {
    id: screen

    property InitializeViewModel initializeViewModel: viewModel
    readonly property int progress: initializeViewModel ? initializeViewModel.progressInPercent : 0

    Image {
        objectName: "splash"
        anchors.fill: parent
        sourceSize.width: screen.width
        sourceSize.height: screen.height
        source: screen.base_image_bg_path_dir + "splashscreen.png"
    }

    Item {
        objectName: "progressRing"
        width: 56
        height: 56
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12

        // Picture k shows [10k, 10k + 10); the last one 100 and above.
        Repeater {
            model: 11
            Image {
                readonly property string step: (index < 10 ? "0" : "") + index
                objectName: "ring" + step
                anchors.fill: parent
                sourceSize.width: width
                sourceSize.height: height
                source: "qrc:/UIControls/images/circular_testinprogress" + step + ".svg"
                visible: index < 10 ? screen.progress >= 10 * index && screen.progress < 10 * index + 10
                                    : screen.progress >= 100
            }
        }
    }
}
