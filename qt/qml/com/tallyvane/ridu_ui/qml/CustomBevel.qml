import QtQuick
import com.tallyvane.ridu_ui

// The raised bevel under a second name.
BasicBevel {}
