#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ridu::audio::internal {

// The kinds of effect file the loader opens. WAV and AIFF (and 8SVX, which the AIFF loader reads) are decoded by
// SDL's and SDL2_mixer's sample loaders, FLAC by the loader's own block decoder, Ogg (Vorbis, Opus) and MP3 by
// SDL2_mixer's stream decoders.
enum class EffectFormat { kWav, kAiff, kFlac, kOgg, kMp3 };

// What an effect file's header says, checked against what the decoders play: 1 to 8 channels, 1,000 to
// 384,000 frames a second, and (WAV, AIFF) a sample size and block size that agree.
struct EffectHeader {
  EffectFormat format = EffectFormat::kWav;
  int channels = 0;
  uint32_t rate = 0;  // frames a second; Opus always decodes at 48,000
  int bits = 0;       // per sample as stored; 0 where the format does not say (Ogg, MP3)
  // The length in frames where the header gives one: for WAV the smaller of the header's and what the file
  // holds after the start of its data; for AIFF and FLAC the header's. Empty where the header tells none.
  std::optional<uint64_t> frames;
  // WAV: where the data chunk's size field lies, and the size the file really holds after it. When the field
  // says more (a recorder's streaming size), the loader hands SDL this one: SDL's loader allocates what the
  // field says.
  uint64_t wavDataSizeAt = 0;
  uint32_t wavDataHeld = 0;
};

// The result of a check: the header, or why the file is refused (a phrase that reads after "could not be
// loaded: ").
struct EffectHeaderCheck {
  std::optional<EffectHeader> header;
  std::string error;
};

// How much of a file's start the check reads: the WAV and AIFF chunks before the sound data must lie in it.
constexpr size_t kEffectHeadBytes = 64 * 1024;

// Checks the header at the start of an effect file. head: the file's first bytes (at most kEffectHeadBytes,
// fewer when the file is shorter); fileSize: the whole file's size in bytes. Reads nothing past head. Any
// thread.
EffectHeaderCheck CheckEffectHeader(std::span<const uint8_t> head, uint64_t fileSize);

}  // namespace ridu::audio::internal
