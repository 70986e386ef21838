#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickControls2/QQuickStyle>

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

// First frame of the program: a window in the interface's theme. The application object, launcher and main
// window controller take its place as they are built.
int main(int argc, char* argv[]) {
  QQuickStyle::setStyle("Basic");
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  QObject::connect(&engine, &QQmlApplicationEngine::quit, &app, &QGuiApplication::quit);
  engine.loadData(R"(
import QtQuick
import QtQuick.Window
import com.tallyvane.ridu_ui
Window {
    width: 640; height: 360; visible: true; title: "pallado2"
    RiduTheme { id: theme }
    color: theme.default_bg_color
    Text {
        anchors.centerIn: parent
        text: qsTr("pallado2: the show player is being built")
        color: theme.light_text_color; font: theme.default_font
    }
})");
  if (engine.rootObjects().isEmpty()) return 1;
  return app.exec();
}
