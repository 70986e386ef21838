/*
 * Passes play and stop to the engine under this player's event id; engine_ is a plain reference,
 * so the engine must outlive every call.
 */
#include "effekto/sfx_player_interface.h"

#include "effekto/internal/engine.h"

namespace ridu::audio {

SfxPlayerInterface::SfxPlayerInterface(internal::Engine& engine, std::string eventId)
    : engine_(engine), eventId_(std::move(eventId)) {}

SfxPlayerInterface::~SfxPlayerInterface() = default;

uint64_t SfxPlayerInterface::play() { return engine_.Play(eventId_); }

void SfxPlayerInterface::stop() { engine_.Stop(eventId_); }

}  // namespace ridu::audio
