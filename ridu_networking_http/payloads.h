#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The records the web service answers with, and their parsers.
//
// A parser takes the whole answer text, checks every member it reads before reading it, and either fills the
// record completely or throws PayloadError naming what was wrong; it never reads past the text and never
// leaves a half-filled record to the caller (the request layer keeps the payload empty on a throw).
// Integers are read only when they are JSON integers in the 64-bit signed range; any other value reads as 0.
namespace ridu::networking {

class PayloadError : public std::runtime_error {
 public:
  explicit PayloadError(const std::string& what);
  ~PayloadError() override;
};

// The largest file size a file list may give (2^62 bytes): sizes stay far from overflow in every sum.
inline constexpr int64_t kMaxListedFileSize = int64_t{1} << 62;

// The deepest nesting of arrays and objects an answer may have; the service's own answers nest three levels.
// A deeper answer is refused before it is parsed, at the cost of one pass over its text.
inline constexpr int kMaxAnswerNesting = 64;

// One file of the show on the service.
struct FileInfo {
  std::string cloud_id;
  std::string file_type;
  int64_t original_file_created = 0;  // seconds since 1970-01-01 UTC
  int64_t file_uploaded = 0;          // seconds since 1970-01-01 UTC
  int64_t size = 0;                   // bytes of the server copy; 0 to kMaxListedFileSize (else refused)
  std::string checksum;
  std::string checksum_type;
  std::string key;  // hex text
  std::string etype;
  std::string link;
  std::string recommended_filename;  // empty when absent or null
  std::string recommended_location;  // empty when absent or null
  int32_t major_version = 0;
  int32_t minor_version = 0;

  bool operator==(const FileInfo&) const = default;
};

struct FileInfoList {
  std::vector<FileInfo> files;
  std::string customer_name;
  std::string show_name;
  std::string license_id;  // the show's identifier on the service

  bool operator==(const FileInfoList&) const = default;
};

struct ChangelogInfo {
  uint8_t major = 0;  // low byte of the JSON integer
  uint8_t minor = 0;
  int32_t update_time = 0;  // seconds since 1970-01-01 UTC

  bool operator==(const ChangelogInfo&) const = default;
};

struct ChangelogInfoList {
  std::vector<ChangelogInfo> logs;

  bool operator==(const ChangelogInfoList&) const = default;
};

struct ChangelogFullInfo {
  uint8_t major = 0;
  uint8_t minor = 0;
  int32_t update_time = 0;
  std::string download_link;
  std::string key;  // hex text
  std::string etype;
  std::string recommendedFilename;  // empty when absent or null

  bool operator==(const ChangelogFullInfo&) const = default;
};

struct ShowInfo {
  std::string customer_name;
  std::string show_name;
  std::string license_id;
  std::string license_type;  // credential type as text

  bool operator==(const ShowInfo&) const = default;
};

// The answer to an upload carries nothing: its presence means status 200.
struct UploadResult {
  bool operator==(const UploadResult&) const = default;
};

// The six parsers. Each replaces `out` only when the whole text parsed; throws PayloadError otherwise.
void ParsePayload(std::string_view text, FileInfoList& out);
void ParsePayload(std::string_view text, ChangelogInfoList& out);
void ParsePayload(std::string_view text, ChangelogFullInfo& out);
void ParsePayload(std::string_view text, ChangelogInfo& out);
void ParsePayload(std::string_view text, ShowInfo& out);
void ParsePayload(std::string_view text, UploadResult& out);  // accepts any text, an empty one too

}  // namespace ridu::networking
