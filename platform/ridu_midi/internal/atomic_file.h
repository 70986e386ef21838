#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace ridu_midi::internal {

// Writes bytes to a temporary file beside path, flushes it to disk, then renames it over path, so a failure
// leaves the previous file as it was. Failures throw utilo::IoError "Cannot <verb> the <what> \"<path>\": ..."
// and remove the temporary file.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const std::string& what);

}  // namespace ridu_midi::internal
