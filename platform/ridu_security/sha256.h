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

}  // namespace ridu_sec
