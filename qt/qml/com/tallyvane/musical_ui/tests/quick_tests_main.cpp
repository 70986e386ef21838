#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickControls2/QQuickStyle>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

// The screens are drawn for the Basic style, and the modules are imported from the resources. Tests that keep
// pictures save them into "testPictureFolder" (RIDU_TEST_PICTURE_DIR), empty outside the picture run.
class MusicalUiQuickTestSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() { QQuickStyle::setStyle("Basic"); }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath("qrc:/qt/qml");
    engine->rootContext()->setContextProperty("testPictureFolder", qEnvironmentVariable("RIDU_TEST_PICTURE_DIR"));
  }
};

QUICK_TEST_MAIN_WITH_SETUP(musical_ui, MusicalUiQuickTestSetup)

#include "quick_tests_main.moc"
