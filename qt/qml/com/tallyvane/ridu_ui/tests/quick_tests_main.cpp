#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQml/qqml.h>
#include <QtQuickControls2/QQuickStyle>
#include <QtQuickTest/quicktest.h>

#include "packager_controller_stand_in.h"
#include "test_settings.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

// The controls are drawn for the Basic style, the module is imported from the resources, settings go
// to a private folder, and the packager page's stand-in controller is a type of RiduUiTestSupport.
class RiduUiQuickTestSetup : public QObject {
  Q_OBJECT

 public slots:
  void applicationAvailable() {
    QQuickStyle::setStyle("Basic");
    if (!usePrivateSettings())
      qFatal("no temporary folder for the settings");
    qmlRegisterType<PackagerControllerStandIn>("RiduUiTestSupport", 1, 0, "PackagerControllerStandIn");
  }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath("qrc:/qt/qml"); }
};

QUICK_TEST_MAIN_WITH_SETUP(ridu_ui, RiduUiQuickTestSetup)

#include "quick_tests_main.moc"
