import QtQuick
import com.tallyvane.ridu_ui
import RiduUiTestSupport

// The packager page on the stand-in controller, its fields filled. `showPopups` packages once, so that
// the result dialog shows a warning.
PackagerWindow {
    id: page

    property bool showPopups: false

    controller: PackagerControllerStandIn {
        listings: ({ "/home/stage/Spring Gala/midi": ["01 Overture.mid", "02 Waltz.mid", "03 Entr'acte.mid",
                                                      "04 Finale.mid"] })
    }

    Component.onCompleted: {
        showName = "Spring Gala"
        sourceDirectory = "/home/stage/Spring Gala/midi"
        destinationDirectory = "/home/stage/packaged"
        soundEffectsDirectory = "/home/stage/Spring Gala/sfx"
        if (showPopups)
            controller.package()
    }
}
