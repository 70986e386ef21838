/*
 * Turns the text of a service answer into a payload record. Apart from the UploadResult overload,
 * a parser first has ParseDocument check the nesting, the JSON syntax and the root type, then
 * picks members out of the resulting tree through small helpers. Wrong text members and containers
 * throw PayloadError with the member and its place in the message, while a missing or mistyped
 * integer silently becomes 0. The output is assigned as the last step, so a throw leaves the
 * caller's record as it was.
 */
#include "ridu_networking_http/payloads.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace ridu::networking {

PayloadError::PayloadError(const std::string& what) : std::runtime_error(what) {}
PayloadError::~PayloadError() = default;

namespace {

using Value = rapidjson::Value;

// Whether the arrays and objects of a JSON text nest deeper than kMaxAnswerNesting, counted outside strings.
// A text that is not JSON is counted as far as it goes (the parser refuses it anyway).
bool NestsTooDeep(std::string_view text) {
  // Counts the containers open at one moment, not their total: "[[],[]]" peaks at 2.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Without this skip the quote in "a\"[" would end the string early and the bracket after
        // it would count. A backslash at the very end moves i past the text, and the loop test
        // then stops.
        ++i;  // the escaped character, a quote included
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With the limit at 64, the 64th open bracket still passes and the 65th returns true.
      if (++depth > kMaxAnswerNesting) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test keeps stray closing brackets from driving the count negative, which
      // would let later openings exceed the limit unnoticed.
      --depth;
    }
  }
  return false;
}

rapidjson::Document ParseDocument(std::string_view text) {
  // A deeply nested text costs the parser memory and time in proportion to its depth (millions of "[" in an
  // answer of a few MiB) for an answer that is refused anyway: refuse it before parsing.
  if (NestsTooDeep(text)) {
    throw PayloadError("The answer nests arrays or objects deeper than " + std::to_string(kMaxAnswerNesting) +
                       " levels.");
  }
  rapidjson::Document doc;
  // Length-bounded parse: the text need not be NUL-terminated. Trailing bytes other than white space are an
  // error of RapidJSON's own (the root must be singular). Iterative: a deeply nested answer costs heap, never
  // the stack (the recursive parser overflows it on a few hundred thousand "[").
  doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (doc.HasParseError()) {
    throw PayloadError(std::string("The answer is not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                       " at offset " + std::to_string(doc.GetErrorOffset()) + ".");
  }
  // The parsers call FindMember on the root without a further check, and RapidJSON allows that on
  // objects only.
  if (!doc.IsObject()) {
    throw PayloadError("The answer is not a JSON object.");
  }
  // The parse copied the strings into the document, so the tree no longer depends on the text.
  // References and pointers the helpers return point into this tree, so a caller must keep the
  // document alive while using them.
  return doc;
}

const Value& RequireObject(const Value& parent, const char* key, const char* where) {
  const auto it = parent.FindMember(key);
  if (it == parent.MemberEnd() || !it->value.IsObject()) {
    throw PayloadError(std::string("The answer has no object \"") + key + "\" in " + where + ".");
  }
  return it->value;
}

std::string RequireString(const Value& object, const char* key, const char* where) {
  const auto it = object.FindMember(key);
  if (it == object.MemberEnd() || !it->value.IsString()) {
    throw PayloadError(std::string("The answer has no text \"") + key + "\" in " + where + ".");
  }
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

// Absent or null: empty. Any other non-string is refused.
std::string OptionalString(const Value& object, const char* key, const char* where) {
  const auto it = object.FindMember(key);
  if (it == object.MemberEnd() || it->value.IsNull()) {
    return {};
  }
  if (!it->value.IsString()) {
    throw PayloadError(std::string("The answer's \"") + key + "\" in " + where + " is not text.");
  }
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

int64_t IntegerOrZero(const Value& object, const char* key) {
  const auto it = object.FindMember(key);
  // Text such as "3", a fraction such as 3.0 and a number beyond the signed 64-bit range all fail
  // this test. A caller therefore cannot tell a real 0 from a missing or unusable value.
  if (it == object.MemberEnd() || !it->value.IsInt64()) {
    return 0;
  }
  return it->value.GetInt64();
}

// An absent array is empty; a present value that is not an array is refused.
const Value* OptionalArray(const Value& object, const char* key, const char* where) {
  const auto it = object.FindMember(key);
  if (it == object.MemberEnd()) {
    return nullptr;
  }
  // Unlike OptionalString, a null counts as present here and is refused.
  if (!it->value.IsArray()) {
    throw PayloadError(std::string("The answer's \"") + key + "\" in " + where + " is not a list.");
  }
  return &it->value;
}

ChangelogInfo ReadChangelogInfo(const Value& object) {
  ChangelogInfo info;
  // The mask keeps the low byte: 258 becomes 2 and -1 becomes 255, with no error.
  info.major = static_cast<uint8_t>(IntegerOrZero(object, "major") & 0xff);
  info.minor = static_cast<uint8_t>(IntegerOrZero(object, "minor") & 0xff);
  info.update_time = static_cast<int32_t>(IntegerOrZero(object, "update_time"));
  return info;
}

FileInfo ReadFileInfo(const Value& value, size_t index) {
  // Messages count from 1, so index 0 is reported as "file 1".
  const std::string where = "file " + std::to_string(index + 1);
  if (!value.IsObject()) {
    throw PayloadError("The answer's " + where + " is not an object.");
  }
  // Points into the local string above, which must stay unchanged until the last helper call.
  const char* w = where.c_str();
  FileInfo file;
  file.cloud_id = RequireString(value, "cloud_id", w);
  file.file_type = RequireString(value, "file_type", w);
  file.original_file_created = IntegerOrZero(value, "original_file_created");
  file.file_uploaded = IntegerOrZero(value, "file_uploaded");
  file.size = IntegerOrZero(value, "size");
  // A missing size has already become 0 and passes; -1 is refused and exactly 2^62 is accepted.
  if (file.size < 0 || file.size > kMaxListedFileSize) {
    throw PayloadError("The answer's " + where + " has the size " + std::to_string(file.size) +
                       ", outside 0 to 2^62 bytes.");
  }
  file.checksum = RequireString(value, "checksum", w);
  file.checksum_type = RequireString(value, "checksum_type", w);
  file.key = RequireString(value, "key", w);
  file.etype = RequireString(value, "etype", w);
  file.link = RequireString(value, "link", w);
  file.recommended_filename = OptionalString(value, "recommended_filename", w);
  file.recommended_location = OptionalString(value, "recommended_location", w);
  file.major_version = static_cast<int32_t>(IntegerOrZero(value, "major_version"));
  file.minor_version = static_cast<int32_t>(IntegerOrZero(value, "minor_version"));
  return file;
}

}  // namespace

void ParsePayload(std::string_view text, FileInfoList& out) {
  const rapidjson::Document doc = ParseDocument(text);
  FileInfoList list;
  // An absent "files" gives an empty list, yet the three text members below are still required.
  // One bad entry throws and discards the whole list, not just that entry.
  if (const Value* files = OptionalArray(doc, "files", "the file list")) {
    list.files.reserve(files->Size());
    for (rapidjson::SizeType i = 0; i < files->Size(); ++i) {
      list.files.push_back(ReadFileInfo((*files)[i], i));
    }
  }
  list.customer_name = RequireString(doc, "customer_name", "the file list");
  list.show_name = RequireString(doc, "show_name", "the file list");
  list.license_id = RequireString(doc, "license_id", "the file list");
  out = std::move(list);
}

void ParsePayload(std::string_view text, ChangelogInfoList& out) {
  const rapidjson::Document doc = ParseDocument(text);
  ChangelogInfoList list;
  const auto result = doc.FindMember("result");
  // A missing "result" means no logs here, whereas the ChangelogFullInfo overload treats it as an
  // error.
  if (result != doc.MemberEnd()) {
    if (!result->value.IsObject()) {
      throw PayloadError("The answer's \"result\" is not an object.");
    }
    if (const Value* logs = OptionalArray(result->value, "available_logs", "\"result\"")) {
      for (rapidjson::SizeType i = 0; i < logs->Size(); ++i) {
        if (!(*logs)[i].IsObject()) {
          throw PayloadError("The answer's log " + std::to_string(i + 1) + " is not an object.");
        }
        list.logs.push_back(ReadChangelogInfo((*logs)[i]));
      }
    }
  }
  out = std::move(list);
}

void ParsePayload(std::string_view text, ChangelogFullInfo& out) {
  const rapidjson::Document doc = ParseDocument(text);
  const Value& result = RequireObject(doc, "result", "the answer");
  ChangelogFullInfo info;
  // Reuses the reader of the list entries, so the version numbers follow the same low-byte rule.
  const ChangelogInfo version = ReadChangelogInfo(result);
  info.major = version.major;
  info.minor = version.minor;
  info.update_time = version.update_time;
  info.download_link = RequireString(result, "download_link", "\"result\"");
  info.key = RequireString(result, "key", "\"result\"");
  info.etype = RequireString(result, "etype", "\"result\"");
  info.recommendedFilename = OptionalString(result, "recommendedFilename", "\"result\"");
  out = std::move(info);
}

void ParsePayload(std::string_view text, ChangelogInfo& out) {
  const rapidjson::Document doc = ParseDocument(text);
  // The fields are read from the root itself, not from "result". Since absent integers become 0,
  // the answer {} gives a record of zeros rather than an error.
  out = ReadChangelogInfo(doc);
}

void ParsePayload(std::string_view text, ShowInfo& out) {
  const rapidjson::Document doc = ParseDocument(text);
  const Value& show = RequireObject(doc, "show_info", "the answer");
  ShowInfo info;
  info.customer_name = RequireString(show, "customer_name", "\"show_info\"");
  info.show_name = RequireString(show, "show_name", "\"show_info\"");
  info.license_id = RequireString(show, "license_id", "\"show_info\"");
  info.license_type = RequireString(show, "license_type", "\"show_info\"");
  out = std::move(info);
}

void ParsePayload(std::string_view, UploadResult& out) {
  // The text is not looked at, so this overload does not fail on an empty or non-JSON body.
  out = UploadResult{};
}

}  // namespace ridu::networking
