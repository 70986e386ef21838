#pragma once

#include <string>

#include "ridu_security/cipher.h"

namespace ridu_sec {

// The key material of one show. first is 32 bytes, second and third are 16 bytes each.
struct ShowKeyData {
    Bytes first;
    Bytes second;
    Bytes third;

    bool operator==(const ShowKeyData&) const = default;
};

inline constexpr std::size_t kShowKeyFirstSize = 32;
inline constexpr std::size_t kShowKeySecondSize = 16;
inline constexpr std::size_t kShowKeyThirdSize = 16;

// Reads a show key file: three lines of hexadecimal digits (either case) holding the first, second and third
// key, 32, 16 and 16 bytes. Surrounding blanks, CR-LF line ends and blank lines after the third key are
// accepted; anything else is refused. A file that cannot be read or is malformed throws utilo::IoError whose
// message names the file and, when malformed, the offending line.
ShowKeyData read_show_key_file(const std::string& path);

// Writes keys in the form read_show_key_file reads (lower-case hex, one key per line) to a temporary file
// beside path and renames it over path, so a reader never sees half a file. Keys of the wrong sizes throw
// std::invalid_argument; a failed write throws utilo::IoError naming the file, leaving any old file in place.
void write_show_key_file(const std::string& path, const ShowKeyData& keys);

}  // namespace ridu_sec
