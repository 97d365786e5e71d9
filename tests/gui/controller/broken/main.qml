import QtQuick 2.9

// A main window that does not load: the property type does not exist.
Item {
    property NoSuchType broken
}
