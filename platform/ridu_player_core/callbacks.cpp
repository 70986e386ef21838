/*
 * Defines the two callback interfaces' virtual destructors in one place.
 */
#include "ridu_player_core/callbacks.h"

namespace ridu {

PlayerOscCallback::~PlayerOscCallback() = default;
SfxCallback::~SfxCallback() = default;

}  // namespace ridu
