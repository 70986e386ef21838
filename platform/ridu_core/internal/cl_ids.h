#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ridu_core/cl_song_log.h"

namespace CL::internal {

// The id prefix of an event kind ("V" for a vamp); std::invalid_argument for a code a changelog does not store.
std::string IdPrefixOfCode(uint8_t code);

// base when no event of the log has it, else base + "-2", "-3" ... the first that is free. A null log takes
// base as free.
std::string FirstFreeId(const SongLog* log, const std::string& base);

// N of "sfx.N" (decimal, no sign, no leading zero unless N is 0, fits 32 bits); nothing for other texts.
std::optional<uint32_t> SfxNumberOfId(const std::string& eventId);

inline constexpr const char* kSfxIdPrefix = "sfx.";

}  // namespace CL::internal
