#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ridu_sec {

using Sha256Digest = std::array<uint8_t, 32>;

// SHA-256 of n bytes at data (data may be null when n is 0). Thread-safe.
Sha256Digest Sha256(const uint8_t* data, std::size_t n);

inline Sha256Digest Sha256(const std::vector<uint8_t>& data) { return Sha256(data.data(), data.size()); }

// SHA-256 of data given in pieces: Add any number of times, then Finish once. One thread at a time.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void Add(const uint8_t* data, std::size_t n);
    // The digest of everything added; the hasher is spent afterwards (a second Finish throws std::logic_error).
    Sha256Digest Finish();

private:
    void* handle_ = nullptr;  // the cipher library's digest handle
};

}  // namespace ridu_sec
