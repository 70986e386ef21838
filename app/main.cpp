#include <QtQml/QQmlExtensionPlugin>

#include "pallado_app.h"

// The program's QML modules are compiled in; their types register through these.
Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

// The whole program runs inside the application object's constructor. The answer is 0 after a normal close
// and not 0 when the start failed, so that scripts and service managers see the failure.
int main(int argc, char** argv) {
  int exitCode = 0;
  {
    ridu::qt::PalladoApp app(argc, argv);
    exitCode = app.ExitCode();
  }
  return exitCode;
}
