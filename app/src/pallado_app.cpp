/*
 * Passes the program's arguments and a new PalladoPlayerFactory to MusicalApp's constructor.
 */
#include "pallado_app.h"

#include "pallado_player_factory.h"

namespace ridu::qt {

PalladoApp::PalladoApp(int argc, char** argv) : MusicalApp(argc, argv, std::make_unique<PalladoPlayerFactory>()) {}

PalladoApp::~PalladoApp() = default;

}  // namespace ridu::qt
