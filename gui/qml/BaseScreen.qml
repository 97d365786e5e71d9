import QtQuick 2.9

// The frame of every screen: 480 x 273 with the common background.
Item {
    id: baseScreen

    property string name: ""
    property QtObject viewModel: null

    readonly property string base_resource_path_dir: "qrc:/UIControls/images/ico/"
    readonly property string base_image_bg_path_dir: "qrc:/UIControls/images/bg/"

    readonly property string base_home_button: base_resource_path_dir + "home.svg"
    readonly property string base_home_button_selected: base_resource_path_dir + "home_selected.svg"
    readonly property string base_back_blue_button: base_resource_path_dir + "back_blue.svg"
    readonly property string base_back_blue_button_selected: base_resource_path_dir + "back_selected.svg"
    readonly property string base_close_blue_button: base_resource_path_dir + "close_blue.svg"
    readonly property string base_close_blue_button_selected: base_resource_path_dir + "close_selected.svg"
    readonly property string base_results_button: base_resource_path_dir + "results.svg"
    readonly property string base_results_button_selected: base_resource_path_dir + "results_selected.svg"
    readonly property string base_system_button: base_resource_path_dir + "system.svg"
    readonly property string base_system_button_selected: base_resource_path_dir + "system_selected.svg"
    readonly property string base_logout_button: base_resource_path_dir + "logout.svg"
    readonly property string base_logout_button_selected: base_resource_path_dir + "logout_selected.svg"
    readonly property string base_close_info: base_resource_path_dir + "close_info.svg"
    readonly property string base_close_success: base_resource_path_dir + "close_success.svg"
    readonly property string base_close_critical: base_resource_path_dir + "close_critical.svg"
    readonly property string base_close_error: base_resource_path_dir + "close_error.svg"
    readonly property string base_date_icon: base_resource_path_dir + "date.svg"
    readonly property string base_time_icon: base_resource_path_dir + "time.svg"
    readonly property string base_user_icon: base_resource_path_dir + "user.svg"
    readonly property string base_patient_id_icon: base_resource_path_dir + "patient_ID.svg"
    readonly property string base_search_icon: base_resource_path_dir + "search.svg"
    readonly property string base_delete_icon: base_resource_path_dir + "delete.svg"
    readonly property string base_new_update_icon: base_resource_path_dir + "new_update.svg"
    readonly property string base_swqcl_icon: base_resource_path_dir + "swqcl.svg"
    readonly property string base_swqcl_icon_error: base_resource_path_dir + "swqcl_red.png"
    readonly property string base_update_icon: base_resource_path_dir + "update.svg"
    readonly property string base_update_icon_selected: base_resource_path_dir + "update_selected.svg"
    readonly property string base_background: base_image_bg_path_dir + "gradient.svg"
    readonly property string base_backroung_60px: base_image_bg_path_dir + "gradient60px.svg"
    readonly property string base_background_info: base_image_bg_path_dir + "info.svg"
    readonly property string base_background_success: base_image_bg_path_dir + "success.svg"
    readonly property string base_background_warning: base_image_bg_path_dir + "warning.svg"
    readonly property string base_cassette_barcode: base_resource_path_dir + "cassette_barcode_A1.png"
    readonly property string base_cassette_barcode_insert: base_resource_path_dir + "cassette_barcode_A2.png"
    readonly property string base_cassette_apply: base_resource_path_dir + "cassette_B1.png"
    readonly property string base_cassette_insert: base_resource_path_dir + "cassette_B2.png"
    readonly property string base_cassette_start: base_resource_path_dir + "cassette_B3.png"
    readonly property string base_cassette_close: base_resource_path_dir + "cassette_B4.png"

    width: 480
    height: 273

    Image {
        objectName: "background"
        anchors.fill: parent
        sourceSize.width: baseScreen.width
        sourceSize.height: baseScreen.height
        source: baseScreen.base_background
    }
}
