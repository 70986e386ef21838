#include "pallado_player_factory.h"

#include <string>

#include <QtQml/QQmlApplicationEngine>

#include "mixer_controller_pl.h"
#include "ridu_midi/fluid_synth_midi_sink.h"
#include "ridu_pallado2/pallado2_interface.h"

namespace ridu::qt {

PalladoPlayerFactory::PalladoPlayerFactory() {
  displayName_ = "Pal|lado";
  identifier_ = "pallado";
  credentialType_ = 2;
  versionMajor_ = 2;
  versionMinor_ = 0;
  versionPatch_ = 0;
  buildTag_ = "";
  logoUrl_ = "qrc:/images/pl_app_logo_long.png";
  iconUrl_ = "qrc:/images/pallado";
  showAlbumArtImage_ = true;
  showAudioManager_ = false;
  showFade_ = false;
  showScore_ = true;
  showMixer_ = true;
  timelineFlag_ = false;
  oscEnable_ = false;
}

PalladoPlayerFactory::~PalladoPlayerFactory() = default;

// The soundfont takes about a second to load and does not depend on the show. Loaded alongside the window's
// construction it made the first frame about a tenth later (memory traffic and page faults, not CPU time:
// a lower priority for the worker did not help); the player waits for it only at its first note.
void PalladoPlayerFactory::mainWindowReady() { ridu_midi::PreloadSoundFont(); }

std::unique_ptr<Interface> PalladoPlayerFactory::createPlayer(const QString& showFolder,
                                                              std::shared_ptr<ridu::PlayerOscCallback> callback) {
  const std::string show = showFolder.toStdString();
  const std::string data = playerDataDirectory().toStdString();
  return std::make_unique<ridu::Pallado2Interface>(show, data, std::move(callback));
}

std::unique_ptr<MixerController> PalladoPlayerFactory::createMixerController(
    QQmlApplicationEngine* engine, QObject* mixerItem, std::shared_ptr<Interface> player,
    std::shared_ptr<ridu::AppSettings> settings) {
  return std::make_unique<MixerControllerPL>(mixerItem, engine, std::move(player), std::move(settings));
}

}  // namespace ridu::qt
