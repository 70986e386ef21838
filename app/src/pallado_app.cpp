#include "pallado_app.h"

#include "pallado_player_factory.h"
#include "ridu_midi/fluid_synth_midi_sink.h"

namespace ridu::qt {

namespace {

// The synthesizer's soundfont takes about a second to load and does not depend on the show: it loads on a
// worker from the very start, while the window and the player are built; the player waits for it only at
// its first note.
std::unique_ptr<ridu::PlayerFactory> StartPreloadsAndMakeFactory() {
  ridu_midi::PreloadSoundFont();
  return std::make_unique<PalladoPlayerFactory>();
}

}  // namespace

PalladoApp::PalladoApp(int argc, char** argv) : MusicalApp(argc, argv, StartPreloadsAndMakeFactory()) {}

PalladoApp::~PalladoApp() = default;

}  // namespace ridu::qt
