#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "ridu_security/cipher.h"

namespace ridu_sec::testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& bytes);
// n bytes of a fixed pattern that differs from byte to byte.
Bytes Pattern(std::size_t n, uint8_t seed = 1);
void WriteFile(const std::string& path, const Bytes& bytes);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace ridu_sec::testing_support
