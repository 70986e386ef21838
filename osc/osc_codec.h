#pragma once

// The OSC 1.0 message format as this program reads and writes it: int32, float32 and string arguments,
// every number big-endian, every string NUL-terminated and padded to a multiple of four bytes. Blobs have a
// tag and a type code but are neither read nor written; bundles are refused.
//
// Readers take a pointer to the first byte and the number of bytes that remain, never look past them, and
// report the bytes they used in `consumed`. Every failure is a std::runtime_error with a fixed text (a text that
// quotes the datagram quotes it through QuoteDatagramText: bounded, escaped); no partial result is returned. Any
// thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ridu::osc {

enum class OscType : uint32_t { Unknown = 0, Int32 = 1, Float32 = 2, String = 3, Blob = 4 };

// A decoded argument. The base conversions throw: "Parameter does not convert to string.", "... to int32.",
// "... to float32.".
class OscParam {
 public:
  explicit OscParam(OscType type) : type_(type) {}
  OscParam(const OscParam&) = delete;
  OscParam& operator=(const OscParam&) = delete;
  virtual ~OscParam();
  virtual std::string ToString() const;
  virtual int32_t ToInt32() const;
  virtual float ToFloat32() const;

  OscType Type() const { return type_; }

  // Arguments are made and dropped for every datagram: their blocks are kept on a small per-thread free list
  // instead of going back to the heap each time (a block freed on another thread joins that thread's list).
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  OscType type_;
};

class OscInt32 : public OscParam {
 public:
  explicit OscInt32(int32_t value) : OscParam(OscType::Int32), value_(value) {}
  OscInt32(const uint8_t* data, size_t size, size_t& consumed);
  std::string ToString() const override;
  int32_t ToInt32() const override { return value_; }
  float ToFloat32() const override { return static_cast<float>(value_); }
  int32_t Value() const { return value_; }

 private:
  int32_t value_;
};

class OscFloat32 : public OscParam {
 public:
  explicit OscFloat32(float value) : OscParam(OscType::Float32), value_(value) {}
  OscFloat32(const uint8_t* data, size_t size, size_t& consumed);
  // The value as double printed with "%f": 2.5 gives "2.500000".
  std::string ToString() const override;
  float ToFloat32() const override { return value_; }
  float Value() const { return value_; }

 private:
  float value_;
};

class OscString : public OscParam {
 public:
  explicit OscString(std::string value) : OscParam(OscType::String), value_(std::move(value)) {}
  OscString(const uint8_t* data, size_t size, size_t& consumed);
  std::string ToString() const override { return value_; }
  const std::string& Value() const { return value_; }

 private:
  std::string value_;
};

// A decoded message; it owns its arguments, in wire order.
struct OscMessage {
  std::string address;
  std::vector<std::unique_ptr<OscParam>> params;
};

// --- Reading ---
// 'i' Int32, 'f' Float32, 's' String, 'b' Blob, anything else Unknown.
OscType TypeFromTag(char tag);
// "" gives no types; a first character other than ',' throws; every later character gives TypeFromTag of it.
std::vector<OscType> ParseTypeTags(const std::string& tags);
// Int32, Float32 and String are read; Blob and Unknown throw "Unsupported or unknown OSC Type.".
std::unique_ptr<OscParam> MakeOscParam(OscType type, const uint8_t* data, size_t size, size_t& consumed);
std::vector<std::unique_ptr<OscParam>> ParseOscParams(const std::vector<OscType>& types, const uint8_t* data,
                                                      size_t size, size_t& consumed);
// One message; bytes after its last argument are ignored. A message without a tag string (or whose bytes
// after the address do not start with ',') has no arguments.
OscMessage ParseOscMessage(const uint8_t* data, size_t size, size_t& consumed);

// --- Writing ---
std::vector<uint8_t> EncodeOscString(const std::string& text);
std::vector<uint8_t> EncodeInt32(int32_t value);
std::vector<uint8_t> EncodeFloat32(float value);
// Int32 'i', Float32 'f', String 's', Blob 'b'; anything else throws.
char TagFromType(OscType type);
// "," followed by the tag of each type.
std::string BuildTypeTags(const std::vector<OscType>& types);
// A whole message: address, tag string (always, "," alone without arguments, as every OSC 1.0 peer expects),
// arguments. Blob arguments throw.
std::vector<uint8_t> EncodeOscMessage(const OscMessage& message);

}  // namespace ridu::osc
