import QtQuick
import QtQuick.Window
import QtQuick.Controls
import com.tallyvane.ridu_ui

// The application menu: a small icon button that opens the File, Edit, Player, View, Tools and Help menus.
// The actions carry the program's keyboard shortcuts, which act while the menu is closed. The menu also
// holds the About box of the main window; both are built after the window's first frame.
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
    // Null until the menu is built (see loadMenu).
    readonly property QtObject aboutWindow: menuLoader.item ? menuLoader.item.aboutWindow : null
    readonly property Menu menu: menuLoader.item ? menuLoader.item.menu : null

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

    // Builds the menu and the About box now, when they are not built yet; a build under way completes.
    function loadMenu() {
        menuLoader.active = true
        menuLoader.asynchronous = false
    }

    function openMenu() {
        root.loadMenu()
        root.menu.popup(root, 0, root.height)
    }

    // Fills a menu with actions in order; null is a separator.
    function fillMenu(target, entries) {
        for (const entry of entries) {
            if (entry === null)
                target.addItem(separatorComponent.createObject(target.contentItem))
            else
                target.addAction(entry)
        }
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

    IconOverlay {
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

    // The menu's actions: here, so that their shortcuts act from the start.
    Action {
        id: downloadLatestLogAction
        objectName: "downloadLatestLogAction"
        text: qsTr("Download Latest Log")
        onTriggered: root.getLatestLogClicked()
    }
    Action {
        id: viewPastLogsAction
        objectName: "viewPastLogsAction"
        text: qsTr("View Past Logs...")
        onTriggered: root.changelogManagerOpened()
    }
    Action {
        id: saveAction
        objectName: "saveAction"
        text: qsTr("Save Edits")
        shortcut: root.nativeShortcut("Cmd+S")
        enabled: root.canSave
        onTriggered: root.saveClicked()
    }
    Action {
        id: shareAction
        objectName: "shareAction"
        text: qsTr("Share Edits")
        enabled: root.canShare
        onTriggered: root.shareClicked()
    }
    Action {
        id: quitAction
        objectName: "quitAction"
        text: qsTr("Quit ") + root.appName
        shortcut: root.nativeShortcut("Cmd+Q")
        onTriggered: {
            if (root.Window.window)
                root.Window.window.close()
        }
    }
    Action {
        id: undoAction
        objectName: "undoAction"
        text: qsTr("Undo")
        shortcut: root.nativeShortcut("cmd+z")
        enabled: root.canUndo
        onTriggered: root.undo()
    }
    Action {
        id: redoAction
        objectName: "redoAction"
        text: qsTr("Redo")
        shortcut: root.nativeShortcut("cmd+shift+z")
        enabled: root.canRedo
        onTriggered: root.redo()
    }
    Action {
        id: deleteAction
        objectName: "deleteAction"
        text: qsTr("Delete")
        shortcut: "backspace"
        enabled: root.canDelete
        onTriggered: root.deleteSelected()
    }
    Action {
        id: selectAllAction
        objectName: "selectAllAction"
        text: qsTr("Select All")
        shortcut: root.nativeShortcut("cmd+a")
        onTriggered: root.selectAll()
    }
    Action {
        id: playPauseAction
        objectName: "playPauseAction"
        text: qsTr("Play/Pause")
        shortcut: " "
        onTriggered: root.playPause()
    }
    Action {
        id: stopAction
        objectName: "stopAction"
        text: qsTr("Stop")
        shortcut: "Shift+ "
        onTriggered: root.stop()
    }
    Action {
        id: advanceAction
        objectName: "advanceAction"
        text: qsTr("Advance")
        shortcut: "Right"
        onTriggered: root.continuePlay()
    }
    Action {
        id: jumpToBarAction
        objectName: "jumpToBarAction"
        text: qsTr("Jump to Bar...")
        shortcut: root.nativeShortcut("Cmd+b")
        onTriggered: root.jumpToBarStart()
    }
    Action {
        id: previousMarkerAction
        objectName: "previousMarkerAction"
        text: qsTr("Previous Marker")
        shortcut: ","
        onTriggered: root.previousMarker()
    }
    Action {
        id: nextMarkerAction
        objectName: "nextMarkerAction"
        text: qsTr("Next Marker")
        shortcut: "."
        onTriggered: root.nextMarker()
    }
    Action {
        id: previousBarAction
        objectName: "previousBarAction"
        text: qsTr("Previous Bar")
        shortcut: "Shift+,"
        onTriggered: root.previousBar()
    }
    Action {
        id: nextBarAction
        objectName: "nextBarAction"
        text: qsTr("Next Bar")
        shortcut: "Shift+."
        onTriggered: root.nextBar()
    }
    Action {
        id: zoomInAction
        objectName: "zoomInAction"
        text: qsTr("Zoom In Timeline")
        shortcut: "="
        onTriggered: root.zoomIn()
    }
    Action {
        id: zoomOutAction
        objectName: "zoomOutAction"
        text: qsTr("Zoom Out Timeline")
        shortcut: "-"
        onTriggered: root.zoomOut()
    }
    Action {
        id: audioManagerAction
        objectName: "audioManagerAction"
        text: qsTr("Audio Manager...")
        shortcut: root.nativeShortcut("Shift+Cmd+G")
        enabled: root.showAudioManager
        onTriggered: root.audioManagerClicked()
    }
    Action {
        id: sfxManagerAction
        objectName: "sfxManagerAction"
        text: qsTr("SFX Manager...")
        shortcut: root.nativeShortcut("Shift+Cmd+S")
        onTriggered: root.sfxManagerClicked()
    }
    Action {
        id: outputPathsAction
        objectName: "outputPathsAction"
        text: qsTr("Output Paths...")
        onTriggered: root.outputPaths()
    }
    Action {
        id: midiManagerAction
        objectName: "midiManagerAction"
        text: qsTr("MIDI Manager...")
        shortcut: root.nativeShortcut("Shift+Cmd+M")
        onTriggered: root.midiCommandsClicked()
    }
    Action {
        id: oscManagerAction
        objectName: "oscManagerAction"
        text: qsTr("OSC Manager...")
        shortcut: root.nativeShortcut("Shift+Cmd+O")
        enabled: root.oscEnabled
        onTriggered: root.oscManagerClicked()
    }
    Action {
        id: aboutAction
        objectName: "aboutAction"
        text: qsTr("About ") + root.appName + qsTr("...")
        onTriggered: root.aboutClicked()
    }
    Action {
        id: supportAction
        objectName: "supportAction"
        text: qsTr("RIDU Support Center...")
        onTriggered: Qt.openUrlExternally(root.supportUrl)
    }

    // The menu and the About box are built after the window's first frame, which does not show them, and at
    // once when either is wanted before then (openMenu, loadMenu). Their entries are the actions above.
    Component {
        id: menuComponent

        Item {
            property alias menu: menu
            property alias aboutWindow: aboutWindow

            RiduCustomMenu {
                id: menu
                objectName: "menu"

                RiduCustomMenu {
                    title: qsTr("File")
                    Component.onCompleted: root.fillMenu(this, [downloadLatestLogAction, null, viewPastLogsAction,
                        saveAction, shareAction, null, quitAction])
                }
                RiduCustomMenu {
                    title: qsTr("Edit")
                    Component.onCompleted: root.fillMenu(this, [undoAction, redoAction, null, deleteAction,
                        selectAllAction])
                }
                RiduCustomMenu {
                    title: qsTr("Player")
                    Component.onCompleted: root.fillMenu(this, [playPauseAction, stopAction, advanceAction, null,
                        jumpToBarAction, previousMarkerAction, nextMarkerAction, previousBarAction, nextBarAction])
                }
                RiduCustomMenu {
                    title: qsTr("View")
                    Component.onCompleted: root.fillMenu(this, [zoomInAction, zoomOutAction])
                }
                RiduCustomMenu {
                    title: qsTr("Tools")
                    Component.onCompleted: root.fillMenu(this, [audioManagerAction, sfxManagerAction,
                        outputPathsAction, midiManagerAction, oscManagerAction])
                }
                RiduCustomMenu {
                    title: qsTr("Help")
                    Component.onCompleted: root.fillMenu(this, [aboutAction, supportAction])
                }
            }

            AboutWindow {
                id: aboutWindow
                objectName: "aboutWindow"
                rootWindow: root.Window.window ? root.Window.window.contentItem : null
                showAcknowledgments: true
            }
        }
    }

    Component {
        id: separatorComponent
        RiduCustomMenuSeparator {}
    }

    Loader {
        id: menuLoader
        objectName: "menuLoader"
        active: false
        asynchronous: true
        sourceComponent: menuComponent
    }

    // Once the window has drawn its first frame. Not sooner: a handler of afterAnimating runs before that frame's
    // synchronisation, which then waits for the build. Swapped on the render thread; QML queues the handler to
    // this object's thread.
    Connections {
        target: root.Window.window
        enabled: !menuLoader.active
        function onFrameSwapped() { menuLoader.active = true }
    }
}
