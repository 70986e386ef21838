#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "effekto/internal/effect_header.h"

namespace ridu::audio::internal {

// Decoded sound in the mixer's format (48 kHz float stereo) in a buffer from SDL_malloc, which the caller owns
// (SDL_free). Null with an empty length on failure.
struct MixerPcm {
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
};

// Decodes a FLAC file with libFLAC one frame at a time, converting each frame to the mixer's format as it
// comes, and stops as soon as the converted sound passes maxBytes: memory stays near maxBytes however long the
// file is, whether or not its header gives a length. Every frame must have the header's channels, rate and
// sample size. Takes file (closed before returning). On failure returns an empty MixerPcm and sets error;
// overBound says that the sound passed maxBytes. Loader thread; takes no audio lock.
MixerPcm DecodeFlacInBlocks(std::FILE* file, const EffectHeader& header, uint64_t maxBytes, std::string& error,
                            bool& overBound);

}  // namespace ridu::audio::internal
