import QtQuick 2.9
import ViewModel 1.0

// Stand-in until the screen itself is written: the background only.
BaseScreen {
    property TempMenuViewModel tempMenuViewModel: viewModel
}
