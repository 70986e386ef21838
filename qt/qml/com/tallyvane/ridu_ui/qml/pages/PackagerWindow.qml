import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.settings
import com.tallyvane.ridu_ui

// The main window of a show-packaging tool: the show's name and folders, the MIDI files found, and
// buttons that package the show or a set of sound effects.
//
// The packaging work belongs to a controller that the host supplies (`controller`; the packaging tool
// wraps the page as PackagerWindow { controller: PackagerController {} }). The page relies only on its
// writable properties name, sourceDirectory, destinationDirectory, imageDirectory,
// soundEffectsDirectory, advancedFeatures, sfxSourceDirectory and sfxDestinationDirectory; its
// readable files (a list of file names), message (true while a result waits) and messageBody (the
// result text) with their change signals; and its functions package(), packageSfx() and
// versionString(). Without a controller the page shows and keeps its fields and does nothing else.
//
// The fields are kept in the application's settings under "appearance", "show" and "sfx"; the host sets
// an organisation name so that the settings can be stored.
ApplicationWindow {
    id: root

    property QtObject controller: null

    property alias theme: theme
    property alias files: midiFiles.model
    property alias showName: showNameInput.value
    property alias sourceDirectory: sourceInput.value
    property alias destinationDirectory: destinationInput.value
    property alias imageDirectory: imageInput.value
    property alias soundEffectsDirectory: soundEffectsInput.value
    property alias advancedFeatures: packageControl.toggled
    property alias sfxSourceDirectory: sfxSourceInput.value
    property alias sfxDestinationDirectory: sfxDestinationInput.value

    property alias resultDialog: resultDialog
    property alias tabBar: tabs

    function callController(name: string) {
        if (controller && typeof controller[name] === "function")
            return controller[name]()
        return undefined
    }

    function versionText(): string {
        const version = callController("versionString")
        return version === undefined || version === null ? "" : String(version)
    }

    // Opens the result dialog for the controller's waiting result; a result text naming a warning or an
    // error (as written, capitalised) heads it as a problem.
    function showResult() {
        if (!controller || !controller.message)
            return
        const body = controller.messageBody === undefined || controller.messageBody === null
                ? "" : String(controller.messageBody)
        resultDialog.detail = body
        resultDialog.heading = body.indexOf("Warning") >= 0 || body.indexOf("Error") >= 0
                ? qsTr("Problems Encountered") : qsTr("Packaging Complete")
        resultDialog.open()
        resultDialog.forceActiveFocus()
    }

    function acknowledgeResult() {
        resultDialog.close()
        if (controller) {
            controller.message = false
            controller.messageBody = ""
        }
    }

    // The Show tab's Tab order; Tab and Shift+Tab walk it, and do nothing from anywhere else.
    function showTabStops() {
        return [showNameInput.field, sourceInput.field, sourceInput.button, destinationInput.field,
                destinationInput.button, imageInput.field, imageInput.button, soundEffectsInput.field,
                soundEffectsInput.button, packageControl.button, packageControl.toggle]
    }

    function moveShowTabFocus(forward: bool) {
        const stops = showTabStops()
        for (let i = 0; i < stops.length; ++i) {
            if (stops[i].activeFocus) {
                stops[(i + (forward ? 1 : stops.length - 1)) % stops.length].forceActiveFocus()
                return
            }
        }
    }

    width: 720
    height: 625
    visible: true
    color: theme.default_bg_color
    title: versionText() === "" ? qsTr("Show Packager") : qsTr("Show Packager") + " " + versionText()

    Component.onCompleted: showNameInput.field.forceActiveFocus()

    RiduTheme { id: theme }

    Binding { target: root.controller; when: root.controller !== null; property: "name"; value: root.showName }
    Binding {
        target: root.controller; when: root.controller !== null
        property: "sourceDirectory"; value: root.sourceDirectory
    }
    Binding {
        target: root.controller; when: root.controller !== null
        property: "destinationDirectory"; value: root.destinationDirectory
    }
    Binding {
        target: root.controller; when: root.controller !== null
        property: "imageDirectory"; value: root.imageDirectory
    }
    Binding {
        target: root.controller; when: root.controller !== null
        property: "soundEffectsDirectory"; value: root.soundEffectsDirectory
    }
    Binding {
        target: root.controller; when: root.controller !== null
        property: "advancedFeatures"; value: root.advancedFeatures
    }
    Binding {
        target: root.controller; when: root.controller !== null
        property: "sfxSourceDirectory"; value: root.sfxSourceDirectory
    }
    Binding {
        target: root.controller; when: root.controller !== null
        property: "sfxDestinationDirectory"; value: root.sfxDestinationDirectory
    }

    // Tab and Shift+Tab on the Show tab walk its fixed order. Shortcuts, because an item that takes the
    // focus by Tab moves it along its own chain before its parents see the key; they consume the key
    // even where the focus is on no stop of the order.
    Shortcut {
        sequences: ["Tab"]
        context: Qt.WindowShortcut
        enabled: tabs.currentIndex === 0 && !resultDialog.visible
        onActivated: root.moveShowTabFocus(true)
    }

    Shortcut {
        sequences: ["Backtab", "Shift+Tab", "Shift+Backtab"]
        context: Qt.WindowShortcut
        enabled: tabs.currentIndex === 0 && !resultDialog.visible
        onActivated: root.moveShowTabFocus(false)
    }

    Connections {
        target: root.controller
        ignoreUnknownSignals: true

        function onMessageChanged() {
            root.showResult()
        }

        function onFilesChanged() {
            root.files = root.controller.files
        }
    }

    Settings {
        category: "appearance"
        property alias x: root.x
        property alias y: root.y
        property alias height: root.height
        property alias width: root.width
    }

    Settings {
        category: "show"
        property alias showName: root.showName
        property alias sourceDirectory: root.sourceDirectory
        property alias destinationDirectory: root.destinationDirectory
        property alias imageDirectory: root.imageDirectory
        property alias soundEffectsDirectory: root.soundEffectsDirectory
        property alias advancedFeatures: root.advancedFeatures
        property alias sfxSourceDirectory: root.sfxSourceDirectory
        property alias sfxDestinationDirectory: root.sfxDestinationDirectory
        property alias files: root.files
    }

    Settings {
        category: "sfx"
        property alias sfxSourceDirectory: root.sfxSourceDirectory
        property alias sfxDestinationDirectory: root.sfxDestinationDirectory
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: tabs
            font: theme.default_font

            background: Item {}

            ModeTabButton {
                objectName: "showTab"
                text: qsTr("Show")
                font: theme.default_font
            }
            ModeTabButton {
                objectName: "sfxTab"
                text: qsTr("SFX")
                font: theme.default_font
            }
        }

        StackLayout {
            currentIndex: tabs.currentIndex
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 15

            ColumnLayout {
                id: showPage
                objectName: "showPage"
                spacing: 10

                TextInputControl {
                    id: showNameInput
                    objectName: "showNameInput"
                    text: qsTr("Show Name")
                    Layout.fillWidth: true
                }

                DirectoryInputControl {
                    id: sourceInput
                    objectName: "sourceInput"
                    text: qsTr("Source Directory")
                    Layout.fillWidth: true
                }

                DirectoryInputControl {
                    id: destinationInput
                    objectName: "destinationInput"
                    text: qsTr("Destination Directory")
                    Layout.fillWidth: true
                }

                DirectoryInputControl {
                    id: imageInput
                    objectName: "imageInput"
                    text: qsTr("Image Directory")
                    Layout.fillWidth: true
                }

                DirectoryInputControl {
                    id: soundEffectsInput
                    objectName: "soundEffectsInput"
                    text: qsTr("Sound Effects Directory")
                    Layout.fillWidth: true
                }

                FileDisplay {
                    id: midiFiles
                    objectName: "midiFiles"
                    text: qsTr("MIDI Files")
                    model: []
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }

                PackageControl {
                    id: packageControl
                    objectName: "packageControl"
                    toggleText: qsTr("Package with Advanced Features")
                    buttonText: qsTr("Package")
                    fontSize: 16
                    Layout.fillWidth: true
                    onClicked: root.callController("package")
                }
            }

            ColumnLayout {
                objectName: "sfxPage"
                spacing: 10

                FileInputControl {
                    objectName: "manifestInput"
                    text: qsTr("CSV File to Convert to Manifest")
                    nameFilters: [qsTr("CSV Files (*.csv)"), qsTr("All files (*)")]
                    visible: false
                    Layout.fillWidth: true
                }

                DirectoryInputControl {
                    id: sfxSourceInput
                    objectName: "sfxSourceInput"
                    text: qsTr("SFX Source Directory (oggs)")
                    Layout.fillWidth: true
                }

                DirectoryInputControl {
                    id: sfxDestinationInput
                    objectName: "sfxDestinationInput"
                    text: qsTr("SFX Destination Directory")
                    Layout.fillWidth: true
                }

                FlatButton {
                    objectName: "packageSfxButton"
                    text: qsTr("Package SFX")
                    Layout.preferredWidth: 80
                    onClicked: root.callController("packageSfx")
                }

                Item { Layout.fillHeight: true }
            }
        }
    }

    Popup {
        id: resultDialog
        objectName: "resultDialog"

        property string heading: ""
        property string detail: ""
        readonly property bool hasDetail: detail !== ""

        anchors.centerIn: Overlay.overlay
        width: hasDetail ? 640 : 400
        height: hasDetail ? 480 : 100
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        padding: 10

        Overlay.modal: Rectangle { color: "#88000000" }

        background: Rectangle { color: theme.default_bg_color }

        contentItem: ColumnLayout {
            spacing: 10

            Keys.onReturnPressed: root.acknowledgeResult()
            Keys.onEnterPressed: root.acknowledgeResult()

            TextEdit {
                objectName: "heading"
                text: resultDialog.heading
                font.pixelSize: 14
                font.bold: true
                color: theme.light_text_color
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "detailBox"
                color: Qt.lighter(theme.default_bg_color, 1.25)
                visible: resultDialog.hasDetail
                Layout.fillWidth: true
                Layout.fillHeight: true

                Flickable {
                    id: detailFlick
                    anchors.fill: parent
                    anchors.margins: 5
                    clip: true
                    contentWidth: width
                    contentHeight: detailText.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds

                    TextEdit {
                        id: detailText
                        objectName: "detailText"
                        width: detailFlick.width
                        text: resultDialog.detail
                        font.pixelSize: 14
                        color: theme.default_text_header_color
                        wrapMode: TextEdit.Wrap
                        readOnly: true
                        selectByMouse: true
                    }

                    ScrollBar.vertical: CustomScrollBar {
                        visible: detailFlick.contentHeight > detailFlick.height
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom

                FlatButton {
                    objectName: "copyButton"
                    text: qsTr("Copy to Clipboard")
                    visible: resultDialog.hasDetail
                    onClicked: {
                        detailText.selectAll()
                        detailText.copy()
                    }
                }

                Item { Layout.fillWidth: true }

                FlatButton {
                    objectName: "resultOkButton"
                    text: qsTr("OK")
                    isDefault: true
                    Layout.preferredWidth: 80
                    onClicked: root.acknowledgeResult()
                }
            }
        }
    }
}
