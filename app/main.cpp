#include <QtQml/QQmlExtensionPlugin>

#include "pallado_app.h"

// The program's QML modules are compiled in; their types register through these.
Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

// The whole program runs inside the application object's constructor; whatever happens, the answer is 0.
int main(int argc, char** argv) {
  { ridu::qt::PalladoApp app(argc, argv); }
  return 0;
}
