/*
 * Reads and writes the JSON file that ties output path ids to device ids, and picks unused names
 * for paths. Reading checks the file and its size, loads it whole and passes the bytes to the
 * parser, which checks that each value is there and has the right type before using it; refusals
 * are thrown as std::runtime_error. Only the id and the device id are stored, so a path's name
 * does not survive a write and a read. The writer's output parses back to the same pairs.
 */
#include "sfx/output_path_devices.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "sfx/internal/json.h"

namespace ridu::qt {

namespace {

// 16,777,216 bytes; a file of exactly this size is still accepted.
constexpr std::uintmax_t kMaxDeviceFileBytes = 16u << 20;

// The message holds the code, then the text. Type failures pass 0, which RapidJSON uses for "no
// error", so they cannot be mistaken for one of its syntax errors.
[[noreturn]] void ParseFailure(int code, const std::string& text) {
  throw std::runtime_error("The output path config file has a parse error: " + std::to_string(code) + " " + text);
}

// The wrong-type failures the file format leaves open read as parse failures of their own.
[[noreturn]] void TypeFailure(const std::string& what) { ParseFailure(0, what); }

}  // namespace

std::map<std::string, CL::OutputPath> ReadOutputPathDevices(const std::string& path) {
  std::error_code error;
  // With an error code the check does not throw: a folder or an unreachable path is simply not a
  // regular file and gets the same message as a missing one.
  if (!std::filesystem::is_regular_file(path, error)) {
    throw std::runtime_error("The Output path config file " + path + " does not exist.");
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxDeviceFileBytes) TypeFailure("The file is larger than 16 MiB.");
  std::ifstream in(path, std::ios::binary);
  // The file may have gone since the check, or may not be readable.
  if (!in) throw std::runtime_error("The Output path config file " + path + " does not exist.");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseOutputPathDevices(bytes);
}

std::map<std::string, CL::OutputPath> ParseOutputPathDevices(std::string_view bytes) {
  sfx_json::Document document;
  // The length is passed along, so the view need not end in a null character.
  document.Parse<sfx_json::kParseIterativeFlag>(bytes.data(), bytes.size());
  if (document.HasParseError()) {
    ParseFailure(static_cast<int>(document.GetParseError()), sfx_json::GetParseError_En(document.GetParseError()));
  }
  const sfx_json::Value& root = document;
  if (!root.IsObject()) TypeFailure("The root is not an object.");
  const auto paths = root.FindMember("outputpaths");
  if (paths == root.MemberEnd()) {
    throw std::runtime_error(
        "The output path config file does not contain a field called \"outputpaths\" and cannot be read.");
  }
  if (!paths->value.IsArray()) TypeFailure("\"outputpaths\" is not an array.");

  std::map<std::string, CL::OutputPath> result;
  std::string lastId;
  // An id may be empty text, so an empty lastId does not prove that no id has been read.
  bool readAnId = false;
  for (const auto& element : paths->value.GetArray()) {
    if (!element.IsObject()) TypeFailure("An output path is not an object.");
    const auto id = element.FindMember("id");
    if (id == element.MemberEnd()) {
      // Names the last good neighbour, as the faulty element has no id to show. If the second
      // element lacks one after "a", the message speaks of the outputpath after the one with id a.
      const std::string lead = readAnId ? "The outputpath after the outputpath with id " : "The first outputpath found ";
      throw std::runtime_error(lead + lastId + " " + " does not have an id. Failing.");
    }
    if (!id->value.IsString()) TypeFailure("An output path's \"id\" is not text.");
    // Taking the length from the value keeps an id whole even if it contains a null character.
    lastId.assign(id->value.GetString(), id->value.GetStringLength());
    readAnId = true;
    const auto hwid = element.FindMember("hwid");
    if (hwid == element.MemberEnd()) {
      throw std::runtime_error("The outputpath with id " + lastId + " " + " does not have a hwid. Failing.");
    }
    if (!hwid->value.IsString()) TypeFailure("An output path's \"hwid\" is not text.");
    CL::OutputPath path;
    path.id = lastId;
    path.deviceId.assign(hwid->value.GetString(), hwid->value.GetStringLength());
    // When an id occurs twice, the later element wins.
    result.insert_or_assign(lastId, std::move(path));
  }
  return result;
}

std::string EncodeOutputPathDevices(const std::vector<CL::OutputPath>& rows) {
  std::map<std::string, std::string> byId;
  // Later rows replace earlier ones with the same id, as in the parser. The map also sorts by id,
  // so the order of the rows does not change the text.
  for (const CL::OutputPath& row : rows) byId.insert_or_assign(row.id, row.deviceId);
  sfx_json::StringBuffer buffer;
  sfx_json::Writer<sfx_json::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("outputpaths");
  writer.StartArray();
  for (const auto& [id, deviceId] : byId) {
    writer.StartObject();
    writer.Key("id");
    writer.String(id.data(), static_cast<sfx_json::SizeType>(id.size()));
    writer.Key("hwid");
    writer.String(deviceId.data(), static_cast<sfx_json::SizeType>(deviceId.size()));
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// A row named exactly like name counts as number 1, and one with a number after it counts as that
// number; the result is one above the highest. "Main", "Main 4" and "Mainstage" give "Main 5",
// "Main" alone gives "Main 2", and without a match name comes back unchanged. Gaps are not filled.
std::string UniquePathName(const std::vector<CL::OutputPath>& rows, const std::string& name) {
  bool matched = false;
  uint64_t highest = 0;
  for (const CL::OutputPath& row : rows) {
    const std::string& candidate = row.name;
    if (candidate.compare(0, name.size(), name) != 0 || candidate.size() < name.size()) continue;
    if (candidate.size() == name.size()) {
      matched = true;
      highest = std::max<uint64_t>(highest, 1);
      continue;
    }
    const char space = candidate[name.size()];
    // Exactly one white-space character may stand before the number: in "Main  3" the second space
    // fails the digit test below.
    if (space != ' ' && space != '\t' && space != '\n' && space != '\v' && space != '\f' && space != '\r') continue;
    const char* first = candidate.data() + name.size() + 1;
    const char* last = candidate.data() + candidate.size();
    if (first == last) continue;
    bool digits = true;
    for (const char* c = first; c != last; ++c) digits = digits && *c >= '0' && *c <= '9';
    if (!digits) continue;
    uint64_t value = 0;
    // Leading zeros are accepted, so "Main 007" counts as 7.
    const auto [end, error] = std::from_chars(first, last, value);
    // Beyond 64 bits (or at the very top, where one more would wrap) the row does not match.
    if (error != std::errc() || end != last || value == std::numeric_limits<uint64_t>::max()) continue;
    matched = true;
    highest = std::max(highest, value);
  }
  if (!matched) return name;
  return name + " " + std::to_string(highest + 1);
}

}  // namespace ridu::qt
