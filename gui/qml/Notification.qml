import QtQuick 2.9
import ViewModel 1.0
import UIControls 1.0

// The overlay: the panel of the notification's type, which follows the type
// also while the overlay is shown.
BaseScreen {
    id: notification

    property NotificationViewModel notificationViewModel: viewModel

    Loader {
        id: panelLoader
        objectName: "panelLoader"
        anchors.fill: parent
        sourceComponent: {
            if (!notification.notificationViewModel)
                return null
            switch (notification.notificationViewModel.type) {
            case Global.INFOTYPE:
                return infoPanel
            case Global.SUCCESSTYPE:
                return successPanel
            case Global.WARNINGTYPE:
                return warningPanel
            case Global.WARNINGYESCANCEL:
                return yesCancelPanel
            case Global.WARNINGSHUTDOWN:
                return shutdownPanel
            case Global.WARNINGRESET:
                return resetPanel
            case Global.WARNINGCLEANMODE:
                return cleanModePanel
            case Global.ATTENTION:
                return attentionPanel
            case Global.ERRORTYPE:
            case Global.FATALERRORTYPE:
                return errorPanel
            }
            return null
        }
    }

    Component {
        id: infoPanel
        NotificationPanel {
            objectName: "infoPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.gradient_blue
            background: notification.base_background_info
            closeIcon: notification.base_close_info
            onCloseClicked: notificationViewModel.closeNotification()
        }
    }
    Component {
        id: successPanel
        NotificationPanel {
            objectName: "successPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_green
            background: notification.base_background_success
            closeIcon: notification.base_close_success
            onCloseClicked: notificationViewModel.closeNotification()
        }
    }
    Component {
        id: warningPanel
        NotificationPanel {
            objectName: "warningPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_orange
            background: notification.base_background_warning
            onNoClicked: notificationViewModel.closeNotification()
            onYesClicked: notificationViewModel.confirmNotification()
        }
    }
    Component {
        id: yesCancelPanel
        NotificationPanel {
            objectName: "yesCancelPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_orange
            background: notification.base_background_warning
            onNoClicked: notificationViewModel.noNotification()
            onYesClicked: notificationViewModel.yesNotification()
        }
    }
    Component {
        id: shutdownPanel
        NotificationPanel {
            objectName: "shutdownPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_orange
            background: notification.base_background_warning
            onNoClicked: notificationViewModel.closeNotification()
            onYesClicked: notificationViewModel.shutdownDevice()
        }
    }
    Component {
        id: resetPanel
        NotificationPanel {
            objectName: "resetPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_orange
            background: notification.base_background_warning
            onNoClicked: notificationViewModel.closeNotification()
            onYesClicked: notificationViewModel.resetDevice()
        }
    }
    Component {
        id: cleanModePanel
        NotificationPanel {
            objectName: "cleanModePanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_orange
            background: notification.base_background_warning
            onNoClicked: notificationViewModel.closeNotification()
            onYesClicked: notificationViewModel.cleanMode()
        }
    }
    Component {
        id: attentionPanel
        NotificationPanel {
            objectName: "attentionPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_orange
            background: notification.base_background_warning
            closeIcon: notification.base_close_error
            onCloseClicked: notificationViewModel.closeNotification()
        }
    }
    Component {
        id: errorPanel
        NotificationPanel {
            objectName: "errorPanel"
            notificationViewModel: notification.notificationViewModel
            color: Core.colors.bg_notificationfont_error
            background: notification.base_background_warning
            closeIcon: notification.base_close_error
            onCloseClicked: notificationViewModel.closeNotification()
        }
    }
}
