import QtQuick 2.9
import QtQuick.Controls 2.2

// The program's window around one screen, which the loader makes with its
// viewmodel as the shell does.
ApplicationWindow {
    objectName: "window"
    visible: true
    width: 480
    height: 273
    title: "Screen"
    flags: Qt.MSWindowsFixedSizeDialogHint

    function show(source, name, viewModel) {
        loader.setSource(source, { "name": name, "viewModel": viewModel })
    }

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
    }
}
