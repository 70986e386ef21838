/*
 * Reads OSC messages from raw bytes and writes them back, with big-endian numbers and strings
 * padded by NULs to a multiple of four. Reading walks the buffer once: address, type tags, then
 * one argument per tag, with each step reporting the bytes it took so that the next starts right
 * after them. Malformed input ends in std::runtime_error. Argument objects draw on a per-thread
 * stock of equal blocks, so a block freed by one message can serve the next without a heap call.
 */
#include "osc/osc_codec.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "osc/osc_error_lines.h"

namespace ridu::osc {

namespace {

// The text of an OSC string at data (without its NUL) and the bytes it takes with its padding.
std::string_view ReadStringInPlace(const uint8_t* data, size_t size, size_t& consumed) {
  // An empty buffer skips memchr, which must not be given a null pointer even for zero bytes.
  const void* nul = size == 0 ? nullptr : std::memchr(data, 0, size);
  if (nul == nullptr) throw std::runtime_error("OSC string is larger than buffer during read of null terminator.");
  const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
  size_t taken = length + 1;
  // taken includes the NUL: "abc" takes 4 bytes and needs no padding, "abcd" starts at 5 and ends
  // at 8. The size test has to come before the read of data[taken].
  while (taken % 4 != 0) {
    if (taken >= size) {
      throw std::runtime_error("The OSC string " + QuoteDatagramText({reinterpret_cast<const char*>(data), length}) +
                               " is larger than buffer while zero padding.");
    }
    if (data[taken] != 0) {
      throw std::runtime_error("The OSC string " + QuoteDatagramText({reinterpret_cast<const char*>(data), length}) +
                               " does not contain proper pad to extend the string to a multiple of 4.");
    }
    ++taken;
  }
  consumed = taken;
  return {reinterpret_cast<const char*>(data), length};
}

uint32_t ReadBigEndian32(const uint8_t* data) {
  return (static_cast<uint32_t>(data[0]) << 24) | (static_cast<uint32_t>(data[1]) << 16) |
         (static_cast<uint32_t>(data[2]) << 8) | static_cast<uint32_t>(data[3]);
}

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void AppendOscString(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  // Leaves room for at least one NUL: 3 characters give 4 bytes, 4 give 8, and an empty text gives
  // 4 NULs.
  const size_t padded = (text.size() / 4 + 1) * 4;
  out.resize(out.size() + (padded - text.size()), 0);
}

// Every argument class fits one block; larger sizes (a subclass elsewhere) go to the heap directly.
constexpr size_t kParamBlockSize = 64;
constexpr size_t kMaxFreeBlocks = 256;

// Trivially destructible, so that it stays usable while the thread ends; the drain empties it then and sends
// later frees to the heap.
struct ParamBlockCache {
  // Used as a stack: the first count entries are free blocks of kParamBlockSize bytes, the rest
  // are stale.
  void* blocks[kMaxFreeBlocks];
  size_t count;
  bool closed;
};
thread_local ParamBlockCache blockCache{};

struct ParamBlockDrain {
  ParamBlockDrain() = default;
  ParamBlockDrain(const ParamBlockDrain&) = delete;
  ParamBlockDrain& operator=(const ParamBlockDrain&) = delete;
  ~ParamBlockDrain() {
    // Set first and never cleared: a block cached after this loop would not be released, as the
    // drain runs once per thread.
    blockCache.closed = true;
    while (blockCache.count > 0) ::operator delete(blockCache.blocks[--blockCache.count]);
  }
};
thread_local ParamBlockDrain blockDrain;

std::unique_ptr<OscParam> MakeParam(OscType type, const uint8_t* data, size_t size, size_t& consumed) {
  switch (type) {
    case OscType::Int32:
      return std::make_unique<OscInt32>(data, size, consumed);
    case OscType::Float32:
      return std::make_unique<OscFloat32>(data, size, consumed);
    case OscType::String:
      return std::make_unique<OscString>(data, size, consumed);
    // A blob has a known tag but no argument class here, so it is refused like an unknown type.
    default:
      throw std::runtime_error("Unsupported or unknown OSC Type.");
  }
}

}  // namespace

// --- Arguments ---

OscParam::~OscParam() = default;

// Hands out the block freed last on this thread. New blocks get the full kParamBlockSize whatever
// size is asked for, so one given back by an OscInt32 can hold an OscString next.
void* OscParam::operator new(size_t size) {
  static_assert(sizeof(OscInt32) <= kParamBlockSize && sizeof(OscFloat32) <= kParamBlockSize &&
                sizeof(OscString) <= kParamBlockSize);
  if (size > kParamBlockSize) return ::operator new(size);
  (void)&blockDrain;  // registers the drain of this thread's cache
  if (blockCache.count > 0) return blockCache.blocks[--blockCache.count];
  return ::operator new(kParamBlockSize);
}

// Must branch on size just as operator new does, or a block of another length would enter the
// cache. A block joins the cache of the thread that frees it, whichever thread allocated it; when
// that cache is full or closed, the block goes to the heap.
void OscParam::operator delete(void* block, size_t size) {
  if (block == nullptr) return;
  if (size > kParamBlockSize) {
    ::operator delete(block);
    return;
  }
  if (!blockCache.closed && blockCache.count < kMaxFreeBlocks) {
    (void)&blockDrain;
    blockCache.blocks[blockCache.count++] = block;
    return;
  }
  ::operator delete(block);
}

// This and the next two are the fallbacks for conversions a subclass does not override: they throw
// instead of returning a made-up value.
std::string OscParam::ToString() const { throw std::runtime_error("Parameter does not convert to string."); }

int32_t OscParam::ToInt32() const { throw std::runtime_error("Parameter does not convert to int32."); }

float OscParam::ToFloat32() const { throw std::runtime_error("Parameter does not convert to float32."); }

OscInt32::OscInt32(const uint8_t* data, size_t size, size_t& consumed) : OscParam(OscType::Int32), value_(0) {
  if (size < 4) throw std::runtime_error("Cannot read OSC Param of type int32 in less than four bytes.");
  // The bit pattern is kept, so the bytes FF FF FF FE read as -2.
  value_ = static_cast<int32_t>(ReadBigEndian32(data));
  consumed = 4;
}

std::string OscInt32::ToString() const { return std::to_string(value_); }

OscFloat32::OscFloat32(const uint8_t* data, size_t size, size_t& consumed)
    : OscParam(OscType::Float32), value_(0.0F) {
  if (size < 4) throw std::runtime_error("Cannot read OSC Param of type float32 in less than four bytes.");
  const uint32_t bits = ReadBigEndian32(data);
  std::memcpy(&value_, &bits, sizeof value_);
  consumed = 4;
}

std::string OscFloat32::ToString() const {
  // The widest float printed with "%f" takes 47 characters.
  char text[64];
  // Six decimals: 0.5 becomes "0.500000" and 0.0000001 becomes "0.000000". The text can lose
  // digits, which is why EncodeOscMessage takes the float itself.
  const int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value_));
  return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

OscString::OscString(const uint8_t* data, size_t size, size_t& consumed)
    : OscParam(OscType::String), value_(ReadStringInPlace(data, size, consumed)) {}

// --- Reading ---

OscType TypeFromTag(char tag) {
  switch (tag) {
    case 'i':
      return OscType::Int32;
    case 'f':
      return OscType::Float32;
    case 's':
      return OscType::String;
    case 'b':
      return OscType::Blob;
    default:
      return OscType::Unknown;
  }
}

// ",if" gives Int32 and Float32. An unknown letter is not refused here but becomes
// OscType::Unknown, which throws once an argument is made from it.
std::vector<OscType> ParseTypeTags(const std::string& tags) {
  std::vector<OscType> types;
  if (tags.empty()) return types;
  if (tags[0] != ',') throw std::runtime_error("OSC Parameter lists always start with a comma. This one did not.");
  types.reserve(tags.size() - 1);
  for (size_t i = 1; i < tags.size(); ++i) types.push_back(TypeFromTag(tags[i]));
  return types;
}

std::unique_ptr<OscParam> MakeOscParam(OscType type, const uint8_t* data, size_t size, size_t& consumed) {
  return MakeParam(type, data, size, consumed);
}

std::vector<std::unique_ptr<OscParam>> ParseOscParams(const std::vector<OscType>& types, const uint8_t* data,
                                                      size_t size, size_t& consumed) {
  std::vector<std::unique_ptr<OscParam>> params;
  params.reserve(types.size());
  size_t offset = 0;
  for (OscType type : types) {
    size_t used = 0;
    // An argument takes no more than the bytes left, so size - offset cannot wrap below zero.
    params.push_back(MakeParam(type, data + offset, size - offset, used));
    offset += used;
  }
  consumed = offset;
  return params;
}

// consumed is written only on success, and bytes after the last argument are left for the caller
// to judge. "/go" with one int32 takes 4 bytes for the address, 4 for ",i" and 4 for the value, so
// consumed is 12.
OscMessage ParseOscMessage(const uint8_t* data, size_t size, size_t& consumed) {
  OscMessage message;
  size_t offset = 0;
  const std::string_view address = ReadStringInPlace(data, size, offset);
  if (address == "#bundle") throw std::runtime_error("OSC Bundle detected. OSC Bundles unsupported at this time.");
  message.address.assign(address);
  // A message without type tags is accepted and has no arguments. The end test must come first, as
  // data[offset] would otherwise lie past the buffer.
  if (offset == size || data[offset] != ',') {
    consumed = offset;
    return message;
  }
  // The tags are read where they lie: one pass, no copy.
  size_t tagsLength = 0;
  const std::string_view tags = ReadStringInPlace(data + offset, size - offset, tagsLength);
  offset += tagsLength;
  // The comma was seen above, so tags has at least one character and the subtraction cannot wrap.
  message.params.reserve(tags.size() - 1);
  for (size_t i = 1; i < tags.size(); ++i) {
    size_t used = 0;
    message.params.push_back(MakeParam(TypeFromTag(tags[i]), data + offset, size - offset, used));
    offset += used;
  }
  consumed = offset;
  return message;
}

// --- Writing ---

std::vector<uint8_t> EncodeOscString(const std::string& text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + 4);
  AppendOscString(out, text);
  return out;
}

std::vector<uint8_t> EncodeInt32(int32_t value) {
  std::vector<uint8_t> out;
  out.reserve(4);
  AppendBigEndian32(out, static_cast<uint32_t>(value));
  return out;
}

std::vector<uint8_t> EncodeFloat32(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  std::vector<uint8_t> out;
  out.reserve(4);
  AppendBigEndian32(out, bits);
  return out;
}

char TagFromType(OscType type) {
  switch (type) {
    case OscType::Int32:
      return 'i';
    case OscType::Float32:
      return 'f';
    case OscType::String:
      return 's';
    case OscType::Blob:
      return 'b';
    default:
      throw std::runtime_error("Unknown OSC Param Type has no character representation.");
  }
}

std::string BuildTypeTags(const std::vector<OscType>& types) {
  // The comma is written even without arguments, so an encoded message always carries a tag
  // string.
  std::string tags(",");
  for (OscType type : types) tags.push_back(TagFromType(type));
  return tags;
}

std::vector<uint8_t> EncodeOscMessage(const OscMessage& message) {
  // The types are gathered first because the tag string precedes the arguments. An Unknown type
  // throws while the tags are built, a Blob only in the switch below.
  std::vector<OscType> types;
  types.reserve(message.params.size());
  for (const auto& param : message.params) types.push_back(param->Type());
  std::vector<uint8_t> out;
  AppendOscString(out, message.address);
  AppendOscString(out, BuildTypeTags(types));
  for (const auto& param : message.params) {
    switch (param->Type()) {
      case OscType::Int32:
        AppendBigEndian32(out, static_cast<uint32_t>(param->ToInt32()));
        break;
      case OscType::Float32: {
        const float value = param->ToFloat32();
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        AppendBigEndian32(out, bits);
        break;
      }
      case OscType::String:
        AppendOscString(out, param->ToString());
        break;
      default:
        throw std::runtime_error("Unsupported or unknown OSC Type.");
    }
  }
  return out;
}

}  // namespace ridu::osc
