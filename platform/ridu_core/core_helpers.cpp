/*
 * Makes text usable as a file name, writes whole files, reads modification times, and turns
 * credentials and their types into text. The helpers keep no state between calls; each works from
 * its arguments alone, and the vector form of WriteBinaryFile hands over to the pointer form.
 */
#include "ridu_core/core_helpers.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "utilo/atomic_file.h"
#include "utilo/errors.h"

namespace ridu {
namespace {

// Takes an unsigned char because plain char may be signed: a UTF-8 byte such as 0xC3 would then be
// negative, fall below 0x20 and be replaced.
bool IsForbiddenInFileName(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string ForceAllowed(const std::string& text) {
    // Without this line "" would stay empty and ".." would come out of the last loop as "__".
    if (text.empty() || text == "." || text == "..") return "_";
    std::string safe = text;
    // Replaces byte for byte, so the length stays the same: "a/b. " becomes "a_b. " here and
    // "a_b__" after the trailing pass.
    for (char& c : safe) {
        if (IsForbiddenInFileName(static_cast<unsigned char>(c))) c = '_';
    }
    // Trailing dots and blanks vanish from names on some file systems, which would merge distinct names.
    for (auto it = safe.rbegin(); it != safe.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
    return safe;
}

void WriteBinaryFile(const std::string& path, const uint8_t* data, size_t size) {
    try {
        utilo::WriteFileAtomically(path, std::span<const uint8_t>(data, size));
    } catch (const utilo::AtomicWriteError& error) {
        switch (error.step()) {
            case utilo::AtomicWriteError::Step::Create:
                throw utilo::IoError("The file \"" + path + "\" could not be written: its temporary file could not be "
                                     "created: " + error.reason() + ".");
            case utilo::AtomicWriteError::Step::Write:
                throw utilo::IoError("The file \"" + path + "\" could not be written: " + error.reason() + ".");
            case utilo::AtomicWriteError::Step::Replace:
                break;
        }
        // Reached for a Replace failure through the break above: the caught exception goes on with
        // its own type and message.
        throw;
    }
}

void WriteBinaryFile(const std::string& path, const ridu::core::DataVector& bytes) {
    WriteBinaryFile(path, bytes.data(), bytes.size());
}

int64_t GetFileLastModifiedTime(const std::string& path) {
    std::error_code error;
    // This overload reports a failure through error instead of throwing, so fileTime means nothing
    // until error has been tested.
    const auto fileTime = std::filesystem::last_write_time(path, error);
    if (error) {
        throw utilo::IoError("The modification time of \"" + path + "\" could not be read: " + error.message() + ".");
    }
    // The epoch of the file clock differs between platforms, so the time is moved to the system
    // clock, which counts from 1970. floor rounds towards the past: half a second before 1970
    // gives -1, where a plain duration_cast would give 0.
    const auto systemTime = std::chrono::file_clock::to_sys(fileTime);
    return std::chrono::floor<std::chrono::seconds>(systemTime).time_since_epoch().count();
}

std::string CredentialHashToHexString(const ShowCredentials& credentials) {
    return ridu::core::convertVecToHex(credentials.data(), credentials.size());
}

std::string CredentialTypeToString(CredentialType type) {
    return std::to_string(static_cast<int32_t>(type));
}

// Compares the whole text, so "", "01" and " 1" are refused.
CredentialType CredentialTypeFromString(const std::string& text) {
    if (text == "0") return CredentialType::General;
    if (text == "1") return CredentialType::Drossick;
    if (text == "2") return CredentialType::Pallado;
    throw std::invalid_argument("\"" + text + "\" is not a known credential type.");
}

}  // namespace ridu
