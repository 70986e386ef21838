#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <streambuf>

namespace ridu::networking::internal {

// A read-only stream over bytes owned by someone else, for the cipher functions that read from a stream.
// The bytes must outlive the stream.
class membuf : public std::streambuf {
 public:
  membuf(const uint8_t* data, size_t size) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
    setg(begin, begin, begin + size);
  }
};

class memstream : private membuf, public std::istream {
 public:
  memstream(const uint8_t* data, size_t size) : membuf(data, size), std::istream(static_cast<membuf*>(this)) {}
};

}  // namespace ridu::networking::internal
