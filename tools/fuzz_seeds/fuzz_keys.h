#pragma once

// Fixed keys of the fuzz targets and their seeds: a target enciphers (or deciphers) its input under these, so
// the seeds the generator writes under the same keys read as valid files.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ridu_fuzz {

inline std::vector<uint8_t> FuzzKey(size_t size, uint8_t seed) {
    std::vector<uint8_t> key(size);
    for (size_t i = 0; i < size; ++i) key[i] = static_cast<uint8_t>(seed + 13 * i);
    return key;
}

// The show's first, second and third key.
inline std::vector<uint8_t> FirstKey() { return FuzzKey(32, 1); }
inline std::vector<uint8_t> SecondKey() { return FuzzKey(16, 2); }
inline std::vector<uint8_t> ThirdKey() { return FuzzKey(16, 3); }

}  // namespace ridu_fuzz
