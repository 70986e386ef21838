#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ridu_core/data_vector.h"
#include "ridu_core/show_record.h"

namespace ridu {

// text made safe as one file or folder name on every platform: each byte that is a control character or one
// of < > : " / \ | ? * becomes "_", as do trailing dots and spaces; "", "." and ".." become "_". Other bytes
// (UTF-8 included) are kept, so distinct safe names stay distinct.
std::string ForceAllowed(const std::string& text);

// Writes the bytes to path, replacing an existing file: written to a temporary file next to it (ending in
// ".tmp") and renamed over it, so a reader never sees half a file. Failures throw utilo::IoError naming path.
// Safe to call from several threads for different paths.
void WriteBinaryFile(const std::string& path, const uint8_t* data, size_t size);
void WriteBinaryFile(const std::string& path, const ridu::core::DataVector& bytes);

// The last-modified time of a file in whole seconds since 1970-01-01 UTC. A missing or unreadable file
// throws utilo::IoError naming it.
int64_t GetFileLastModifiedTime(const std::string& path);

// A credential (hash or director code) as lower-case hex text, as the web service expects it.
std::string CredentialHashToHexString(const ShowCredentials& credentials);

// The credential type as decimal text: "0", "1", "2" (any other value as its number).
std::string CredentialTypeToString(CredentialType type);
// "0", "1" or "2"; any other text throws std::invalid_argument naming it.
CredentialType CredentialTypeFromString(const std::string& text);

}  // namespace ridu
