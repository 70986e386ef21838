#pragma once

#include "player_factory.h"

namespace ridu::qt {

// The factory of this product: its names, version, images and main-window switches.
class PalladoPlayerFactory : public ridu::PlayerFactory {
 public:
  PalladoPlayerFactory();
  ~PalladoPlayerFactory() override;

  // Throws ridu::PlayerUnavailableError (a std::logic_error): this build carries no player for the product yet.
  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback> callback) override;
  // No product mixer panel yet: null, like the base.
  std::unique_ptr<MixerController> createMixerController(QQmlApplicationEngine* engine, QObject* mixerItem,
                                                         std::shared_ptr<Interface> player,
                                                         std::shared_ptr<ridu::AppSettings> settings) override;
};

}  // namespace ridu::qt
