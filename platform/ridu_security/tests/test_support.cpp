/*
 * Helpers for the tests: a temporary folder that cleans up after itself, hexadecimal conversion,
 * repeatable test data and file writing.
 */
#include "test_support.h"

#include <fstream>
#include <stdexcept>

namespace ridu_sec::testing_support {

TempFolder::TempFolder() {
    // Eight random bytes become 16 digits in the folder name, which keeps tests running at the
    // same time apart.
    const Bytes tag = GenerateRandomVector(8);
    path_ = std::filesystem::temp_directory_path() / ("ridu_security_test_" + ToHex(tag));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
}

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // An odd last digit is dropped: "ABC" gives the single byte AB.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::string ToHex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

Bytes Pattern(std::size_t n, uint8_t seed) {
    Bytes out(n);
    uint32_t x = seed;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, as the low bits of such a generator repeat after short periods.
        // Seed 1 gives 198 first.
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so it is caught here.
    if (!file) {
        throw std::runtime_error("cannot write test file " + path);
    }
}

void WriteFile(const std::string& path, const std::string& text) { WriteFile(path, Bytes(text.begin(), text.end())); }

}  // namespace ridu_sec::testing_support
