import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import com.tallyvane.ridu_ui

// The application menu: a small icon button that opens the File, Edit, Player, View, Tools and Help menus.
// The actions carry the program's keyboard shortcuts, which act while the menu is closed. The menu also
// holds the About box of the main window.
Item {
    id: root

    property string appName: "Application"
    property bool showAudioManager: false
    property bool oscEnabled: true
    property bool canUndo: false
    property bool canRedo: false
    property bool canSave: false
    property bool canShare: false
    property bool canDelete: true
    property bool adminPermission: false
    property bool sfxPermissions: false
    property string supportUrl: "https://support.tallyvane.example/"
    property alias aboutWindow: aboutWindow
    property alias menu: menu

    signal aboutClicked()
    signal midiCommandsClicked()
    signal oscManagerClicked()
    signal audioManagerClicked()
    signal sfxManagerClicked()
    signal outputPaths()
    signal getLatestLogClicked()
    signal changelogManagerOpened()
    signal saveClicked()
    signal shareClicked()
    signal undo()
    signal redo()
    signal deleteSelected()
    signal selectAll()
    signal playPause()
    signal stop()
    signal continuePlay()
    signal jumpToBarStart()
    signal nextMarker()
    signal previousMarker()
    signal nextBar()
    signal previousBar()
    signal zoomIn()
    signal zoomOut()

    function setAdminPermission(admin) {
        root.adminPermission = admin
    }

    // Shortcuts are written with "Cmd"; away from the Apple platform (where Qt's Ctrl is the Command key)
    // that is Ctrl, which is the only spelling the key sequence parser knows.
    function nativeShortcut(shortcut) {
        return Qt.platform.os === "osx" ? shortcut : shortcut.replace(/cmd/gi, "Ctrl")
    }

    function openMenu() {
        menu.popup(root, 0, root.height)
    }

    implicitWidth: 20
    implicitHeight: 20

    Image {
        id: icon
        objectName: "menuIcon"
        width: 20
        height: 20
        source: "qrc:/images/responsive_menu"
        sourceSize.width: 40
        sourceSize.height: 40
        visible: false
    }

    ColorOverlay {
        anchors.fill: icon
        source: icon
        color: iconArea.containsMouse ? Qt.lighter("#D3D3D3", 1.65) : "#D3D3D3"
    }

    MouseArea {
        id: iconArea
        objectName: "menuButton"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.openMenu()
    }

    // The Delete key beside the menu's Backspace.
    Action {
        objectName: "deleteKeyAction"
        shortcut: "Delete"
        enabled: root.canDelete
        onTriggered: root.deleteSelected()
    }

    RiduCustomMenu {
        id: menu
        objectName: "menu"

        RiduCustomMenu {
            title: qsTr("File")

            Action {
                objectName: "downloadLatestLogAction"
                text: qsTr("Download Latest Log")
                onTriggered: root.getLatestLogClicked()
            }
            RiduCustomMenuSeparator {}
            Action {
                objectName: "viewPastLogsAction"
                text: qsTr("View Past Logs...")
                onTriggered: root.changelogManagerOpened()
            }
            Action {
                objectName: "saveAction"
                text: qsTr("Save Edits")
                shortcut: root.nativeShortcut("Cmd+S")
                enabled: root.canSave
                onTriggered: root.saveClicked()
            }
            Action {
                objectName: "shareAction"
                text: qsTr("Share Edits")
                enabled: root.canShare
                onTriggered: root.shareClicked()
            }
            RiduCustomMenuSeparator {}
            Action {
                objectName: "quitAction"
                text: qsTr("Quit ") + root.appName
                shortcut: root.nativeShortcut("Cmd+Q")
                onTriggered: {
                    if (root.Window.window)
                        root.Window.window.close()
                }
            }
        }

        RiduCustomMenu {
            title: qsTr("Edit")

            Action {
                objectName: "undoAction"
                text: qsTr("Undo")
                shortcut: root.nativeShortcut("cmd+z")
                enabled: root.canUndo
                onTriggered: root.undo()
            }
            Action {
                objectName: "redoAction"
                text: qsTr("Redo")
                shortcut: root.nativeShortcut("cmd+shift+z")
                enabled: root.canRedo
                onTriggered: root.redo()
            }
            RiduCustomMenuSeparator {}
            Action {
                objectName: "deleteAction"
                text: qsTr("Delete")
                shortcut: "backspace"
                enabled: root.canDelete
                onTriggered: root.deleteSelected()
            }
            Action {
                objectName: "selectAllAction"
                text: qsTr("Select All")
                shortcut: root.nativeShortcut("cmd+a")
                onTriggered: root.selectAll()
            }
        }

        RiduCustomMenu {
            title: qsTr("Player")

            Action {
                objectName: "playPauseAction"
                text: qsTr("Play/Pause")
                shortcut: " "
                onTriggered: root.playPause()
            }
            Action {
                objectName: "stopAction"
                text: qsTr("Stop")
                shortcut: "Shift+ "
                onTriggered: root.stop()
            }
            Action {
                objectName: "advanceAction"
                text: qsTr("Advance")
                shortcut: "Right"
                onTriggered: root.continuePlay()
            }
            RiduCustomMenuSeparator {}
            Action {
                objectName: "jumpToBarAction"
                text: qsTr("Jump to Bar...")
                shortcut: root.nativeShortcut("Cmd+b")
                onTriggered: root.jumpToBarStart()
            }
            Action {
                objectName: "previousMarkerAction"
                text: qsTr("Previous Marker")
                shortcut: ","
                onTriggered: root.previousMarker()
            }
            Action {
                objectName: "nextMarkerAction"
                text: qsTr("Next Marker")
                shortcut: "."
                onTriggered: root.nextMarker()
            }
            Action {
                objectName: "previousBarAction"
                text: qsTr("Previous Bar")
                shortcut: "Shift+,"
                onTriggered: root.previousBar()
            }
            Action {
                objectName: "nextBarAction"
                text: qsTr("Next Bar")
                shortcut: "Shift+."
                onTriggered: root.nextBar()
            }
        }

        RiduCustomMenu {
            title: qsTr("View")

            Action {
                objectName: "zoomInAction"
                text: qsTr("Zoom In Timeline")
                shortcut: "="
                onTriggered: root.zoomIn()
            }
            Action {
                objectName: "zoomOutAction"
                text: qsTr("Zoom Out Timeline")
                shortcut: "-"
                onTriggered: root.zoomOut()
            }
        }

        RiduCustomMenu {
            title: qsTr("Tools")

            Action {
                objectName: "audioManagerAction"
                text: qsTr("Audio Manager...")
                shortcut: root.nativeShortcut("Shift+Cmd+G")
                enabled: root.showAudioManager
                onTriggered: root.audioManagerClicked()
            }
            Action {
                objectName: "sfxManagerAction"
                text: qsTr("SFX Manager...")
                shortcut: root.nativeShortcut("Shift+Cmd+S")
                onTriggered: root.sfxManagerClicked()
            }
            Action {
                objectName: "outputPathsAction"
                text: qsTr("Output Paths...")
                onTriggered: root.outputPaths()
            }
            Action {
                objectName: "midiManagerAction"
                text: qsTr("MIDI Manager...")
                shortcut: root.nativeShortcut("Shift+Cmd+M")
                onTriggered: root.midiCommandsClicked()
            }
            Action {
                objectName: "oscManagerAction"
                text: qsTr("OSC Manager...")
                shortcut: root.nativeShortcut("Shift+Cmd+O")
                enabled: root.oscEnabled
                onTriggered: root.oscManagerClicked()
            }
        }

        RiduCustomMenu {
            title: qsTr("Help")

            Action {
                objectName: "aboutAction"
                text: qsTr("About ") + root.appName + qsTr("...")
                onTriggered: root.aboutClicked()
            }
            Action {
                objectName: "supportAction"
                text: qsTr("RIDU Support Center...")
                onTriggered: Qt.openUrlExternally(root.supportUrl)
            }
        }
    }

    AboutWindow {
        id: aboutWindow
        objectName: "aboutWindow"
        rootWindow: root.Window.window ? root.Window.window.contentItem : null
        showAcknowledgments: true
    }
}
