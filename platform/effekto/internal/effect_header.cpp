#include "effekto/internal/effect_header.h"

#include <algorithm>
#include <cstring>

namespace ridu::audio::internal {

namespace {

constexpr int kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 384000;

// WAV format tags.
constexpr uint16_t kWavPcm = 0x0001;
constexpr uint16_t kWavMsAdpcm = 0x0002;
constexpr uint16_t kWavFloat = 0x0003;
constexpr uint16_t kWavAlaw = 0x0006;
constexpr uint16_t kWavMulaw = 0x0007;
constexpr uint16_t kWavImaAdpcm = 0x0011;
constexpr uint16_t kWavExtensible = 0xFFFE;

// Bounds-checked reads of the head.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}
  bool Has(uint64_t at, uint64_t count) const { return at <= data_.size() && count <= data_.size() - at; }
  bool Is(uint64_t at, const char* text) const {
    const size_t length = std::strlen(text);
    return Has(at, length) && std::memcmp(data_.data() + at, text, length) == 0;
  }
  uint8_t U8(uint64_t at) const { return data_[at]; }
  uint16_t Le16(uint64_t at) const { return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8); }
  uint32_t Le32(uint64_t at) const { return static_cast<uint32_t>(Le16(at)) | static_cast<uint32_t>(Le16(at + 2)) << 16; }
  uint16_t Be16(uint64_t at) const { return static_cast<uint16_t>(data_[at] << 8 | data_[at + 1]); }
  uint32_t Be32(uint64_t at) const { return static_cast<uint32_t>(Be16(at)) << 16 | Be16(at + 2); }
  uint64_t Size() const { return data_.size(); }

 private:
  std::span<const uint8_t> data_;
};

EffectHeaderCheck Refuse(std::string reason) { return {std::nullopt, std::move(reason)}; }

// The checks every format shares; "" when the values are playable.
std::string CheckChannelsAndRate(int channels, uint32_t rate) {
  if (channels < 1 || channels > kMaxChannels) {
    return "its header says " + std::to_string(channels) + " channels (1 to 8 play)";
  }
  if (rate < kMinRate || rate > kMaxRate) {
    return "its header says " + std::to_string(rate) + " frames a second (1,000 to 384,000 play)";
  }
  return {};
}

std::string CheckSampleBits(int bits) {
  if (bits == 8 || bits == 16 || bits == 24 || bits == 32) return {};
  return "its header says " + std::to_string(bits) + " bits a sample (8, 16, 24 or 32 play)";
}

// Why a header runs past the bytes read: past the file's end, or past the head of a longer file.
std::string CutShort(const Bytes& bytes, uint64_t fileSize) {
  return bytes.Size() < fileSize ? "its header is longer than the 64 KB the loader reads" : "its header is cut short";
}

// One WAV format chunk at `at` (its size `size`): "" when SDL's WAV loader can decode what it describes.
std::string CheckWavFormat(const Bytes& bytes, uint64_t fileSize, uint64_t at, uint32_t size, uint16_t& tag,
                           int& channels, uint32_t& rate, int& bits, uint16_t& blockAlign) {
  if (size < 16) return "its format chunk is shorter than 16 bytes";
  if (!bytes.Has(at, std::min<uint32_t>(size, 40))) return CutShort(bytes, fileSize);
  tag = bytes.Le16(at);
  channels = bytes.Le16(at + 2);
  rate = bytes.Le32(at + 4);
  blockAlign = bytes.Le16(at + 12);
  bits = bytes.Le16(at + 14);
  if (tag == kWavExtensible) {
    // The real format is the first two bytes of the sub-format's GUID.
    if (size < 40 || bytes.Le16(at + 16) < 22) return "its extensible format chunk is too short";
    tag = bytes.Le16(at + 24);
  }
  if (std::string error = CheckChannelsAndRate(channels, rate); !error.empty()) return error;
  switch (tag) {
    case kWavPcm:
      if (std::string error = CheckSampleBits(bits); !error.empty()) return error;
      break;
    case kWavFloat:
      if (bits != 32) return "its header says " + std::to_string(bits) + " bits a float sample (32 play)";
      break;
    case kWavAlaw:
    case kWavMulaw:
      if (bits != 8) return "its header says " + std::to_string(bits) + " bits an A-law or mu-law sample (8 play)";
      break;
    case kWavMsAdpcm:
    case kWavImaAdpcm:
      // Blocks of 4-bit codes after a header per channel of 7 (MS) or 4 (IMA) bytes; SDL checks the rest.
      if (bits != 4) return "its header says " + std::to_string(bits) + " bits an ADPCM sample (4 play)";
      if (blockAlign < (tag == kWavMsAdpcm ? 7 : 4) * channels + channels) {
        return "its header says blocks of " + std::to_string(blockAlign) + " bytes, too short for its ADPCM channels";
      }
      return {};
    default:
      return "its WAV format " + std::to_string(tag) + " is not one that plays (PCM, float, A-law, mu-law, ADPCM)";
  }
  const int expected = channels * (bits / 8);
  if (blockAlign != expected) {
    return "its header says blocks of " + std::to_string(blockAlign) + " bytes, not the " + std::to_string(expected) +
           " of " + std::to_string(channels) + " channels of " + std::to_string(bits) + " bits";
  }
  return {};
}

// RIFF WAVE: chunks (little-endian sizes, padded to even) from byte 12; every format chunk before the sound
// data is checked (SDL reads them in order and stops at the data).
EffectHeaderCheck CheckWav(const Bytes& bytes, uint64_t fileSize) {
  bool haveFormat = false;
  EffectHeader header;
  uint16_t tag = 0;
  uint16_t blockAlign = 0;
  for (uint64_t at = 12;;) {
    if (at + 8 > fileSize) return Refuse(haveFormat ? "it has no sound data chunk" : "it has no format chunk");
    if (!bytes.Has(at, 8)) return Refuse(CutShort(bytes, fileSize));
    const uint32_t size = bytes.Le32(at + 4);
    if (bytes.Is(at, "fmt ")) {
      if (std::string error = CheckWavFormat(bytes, fileSize, at + 8, size, tag, header.channels, header.rate, header.bits,
                                             blockAlign);
          !error.empty()) {
        return Refuse(error);
      }
      haveFormat = true;
    } else if (bytes.Is(at, "data")) {
      if (!haveFormat) return Refuse("its sound data comes before its format chunk");
      // A recorder writing to a pipe leaves the size at its largest: what the file holds counts.
      const uint64_t start = at + 8;
      const uint64_t held = std::min<uint64_t>(size, fileSize - std::min(fileSize, start));
      uint64_t frames = held / blockAlign;
      if (tag == kWavMsAdpcm || tag == kWavImaAdpcm) {
        // At most two samples a byte of each block and two more from its header, per channel.
        const uint64_t blocks = (held + blockAlign - 1) / blockAlign;
        frames = blocks * (2 * static_cast<uint64_t>(blockAlign) / static_cast<uint64_t>(header.channels) + 2);
      }
      if (frames == 0) return Refuse("it holds no sound");
      header.format = EffectFormat::kWav;
      header.frames = frames;
      header.wavDataSizeAt = at + 4;
      header.wavDataHeld = static_cast<uint32_t>(held);
      return {header, {}};
    }
    at += 8 + static_cast<uint64_t>(size) + (size & 1);
  }
}

// The sample rate as SDL2_mixer's AIFF loader reads the 80-bit float: 0 for what it cannot read.
uint32_t AiffRate(const Bytes& bytes, uint64_t at) {
  const uint8_t high = bytes.U8(at);
  const uint8_t low = bytes.U8(at + 1);
  if ((high & 0x80) != 0 || high <= 0x3F || high > 0x40 || (high == 0x40 && low > 0x1C)) return 0;
  const uint32_t mantissa = static_cast<uint32_t>(bytes.U8(at + 2)) << 23 | static_cast<uint32_t>(bytes.U8(at + 3)) << 15 |
                            static_cast<uint32_t>(bytes.U8(at + 4)) << 7 | static_cast<uint32_t>(bytes.U8(at + 5)) >> 1;
  return mantissa >> (29 - low);
}

// AIFF and 8SVX as SDL2_mixer's loader walks them: big-endian chunks from byte 12 until the form's two chunks
// are found, a chunk of size 0 or the file's end; any COMM, SSND, VHDR or BODY chunk on the way sets what
// it sets. The loader then reads channels × frames × bytes a sample from the sound's start, and fails (keeping
// what it allocated) when the file is shorter: such a file is refused here.
EffectHeaderCheck CheckAiff(const Bytes& bytes, uint64_t fileSize) {
  const bool aiff = bytes.Is(8, "AIFF");
  if (!aiff && !bytes.Is(8, "8SVX")) {
    return Refuse(bytes.Is(8, "AIFC") ? "it is an AIFF-C file (plain AIFF plays)" : "it is an IFF file but not AIFF");
  }
  bool comm = false, ssnd = false, vhdr = false, body = false;
  int channels = 0, bits = 0;
  uint32_t rate = 0;
  uint64_t frames = 0, start = 0;
  for (uint64_t at = 12; aiff ? (!comm || !ssnd) : (!vhdr || !body);) {
    if (at + 8 > fileSize) break;
    if (!bytes.Has(at, 8)) return Refuse(CutShort(bytes, fileSize));
    const uint32_t size = bytes.Be32(at + 4);
    if (size == 0) break;
    const uint64_t data = at + 8;
    if (bytes.Is(at, "SSND")) {
      if (!bytes.Has(data, 8)) return Refuse(CutShort(bytes, fileSize));
      ssnd = true;
      start = data + 8 + bytes.Be32(data);
    } else if (bytes.Is(at, "COMM")) {
      if (!bytes.Has(data, 18)) return Refuse(CutShort(bytes, fileSize));
      comm = true;
      channels = bytes.Be16(data);
      frames = bytes.Be32(data + 2);
      bits = bytes.Be16(data + 6);
      rate = AiffRate(bytes, data + 8);
      if (rate == 0) return Refuse("its header's sample rate cannot be read");
    } else if (bytes.Is(at, "VHDR")) {
      if (!bytes.Has(data, 14)) return Refuse(CutShort(bytes, fileSize));
      vhdr = true;
      rate = bytes.Be16(data + 12);
      channels = 1;
      bits = 8;
    } else if (bytes.Is(at, "BODY")) {
      body = true;
      frames = size;
      start = data;
    }
    at = data + size + (size & 1);
  }
  if (aiff ? !comm : !vhdr) return Refuse("it has no format chunk");
  if (aiff ? !ssnd : !body) return Refuse("it has no sound data chunk");
  if (std::string error = CheckChannelsAndRate(channels, rate); !error.empty()) return Refuse(error);
  if (std::string error = CheckSampleBits(bits); !error.empty()) return Refuse(error);
  if (frames == 0) return Refuse("it holds no sound");
  const uint64_t bytesNeeded = frames * static_cast<uint64_t>(channels) * static_cast<uint64_t>(bits / 8);
  if (start > fileSize || bytesNeeded > fileSize - start) return Refuse("it holds less sound than its header says");
  EffectHeader header;
  header.format = EffectFormat::kAiff;
  header.channels = channels;
  header.rate = rate;
  header.bits = bits;
  header.frames = frames;
  return {header, {}};
}

// FLAC: the stream-info block must come first. A total of 0 frames means "unknown" (streaming encoders).
EffectHeaderCheck CheckFlac(const Bytes& bytes) {
  if (!bytes.Has(4, 4 + 34)) return Refuse("its header is cut short");
  if ((bytes.U8(4) & 0x7F) != 0 || (bytes.Be32(4) & 0xFFFFFF) != 34) return Refuse("its stream-info block is missing");
  const uint64_t at = 8 + 10;
  EffectHeader header;
  header.format = EffectFormat::kFlac;
  header.rate = static_cast<uint32_t>(bytes.U8(at)) << 12 | static_cast<uint32_t>(bytes.U8(at + 1)) << 4 |
                static_cast<uint32_t>(bytes.U8(at + 2)) >> 4;
  header.channels = ((bytes.U8(at + 2) >> 1) & 7) + 1;
  header.bits = ((bytes.U8(at + 2) & 1) << 4 | bytes.U8(at + 3) >> 4) + 1;
  const uint64_t total = static_cast<uint64_t>(bytes.U8(at + 3) & 0x0F) << 32 | bytes.Be32(at + 4);
  if (std::string error = CheckChannelsAndRate(header.channels, header.rate); !error.empty()) return Refuse(error);
  if (header.bits < 4) return Refuse("its header says " + std::to_string(header.bits) + " bits a sample (4 to 32 play)");
  if (total != 0) header.frames = total;
  return {header, {}};
}

// Ogg: the first packet of the first page says which codec and, for Vorbis and Opus, the channels.
EffectHeaderCheck CheckOgg(const Bytes& bytes) {
  if (!bytes.Has(0, 27) || bytes.U8(4) != 0) return Refuse("its first Ogg page is damaged");
  const uint64_t segments = bytes.U8(26);
  const uint64_t packet = 27 + segments;
  EffectHeader header;
  header.format = EffectFormat::kOgg;
  if (bytes.Is(packet, "\x01vorbis")) {
    if (!bytes.Has(packet, 16)) return Refuse("its Vorbis header is cut short");
    header.channels = bytes.U8(packet + 11);
    header.rate = bytes.Le32(packet + 12);
  } else if (bytes.Is(packet, "OpusHead")) {
    if (!bytes.Has(packet, 19)) return Refuse("its Opus header is cut short");
    header.channels = bytes.U8(packet + 9);
    header.rate = 48000;
  } else {
    return Refuse("it is an Ogg file that holds neither Vorbis nor Opus");
  }
  if (std::string error = CheckChannelsAndRate(header.channels, header.rate); !error.empty()) return Refuse(error);
  return {header, {}};
}

// MP3: an ID3 tag or a layer III frame at the start (SDL2_mixer takes other files for tracker modules).
// Channels and rate come from the first frame when it follows the tag within the head; a frame header cannot
// say 0 channels or an unplayable rate.
EffectHeaderCheck CheckMp3(const Bytes& bytes) {
  uint64_t at = 0;
  if (bytes.Is(0, "ID3")) {
    if (!bytes.Has(0, 10)) return Refuse("its ID3 tag is cut short");
    const uint64_t size = static_cast<uint64_t>(bytes.U8(6) & 0x7F) << 21 | static_cast<uint64_t>(bytes.U8(7) & 0x7F) << 14 |
                          static_cast<uint64_t>(bytes.U8(8) & 0x7F) << 7 | (bytes.U8(9) & 0x7F);
    at = 10 + size + ((bytes.U8(5) & 0x10) != 0 ? 10 : 0);
  }
  EffectHeader header;
  header.format = EffectFormat::kMp3;
  const bool frame = bytes.Has(at, 4) && bytes.U8(at) == 0xFF && (bytes.U8(at + 1) & 0xE6) == 0xE2 &&
                     (bytes.U8(at + 1) & 0x18) != 0x08 && (bytes.U8(at + 2) >> 4) != 15 && ((bytes.U8(at + 2) >> 2) & 3) != 3;
  if (!frame) {
    if (at != 0) return {header, {}};  // after a tag, mpg123 looks for the first frame itself
    return Refuse("it is not a WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3 file");
  }
  const uint8_t b1 = bytes.U8(at + 1);
  const uint8_t b2 = bytes.U8(at + 2);
  static constexpr uint32_t kRates[] = {44100, 48000, 32000};
  const int version = (b1 >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  header.rate = kRates[(b2 >> 2) & 3] / (version == 3 ? 1 : version == 2 ? 2 : 4);
  header.channels = (bytes.U8(at + 3) >> 6) == 3 ? 1 : 2;
  return {header, {}};
}

}  // namespace

EffectHeaderCheck CheckEffectHeader(std::span<const uint8_t> head, uint64_t fileSize) {
  const Bytes bytes(head.first(std::min<size_t>(head.size(), kEffectHeadBytes)));
  if (fileSize < bytes.Size()) fileSize = bytes.Size();
  if (bytes.Is(0, "RIFF") && bytes.Is(8, "WAVE")) return CheckWav(bytes, fileSize);
  if (bytes.Is(0, "FORM")) return CheckAiff(bytes, fileSize);
  if (bytes.Is(0, "fLaC")) return CheckFlac(bytes);
  if (bytes.Is(0, "OggS")) return CheckOgg(bytes);
  return CheckMp3(bytes);
}

}  // namespace ridu::audio::internal
