import QtQuick

// A document that cannot compile: the controller must leave a null object and say why.
Item {
    width: 
}
