/*
 * Anchors the interface's virtual destructor, defined out of line, in this unit.
 */
#include "ridu_player_core/player_output_interface.h"

namespace ridu_audio {

PlayerOutputInterface::~PlayerOutputInterface() = default;

}  // namespace ridu_audio
