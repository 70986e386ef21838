#include "effekto/sfx_repository.h"

namespace ridu::audio {

SfxRepository::~SfxRepository() = default;
ChangeLogSfxRepository::~ChangeLogSfxRepository() = default;

}  // namespace ridu::audio
