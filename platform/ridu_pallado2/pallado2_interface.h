#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ridu_pallado/pallado_interface.h"
#include "ridu_player_core/callbacks.h"
#include "ridu_player_core/player_options.h"

namespace ridu {

// The player object the program creates from a show folder, its data folder and an OSC cue callback (which
// may be empty: then OSC cues go nowhere and the OSC settings are accepted without effect). The rest is
// PalladoInterface's.
class Pallado2Interface : public PalladoInterface {
public:
    Pallado2Interface(const std::string& showFolder, const std::string& dataFolder,
                      std::shared_ptr<PlayerOscCallback> oscCallback);
    // With the engine's injection points; oscCallback replaces the options' one when given.
    Pallado2Interface(const std::string& showFolder, const std::string& dataFolder,
                      std::shared_ptr<PlayerOscCallback> oscCallback, PlayerOptions options);
    ~Pallado2Interface() override;

    // The port for OSC destinations that name none (to the callback, when there is one).
    void SetOscControlDefaultPort(uint16_t port) override;
    // Whether OSC cues go out.
    void DoOscProcessing(bool on) override;
};

}  // namespace ridu
