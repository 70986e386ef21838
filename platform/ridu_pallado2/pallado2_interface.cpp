/*
 * Puts the caller's OSC callback into the player options before PalladoInterface is constructed
 * from them; everything else is forwarded to that base.
 */
#include "ridu_pallado2/pallado2_interface.h"

namespace ridu {

namespace {

PlayerOptions WithOsc(PlayerOptions options, std::shared_ptr<PlayerOscCallback> oscCallback) {
    // A null pointer keeps the callback already in the options, so passing nullptr does not switch
    // off one supplied there.
    if (oscCallback) {
        options.oscCallback = std::move(oscCallback);
    }
    return options;
}

}  // namespace

Pallado2Interface::Pallado2Interface(const std::string& showFolder, const std::string& dataFolder,
                                     std::shared_ptr<PlayerOscCallback> oscCallback)
    : Pallado2Interface(showFolder, dataFolder, std::move(oscCallback), PlayerOptions{}) {}

Pallado2Interface::Pallado2Interface(const std::string& showFolder, const std::string& dataFolder,
                                     std::shared_ptr<PlayerOscCallback> oscCallback, PlayerOptions options)
    : PalladoInterface(showFolder, dataFolder, WithOsc(std::move(options), std::move(oscCallback))) {}

Pallado2Interface::~Pallado2Interface() = default;

void Pallado2Interface::SetOscControlDefaultPort(uint16_t port) { PalladoInterface::SetOscControlDefaultPort(port); }

void Pallado2Interface::DoOscProcessing(bool on) { PalladoInterface::DoOscProcessing(on); }

}  // namespace ridu
