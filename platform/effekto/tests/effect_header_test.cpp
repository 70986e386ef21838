// The effect header check: what it reads from each format, and the refusals of headers the decoders cannot
// play (each with its reason).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "effekto/internal/effect_header.h"

using ridu::audio::internal::CheckEffectHeader;
using ridu::audio::internal::EffectFormat;

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the raw characters with no terminator and no length, so the caller writes any size field
// itself. Zero bytes inside the string are kept, which the chunk sizes passed as text below rely
// on.
void Text(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
// Keeps the low 16 bits, least significant byte first; the casts drop anything higher. 65535
// channels of 16 bits give a block of 131070 bytes, which is stored here as 0xFFFE.
void Le16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 48000 (0xBB80) becomes 80 BB 00 00.
void Le32(Bytes& out, uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}
void Be16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
// High half first, the mirror of Le32: 18 becomes 00 00 00 12.
void Be32(Bytes& out, uint32_t v) {
  Be16(out, v >> 16);
  Be16(out, v & 0xFFFF);
}

// The defaults describe a playable file: 64 bytes of 16-bit stereo make 16 frames. A row names
// just the fields it changes. Designated initializers must follow the declaration order, so moving
// a field here breaks the rows that set it together with its neighbours.
struct WavSpec {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  // Zero is a value the tests write on purpose, so "not given" has to be negative.
  int blockAlign = -1;     // -1: channels × bytes a sample
  // Kept apart from dataHeld so that a header can promise more sound than follows it.
  uint32_t dataSize = 64;  // the data chunk's size field
  uint32_t dataHeld = 64;  // the bytes of sound that follow
  uint32_t fmtSize = 16;
  std::string before;  // chunks before the format chunk
  bool dataFirst = false;
};

// Builds the two chunks separately and joins them last, which lets dataFirst swap them. The RIFF
// size stays 0, and the playable rows are still expected to pass with it.
Bytes Wav(const WavSpec& spec) {
  Bytes fmt;
  Text(fmt, "fmt ");
  Le32(fmt, spec.fmtSize);
  Le16(fmt, spec.tag);
  Le16(fmt, spec.channels);
  Le32(fmt, spec.rate);
  // The division drops part bytes: 12 bits count as 1 byte and 4 bits as 0. Rows with such sizes
  // therefore give their own blockAlign.
  const int align = spec.blockAlign >= 0 ? spec.blockAlign : spec.channels * (spec.bits / 8);
  // Unsigned on purpose: at rate 0xFFFFFFFF the product with 4 wraps to 0xFFFFFFFC, where a signed
  // one would be undefined.
  Le32(fmt, spec.rate * static_cast<uint32_t>(align));
  Le16(fmt, static_cast<uint32_t>(align));
  Le16(fmt, spec.bits);
  // The fields above fill exactly 8 + 16 bytes. A size of 14 cuts off the bits field, and 40 adds
  // 24 zero bytes for Extensible to fill in.
  fmt.resize(8 + spec.fmtSize, 0);
  Bytes data;
  Text(data, "data");
  Le32(data, spec.dataSize);
  data.resize(8 + spec.dataHeld, 0x11);
  Bytes out;
  Text(out, "RIFF");
  Le32(out, 0);
  Text(out, "WAVE");
  Text(out, spec.before);
  const Bytes& first = spec.dataFirst ? data : fmt;
  const Bytes& second = spec.dataFirst ? fmt : data;
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

// Makes an ordinary file with a 40-byte format chunk and patches the extension in place. The sound
// stays at 64 bytes, so 24-bit stereo with its 6-byte frames holds 10 whole frames.
Bytes Extensible(uint16_t subformat, uint16_t channels, uint16_t bits, uint16_t extra = 22) {
  WavSpec spec;
  spec.tag = 0xFFFE;
  spec.channels = channels;
  spec.bits = bits;
  spec.fmtSize = 40;
  Bytes out = Wav(spec);
  // cbSize, valid bits, channel mask, then the sub-format GUID's first two bytes.
  const size_t ext = 12 + 8 + 16;
  // The extension starts at byte 36. Writing the low byte of each field is enough for values below
  // 256, because Wav left the rest zero; valid bits and channel mask stay 0.
  out[ext] = static_cast<uint8_t>(extra);
  out[ext + 8] = static_cast<uint8_t>(subformat);
  return out;
}

// An 80-bit float of a whole rate, as AIFF stores it.
void Extended(Bytes& out, uint32_t rate) {
  // Zero has no top bit to shift into place, so the loop below would never end for it. Ten zero
  // bytes are the whole number.
  if (rate == 0) {
    out.insert(out.end(), 10, 0);
    return;
  }
  // Shifts the leading one up to bit 31 and counts the exponent down with it. 44100 (0xAC44) moves
  // 16 places, giving exponent 15 and mantissa 0xAC440000.
  int exponent = 31;
  while ((rate & 0x80000000u) == 0) {
    rate <<= 1;
    --exponent;
  }
  // The exponent is stored with a bias of 16383, so the 15 of 44100 is written as 16398. The low
  // half of the 64-bit mantissa is zero for any 32-bit rate.
  Be16(out, 16383 + static_cast<uint32_t>(exponent));
  Be32(out, rate);
  Be32(out, 0);
}

// The frame count and the bytes held are independent, so a header can claim more sound than the
// file has. The FORM size stays 0.
Bytes Aiff(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate, uint32_t held, const std::string& form = "AIFF",
           bool withSound = true) {
  Bytes out;
  Text(out, "FORM");
  Be32(out, 0);
  Text(out, form);
  Text(out, "COMM");
  // 2 bytes of channels, 4 of frames, 2 of bits and 10 of rate.
  Be32(out, 18);
  Be16(out, channels);
  Be32(out, frames);
  Be16(out, bits);
  Extended(out, rate);
  if (withSound) {
    Text(out, "SSND");
    // The chunk counts its two 4-byte words, offset and block size, before the sound itself.
    Be32(out, 8 + held);
    Be32(out, 0);
    Be32(out, 0);
    out.insert(out.end(), held, 0);
  }
  return out;
}

// Writes the stream marker and one 34-byte metadata block, with no audio frames after it. A total
// of 0 stands for an unknown length.
Bytes Flac(uint32_t rate, int channels, int bits, uint64_t total, bool streamInfoFirst = true) {
  Bytes out;
  Text(out, "fLaC");
  // The top bit marks the last metadata block; the rest is its type, 0 for stream info and 4 for
  // another kind.
  out.push_back(streamInfoFirst ? 0x80 : 0x84);
  out.push_back(0);
  out.push_back(0);
  out.push_back(34);
  Be16(out, 4096);
  Be16(out, 4096);
  out.insert(out.end(), 6, 0);
  // The rate takes 20 bits, channels less one 3, bits less one 5 and the total 36, packed without
  // gaps. For 44100 stereo 16-bit the bytes are 0A C4 42 F0, then the low 32 bits of the total.
  out.push_back(static_cast<uint8_t>(rate >> 12));
  out.push_back(static_cast<uint8_t>(rate >> 4));
  out.push_back(static_cast<uint8_t>((rate & 0xF) << 4 | (channels - 1) << 1 | (bits - 1) >> 4));
  out.push_back(static_cast<uint8_t>(((bits - 1) & 0xF) << 4 | (total >> 32 & 0xF)));
  Be32(out, static_cast<uint32_t>(total));
  out.insert(out.end(), 16, 0);  // MD5
  return out;
}

// One page holding one packet in a single segment. The length has one byte, and 255 would mean
// that the packet goes on, so packets must stay below 255 bytes; the longest built here has 30.
// The checksum is left 0.
Bytes Ogg(const Bytes& packet) {
  Bytes out;
  Text(out, "OggS");
  out.push_back(0);
  out.push_back(2);
  out.insert(out.end(), 20, 0);
  out.push_back(1);
  out.push_back(static_cast<uint8_t>(packet.size()));
  out.insert(out.end(), packet.begin(), packet.end());
  return out;
}

Bytes Vorbis(uint8_t channels, uint32_t rate) {
  Bytes packet;
  Text(packet, "\x01vorbis");
  Le32(packet, 0);
  packet.push_back(channels);
  Le32(packet, rate);
  packet.insert(packet.end(), 14, 0);
  return Ogg(packet);
}

// The nine zero bytes include the input rate field, yet the playable row expects 48000: that rate
// does not come from the packet.
Bytes Opus(uint8_t channels) {
  Bytes packet;
  Text(packet, "OpusHead");
  packet.push_back(1);
  packet.push_back(channels);
  packet.insert(packet.end(), 9, 0);
  return Ogg(packet);
}

// Three header bytes after the 0xFF, then zeros in place of sound. With id3 set, a 10-byte tag
// header announcing 20 bytes comes first, so the frame starts at byte 30.
Bytes Mp3(uint8_t b1, uint8_t b2, uint8_t b3, bool id3) {
  Bytes out;
  if (id3) {
    Text(out, "ID3");
    out.insert(out.end(), {4, 0, 0, 0, 0, 0, 20});
    out.insert(out.end(), 20, 0);
  }
  out.insert(out.end(), {0xFF, b1, b2, b3});
  out.insert(out.end(), 400, 0);
  return out;
}

// Cuts a file short; a count above the size would add zeros instead. The default WAV has its
// format chunk in bytes 12 to 35, so 30 cuts into it and 36 ends right after it.
Bytes Prefix(Bytes bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

struct Refused {
  const char* name;
  Bytes file;
  std::string reason;  // a part of the error
};

}  // namespace

TEST(EffectHeader, HeadersTheDecodersCannotPlayAreRefusedWithTheReason) {
  WavSpec longHeader;
  // The size bytes read 0x12000, the length of the filler, which pushes the format chunk past the
  // first 65536 bytes. The explicit length 4 keeps the zero bytes that would otherwise end the
  // string.
  longHeader.before = "LIST" + std::string("\x00\x20\x01\x00", 4) + std::string(0x12000, 'x');
  WavSpec shortFmt;
  shortFmt.fmtSize = 14;
  WavSpec dataFirst;
  dataFirst.dataFirst = true;
  // Some rows are wrong in two ways and so pin which reason comes first: with 0 channels the
  // derived block is 0 bytes too, but the channels must be named.
  const std::vector<Refused> cases = {
      {"WAV PCM, 0 channels", Wav({.channels = 0}), "0 channels (1 to 8 play)"},
      {"WAV float, 0 channels", Wav({.tag = 3, .channels = 0, .bits = 32}), "0 channels"},
      {"WAV mu-law, 0 channels", Wav({.tag = 7, .channels = 0, .bits = 8}), "0 channels"},
      {"WAV, 9 channels", Wav({.channels = 9}), "9 channels"},
      {"WAV, 65535 channels", Wav({.channels = 65535}), "65535 channels"},
      {"WAV, rate 0", Wav({.rate = 0}), "0 frames a second"},
      {"WAV, rate 999", Wav({.rate = 999}), "999 frames a second"},
      {"WAV, rate 384001", Wav({.rate = 384001}), "384001 frames a second"},
      {"WAV, rate 0xFFFFFFFF", Wav({.rate = 0xFFFFFFFF}), "4294967295 frames a second"},
      {"WAV PCM, 12 bits", Wav({.bits = 12, .blockAlign = 4}), "12 bits a sample"},
      {"WAV PCM, 0 bits", Wav({.bits = 0, .blockAlign = 0}), "0 bits a sample"},
      {"WAV PCM, block 0", Wav({.blockAlign = 0}), "blocks of 0 bytes, not the 4"},
      {"WAV PCM, block 3 for stereo 16", Wav({.blockAlign = 3}), "blocks of 3 bytes"},
      {"WAV float, 64 bits", Wav({.tag = 3, .bits = 64}), "64 bits a float sample"},
      {"WAV mu-law, 16 bits", Wav({.tag = 7, .bits = 16}), "16 bits an A-law or mu-law sample"},
      {"WAV ADPCM, blocks shorter than their headers", Wav({.tag = 2, .bits = 4, .blockAlign = 8}), "too short"},
      {"WAV of MP3 frames", Wav({.tag = 0x55}), "WAV format 85"},
      {"WAV extensible, float 0 channels", Extensible(3, 0, 32), "0 channels"},
      {"WAV extensible, cut short", Extensible(1, 2, 16, 2), "extensible format chunk is too short"},
      {"WAV format chunk of 14 bytes", Wav(shortFmt), "shorter than 16 bytes"},
      {"WAV format chunk past the file's end", Prefix(Wav({}), 30), "its header is cut short"},
      {"AIFF format chunk past the file's end", Prefix(Aiff(1, 10, 16, 44100, 20), 24), "its header is cut short"},
      {"WAV data before format", Wav(dataFirst), "comes before its format chunk"},
      {"WAV without sound data", Prefix(Wav({}), 36), "no sound data chunk"},
      {"WAV with no chunk", Prefix(Wav({}), 12), "no format chunk"},
      {"WAV of 0 bytes of sound", Wav({.dataSize = 0, .dataHeld = 0}), "holds no sound"},
      {"WAV format beyond the first 64 KB", Wav(longHeader), "longer than the 64 KB"},
      {"AIFF, 0 channels", Aiff(0, 10, 16, 44100, 0), "0 channels"},
      {"AIFF, rate 0", Aiff(1, 10, 16, 0, 20), "sample rate cannot be read"},
      {"AIFF, rate 500", Aiff(1, 10, 16, 500, 20), "500 frames a second"},
      {"AIFF, 12 bits", Aiff(1, 10, 12, 44100, 20), "12 bits a sample"},
      {"AIFF longer than its file", Aiff(2, 0x7FFFFFFF, 16, 44100, 40), "holds less sound than its header says"},
      {"AIFF without sound", Aiff(1, 10, 16, 44100, 0, "AIFF", false), "no sound data chunk"},
      {"AIFF-C", Aiff(1, 10, 16, 44100, 20, "AIFC"), "AIFF-C"},
      {"FLAC, rate 0", Flac(0, 2, 16, 100), "0 frames a second"},
      {"FLAC, rate 655350", Flac(655350, 2, 16, 100), "655350 frames a second"},
      {"FLAC, 3 bits", Flac(44100, 2, 3, 100), "3 bits a sample"},
      {"FLAC without its stream info first", Flac(44100, 2, 16, 100, false), "stream-info block is missing"},
      {"FLAC cut short", Prefix(Flac(44100, 2, 16, 100), 20), "cut short"},
      {"Ogg Vorbis, 0 channels", Vorbis(0, 44100), "0 channels"},
      {"Ogg Vorbis, rate 0", Vorbis(2, 0), "0 frames a second"},
      {"Ogg Opus, 9 channels", Opus(9), "9 channels"},
      {"Ogg Speex", Ogg(Bytes{'S', 'p', 'e', 'e', 'x', ' ', ' ', ' '}), "neither Vorbis nor Opus"},
      {"MPEG layer II without a tag", Mp3(0xFD, 0x90, 0x00, false), "not a WAV, AIFF, FLAC"},
      {"MPEG frame of a reserved rate", Mp3(0xFB, 0x9C, 0x00, false), "not a WAV, AIFF, FLAC"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a WAV, AIFF, FLAC"},
      {"empty", Bytes{}, "not a WAV, AIFF, FLAC"},
  };
  // Expectations do not stop the test, so one failing row still lets the others report.
  for (const Refused& row : cases) {
    const auto check = CheckEffectHeader(row.file, row.file.size());
    EXPECT_FALSE(check.header.has_value()) << row.name;
    EXPECT_NE(check.error.find(row.reason), std::string::npos) << row.name << ": " << check.error;
  }
}

TEST(EffectHeader, PlayableHeadersGiveFormatChannelsRateAndLength) {
  struct Row {
    const char* name;
    Bytes file;
    uint64_t fileSize;  // 0: the bytes' size
    EffectFormat format;
    int channels;
    uint32_t rate;
    // Empty where the header gives no length.
    std::optional<uint64_t> frames;
  };
  WavSpec padded;
  // A chunk of 3 bytes is followed by a pad byte to reach an even offset. Skipping just the 3
  // bytes would look for the format chunk one byte early.
  padded.before = std::string("odd ", 4) + std::string("\x03\x00\x00\x00", 4) + "abc" + std::string(1, '\0');
  WavSpec streamed;
  // The largest size the field can hold; with 400 bytes there and 4 to a frame, 100 frames are
  // expected.
  streamed.dataSize = 0xFFFFFFFF;
  streamed.dataHeld = 400;
  // Frames are whole blocks of the sound held: 64 bytes give 16 frames of stereo 16-bit or mono
  // float, and 8 frames of eight 1-byte channels.
  const std::vector<Row> rows = {
      {"WAV PCM stereo 16", Wav({.dataSize = 64, .dataHeld = 64}), 0, EffectFormat::kWav, 2, 48000, 16},
      {"WAV after an odd-sized chunk", Wav(padded), 0, EffectFormat::kWav, 2, 48000, 16},
      // A recorder writing to a pipe: the size says 4 GB, the file holds 400 bytes.
      {"WAV of streaming size", Wav(streamed), 0, EffectFormat::kWav, 2, 48000, 100},
      // The head is the file's first 64 KB; the file is longer than its data chunk says.
      {"WAV whose file is longer", Wav({.dataSize = 64, .dataHeld = 64}), 1 << 20, EffectFormat::kWav, 2, 48000, 16},
      {"WAV float mono", Wav({.tag = 3, .channels = 1, .rate = 8000, .bits = 32}), 0, EffectFormat::kWav, 1, 8000, 16},
      {"WAV mu-law 8 channels", Wav({.tag = 7, .channels = 8, .bits = 8}), 0, EffectFormat::kWav, 8, 48000, 8},
      {"WAV extensible 24", Extensible(1, 2, 24), 0, EffectFormat::kWav, 2, 48000, 10},
      {"AIFF mono 16", Aiff(1, 10, 16, 44100, 20), 0, EffectFormat::kAiff, 1, 44100, 10},
      {"FLAC of known length", Flac(96000, 6, 24, 123456789), 0, EffectFormat::kFlac, 6, 96000, 123456789},
      {"FLAC of unknown length", Flac(44100, 2, 16, 0), 0, EffectFormat::kFlac, 2, 44100, std::nullopt},
      {"Ogg Vorbis", Vorbis(2, 44100), 0, EffectFormat::kOgg, 2, 44100, std::nullopt},
      {"Ogg Opus", Opus(1), 0, EffectFormat::kOgg, 1, 48000, std::nullopt},
      {"MP3 frame, MPEG 1 stereo", Mp3(0xFB, 0x90, 0x00, false), 0, EffectFormat::kMp3, 2, 44100, std::nullopt},
      {"MP3 after a tag, MPEG 2 mono", Mp3(0xF3, 0x94, 0xC0, true), 0, EffectFormat::kMp3, 1, 24000, std::nullopt},
  };
  for (const Row& row : rows) {
    const auto check = CheckEffectHeader(row.file, row.fileSize != 0 ? row.fileSize : row.file.size());
    // Has to stop the test on failure, since the lines below dereference the header.
    ASSERT_TRUE(check.header.has_value()) << row.name << ": " << check.error;
    EXPECT_EQ(check.header->format, row.format) << row.name;
    EXPECT_EQ(check.header->channels, row.channels) << row.name;
    EXPECT_EQ(check.header->rate, row.rate) << row.name;
    EXPECT_EQ(check.header->frames, row.frames) << row.name;
  }
  // The size SDL's loader is given in place of a streaming one: what the file holds, and where it goes.
  const Bytes file = Wav(streamed);
  const auto check = CheckEffectHeader(file, file.size());
  ASSERT_TRUE(check.header.has_value());
  EXPECT_EQ(check.header->wavDataHeld, 400u);
  // 12 bytes of RIFF header, 24 of format chunk and the 4 letters "data" come before the size
  // field.
  EXPECT_EQ(check.header->wavDataSizeAt, 40u);
}
