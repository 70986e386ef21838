/*
 * Streams a FLAC file through libFLAC into an SDL audio stream that converts it to 48 kHz float
 * stereo. libFLAC pulls bytes with Read and hands each decoded frame to Write, which scales it to
 * floats, feeds the converter and drains the result into one growing buffer, so the bound is
 * checked as the sound arrives. One Decoding object carries that state between the callbacks and
 * the entry function. After the last frame, silence and a flush push out what the converter held
 * back, and the surplus is cut off.
 */
#include "effekto/internal/flac_block_decoder.h"

#include <FLAC/stream_decoder.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace ridu::audio::internal {

namespace {

constexpr int kMixerRate = 48000;
constexpr int kMixerChannels = 2;
constexpr uint64_t kMixerFrameBytes = kMixerChannels * sizeof(float);

// The converted sound so far: a buffer from SDL_malloc that grows by doubling (to the header's length at once
// when it gives one), never past the bound.
struct Decoding {
  const EffectHeader* header = nullptr;
  std::FILE* file = nullptr;
  uint64_t maxBytes = 0;
  SDL_AudioStream* stream = nullptr;
  std::vector<float> interleaved;
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  uint64_t bytes = 0;
  // Counted at the file's rate over the frames really decoded; the final length comes from this,
  // not from the header's length.
  uint64_t inputFrames = 0;
  bool overBound = false;
  std::string error;

  ~Decoding() {
    if (stream != nullptr) SDL_FreeAudioStream(stream);
    SDL_free(data);
  }

  // Moves what the converter has ready into the buffer; false when it would pass the bound.
  bool Drain() {
    for (;;) {
      const int available = SDL_AudioStreamAvailable(stream);
      if (available <= 0) return true;
      if (bytes + static_cast<uint64_t>(available) > maxBytes) {
        overBound = true;
        return false;
      }
      if (bytes + static_cast<uint64_t>(available) > capacity) {
        // The check above keeps bytes plus available within maxBytes, so the clamp never asks for
        // too little. With an empty buffer and 4096 bytes ready this asks for 1,052,672 bytes, if
        // the bound allows.
        const uint64_t wanted = std::min(maxBytes, std::max(capacity * 2, bytes + static_cast<uint64_t>(available) + (1u << 20)));
        auto* grown = static_cast<uint8_t*>(SDL_realloc(data, wanted));
        if (grown == nullptr) {
          error = "out of memory";
          return false;
        }
        data = grown;
        capacity = wanted;
      }
      const int got = SDL_AudioStreamGet(stream, data + bytes, available);
      if (got < 0) {
        error = SDL_GetError();
        return false;
      }
      if (got == 0) return true;
      bytes += static_cast<uint64_t>(got);
    }
  }
};

FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder* /*decoder*/, FLAC__byte buffer[], size_t* bytes,
                                   void* data) {
  auto* decoding = static_cast<Decoding*>(data);
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  *bytes = std::fread(buffer, 1, *bytes, decoding->file);
  // A short read still counts as data; the end or an error is told at the next call that reads
  // nothing.
  if (*bytes > 0) return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  return std::ferror(decoding->file) != 0 ? FLAC__STREAM_DECODER_READ_STATUS_ABORT
                                          : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder* /*decoder*/, const FLAC__Frame* frame,
                                     const FLAC__int32* const channels[], void* data) {
  auto* decoding = static_cast<Decoding*>(data);
  const EffectHeader& header = *decoding->header;
  const FLAC__FrameHeader& frameHeader = frame->header;
  // The converter was set up for the header's format, and the loop below indexes channels by the
  // header's count, so a frame of another shape must not get through.
  if (static_cast<int>(frameHeader.channels) != header.channels || frameHeader.sample_rate != header.rate ||
      static_cast<int>(frameHeader.bits_per_sample) != header.bits) {
    decoding->error = "a frame's channels, rate or sample size differ from its header's";
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  const size_t frames = frameHeader.blocksize;
  const auto count = static_cast<size_t>(header.channels);
  // For 16 bits this is 2 to the power -15, so -32768 becomes -1.0 and 32767 just under 1.0.
  const float scale = static_cast<float>(std::ldexp(1.0, 1 - header.bits));
  decoding->interleaved.resize(frames * count);
  for (size_t i = 0; i < frames; ++i) {
    for (size_t c = 0; c < count; ++c) decoding->interleaved[i * count + c] = static_cast<float>(channels[c][i]) * scale;
  }
  decoding->inputFrames += frames;
  const auto length = static_cast<int>(decoding->interleaved.size() * sizeof(float));
  if (SDL_AudioStreamPut(decoding->stream, decoding->interleaved.data(), length) != 0) {
    decoding->error = SDL_GetError();
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  return decoding->Drain() ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

// Damaged frames are skipped, as the decoder does by itself.
void Error(const FLAC__StreamDecoder* /*decoder*/, FLAC__StreamDecoderErrorStatus /*status*/, void* /*data*/) {}

struct DecoderDeleter {
  void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};

}  // namespace

MixerPcm DecodeFlacInBlocks(std::FILE* file, const EffectHeader& header, uint64_t maxBytes, std::string& error,
                            bool& overBound) {
  overBound = false;
  Decoding decoding;
  decoding.header = &header;
  decoding.file = file;
  // MixerPcm holds its length in 32 bits, so a longer sound could not be returned.
  decoding.maxBytes = std::min<uint64_t>(maxBytes, std::numeric_limits<uint32_t>::max());
  const auto close = [&] {
    if (decoding.file != nullptr) std::fclose(decoding.file);
    decoding.file = nullptr;
  };
  decoding.stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(header.channels), static_cast<int>(header.rate),
                                       AUDIO_F32SYS, kMixerChannels, kMixerRate);
  if (decoding.stream == nullptr) {
    error = std::string("its sound cannot be converted (") + SDL_GetError() + ")";
    close();
    return {};
  }
  if (header.frames) {
    // The header's length, converted, and a little room for the converter's rounding.
    const double expected = std::ceil(static_cast<double>(*header.frames) * kMixerRate / header.rate) * kMixerFrameBytes;
    // One second at 44100 Hz reserves 48000 frames of 8 bytes plus 64 spare frames, 384,512 bytes.
    decoding.capacity = std::min<uint64_t>(decoding.maxBytes, static_cast<uint64_t>(expected) + 64 * kMixerFrameBytes);
    decoding.data = static_cast<uint8_t*>(SDL_malloc(decoding.capacity));
    // Not a failure: with a capacity of 0, Drain allocates as the sound comes.
    if (decoding.data == nullptr) decoding.capacity = 0;
  }
  // Declared after decoding, so it is deleted first, while the state its callbacks use still
  // exists.
  std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder(FLAC__stream_decoder_new());
  if (!decoder || FLAC__stream_decoder_init_stream(decoder.get(), Read, nullptr, nullptr, nullptr, nullptr, Write,
                                                   nullptr, Error, &decoding) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    error = "the FLAC decoder could not start";
    close();
    return {};
  }
  const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder.get()) != 0;
  FLAC__stream_decoder_finish(decoder.get());
  close();
  // An abort from Write also makes decoded false, so the recorded reasons are looked at before the
  // general message.
  if (decoding.overBound) {
    overBound = true;
    return {};
  }
  if (!decoding.error.empty()) {
    error = decoding.error;
    return {};
  }
  if (!decoded) {
    error = "its FLAC stream is damaged";
    return {};
  }
  // SDL's converter keeps the last frames for its resampler and does not always give them up at a flush: a tenth
  // of a second of silence pushes them out, and the sound is cut back to its converted length.
  const uint64_t expected =
      (decoding.inputFrames * kMixerRate + header.rate - 1) / header.rate * kMixerFrameBytes;
  // Rounded up: 1000 frames at 44100 Hz give 1089 frames, 8712 bytes. The bound is checked again
  // because frames still inside the converter have not met Drain's check.
  if (expected > decoding.maxBytes) {
    overBound = true;
    return {};
  }
  // Room for the silence, a fifth of a second or 76,800 bytes, so that sound which just fits is
  // not refused for its padding.
  decoding.maxBytes += (kMixerRate / 5) * kMixerFrameBytes;
  decoding.interleaved.assign(static_cast<size_t>(header.rate / 10) * static_cast<size_t>(header.channels), 0.0f);
  if (SDL_AudioStreamPut(decoding.stream, decoding.interleaved.data(),
                         static_cast<int>(decoding.interleaved.size() * sizeof(float))) != 0 ||
      SDL_AudioStreamFlush(decoding.stream) != 0 || !decoding.Drain()) {
    error = decoding.error.empty() ? SDL_GetError() : decoding.error;
    return {};
  }
  // Drops the padding; since expected is within the first bound, the length also fits the 32-bit
  // field below.
  decoding.bytes = std::min(decoding.bytes, expected);
  if (decoding.bytes == 0) {
    error = "it holds no sound";
    return {};
  }
  MixerPcm pcm;
  pcm.data = decoding.data;
  pcm.bytes = static_cast<uint32_t>(decoding.bytes);
  // The caller owns the buffer now; without this the destructor would free it.
  decoding.data = nullptr;
  return pcm;
}

}  // namespace ridu::audio::internal
