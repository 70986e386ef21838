#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ridu_core/cl_records.h"

namespace ridu::qt {

// The show folder's "outputpathdevices.json": which device of this machine plays each output path. JSON,
// compact: {"outputpaths":[{"id":<path id>,"hwid":<device id>},...]}, elements sorted by id in byte order,
// "hwid" empty for the default device; the path names are not stored.
inline constexpr char kOutputPathDevicesFileName[] = "outputpathdevices.json";

// Reads the device file at path: path id to a path carrying only its id and device id. A later element with
// the same id replaces an earlier one. Every failure throws std::runtime_error with the reader's text (no file,
// parse error, no "outputpaths", an element without "id" or "hwid"); wrong JSON types (root not an object,
// "outputpaths" not an array, an element not an object, "id" or "hwid" not text) and files above 16 MiB are
// parse failures. Any thread.
std::map<std::string, CL::OutputPath> ReadOutputPathDevices(const std::string& path);
// The same over the file's bytes (after the existence check).
std::map<std::string, CL::OutputPath> ParseOutputPathDevices(std::string_view bytes);

// The file's bytes for rows: one element per id (sorted; of a repeated id the later row wins).
std::string EncodeOutputPathDevices(const std::vector<CL::OutputPath>& rows);

// A new path name that no row holds: name itself when no row's name is name, optionally followed by one
// white-space character and decimal digits; else name, a blank and one more than the highest number seen
// (the bare name counting as 1). A number beyond 64 bits makes its row not match. Case-sensitive; name is
// plain text, never a pattern.
std::string UniquePathName(const std::vector<CL::OutputPath>& rows, const std::string& name);

}  // namespace ridu::qt
