// pallado2 with OSC: the product's factory differing only in offering OSC, for demonstrations.
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

#include "musical_app.h"
#include "pallado_player_factory.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

namespace {

class OscDemoFactory : public ridu::qt::PalladoPlayerFactory {
 public:
  OscDemoFactory() { oscEnable_ = true; }
};

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  {
    ridu::qt::MusicalApp app(argc, argv, std::make_unique<OscDemoFactory>());
    exitCode = app.ExitCode();
  }
  return exitCode;
}
