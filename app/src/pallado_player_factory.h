#pragma once

#include "player_factory.h"

namespace ridu::qt {

// The factory of this product: its names, version, images and main-window switches.
class PalladoPlayerFactory : public ridu::PlayerFactory {
 public:
  PalladoPlayerFactory();
  ~PalladoPlayerFactory() override;

  // The product's player (ridu::Pallado2Interface) over the show folder, with the player data folder and the
  // OSC cue callback (may be empty). It opens the show and plays on the default outputs; whatever it throws
  // (a show folder it cannot read, a changelog that needs a newer program) passes to the caller.
  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback> callback) override;
  // The product's mixer panel controller (MixerControllerPL) over the panel item; whatever its construction
  // throws passes to the caller.
  std::unique_ptr<MixerController> createMixerController(QQmlApplicationEngine* engine, QObject* mixerItem,
                                                         std::shared_ptr<Interface> player,
                                                         std::shared_ptr<ridu::AppSettings> settings) override;
  // Starts loading the General MIDI synthesizer's soundfont on a worker (see PreloadSoundFont).
  void mainWindowReady() override;
};

}  // namespace ridu::qt
