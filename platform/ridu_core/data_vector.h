#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ridu::core {

// A byte buffer: data() and size() as std::vector gives them. Keys, credential hashes, file contents.
using DataVector = std::vector<uint8_t>;

// Hex text to bytes, two digits per byte, either case, no prefix and no separators; "" gives no bytes.
// An odd length or a character that is not a hex digit throws std::invalid_argument naming the position.
DataVector convertHexToVec(const std::string& hex);

// The same as convertHexToVec; the name the web client uses.
DataVector convertHexToVecDV(const std::string& hex);

// Bytes to lower-case hex text, two digits per byte.
std::string convertVecToHex(const uint8_t* data, size_t size);
std::string convertVecToHex(const DataVector& bytes);

}  // namespace ridu::core

using ridu::core::convertHexToVec;
using ridu::core::convertHexToVecDV;
