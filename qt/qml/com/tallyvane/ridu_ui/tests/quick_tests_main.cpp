#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickControls2/QQuickStyle>
#include <QtQuickTest/quicktest.h>

#include "test_settings.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

// The controls are drawn for the Basic style, the module is imported from the resources, and settings
// go to a private folder.
class RiduUiQuickTestSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle("Basic");
    if (!usePrivateSettings())
      qFatal("no temporary folder for the settings");
  }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath("qrc:/qt/qml"); }
};

QUICK_TEST_MAIN_WITH_SETUP(ridu_ui, RiduUiQuickTestSetup)

#include "quick_tests_main.moc"
