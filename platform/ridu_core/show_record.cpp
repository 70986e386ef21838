/*
 * Keeps the shows of one data folder in a map by identifier, mirrors that map to a JSON file on
 * request, and gives each added show a folder with a key file derived from the show's own data.
 * Construction reads the JSON file, or starts empty when there is none. Adding a record touches
 * the disk at once for its folder and key file, but the map and the current mark reach the records
 * file only through Save. Show folder paths are not saved; they are worked out again on loading
 * and adding, so the file does not depend on where the data folder lies.
 */
#include "ridu_core/show_record.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "ridu_core/core_helpers.h"
#include "ridu_core/directories.h"
#include "ridu_security/sha256.h"
#include "ridu_security/show_key_file.h"
#include "utilo/errors.h"
#include "utilo/path.h"

namespace {

// Save writes this number and Load_ refuses anything above it. With 1 here, a file marked 2 counts
// as newer and one marked 0 as invalid. Raising it also means teaching Load_ the older layouts,
// since it lets every value from 1 up to this one through.
constexpr int kRecordsFormatVersion = 1;

[[noreturn]] void ThrowMissingId() {
    throw std::out_of_range("invalid map<K, T> key");
}

// Writes the size as four bytes, lowest first, then the data: 300 (0x012C) becomes 2C 01 00 00.
// The shifts fix the byte order whatever the machine's own order is, which the shared keys depend
// on. Empty data still adds its four zero bytes.
void AppendLengthPrefixed(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
    const auto n = static_cast<uint32_t>(size);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((n >> shift) & 0xFF));
    out.insert(out.end(), data, data + size);
}

// SHA-256 over (label, hash, identifier), each length-prefixed so that no two inputs share a message.
ridu_sec::Sha256Digest DeriveKeyDigest(const std::string& label, const ShowRecord& record) {
    // The order of the three parts and the width of the prefixes are part of the key derivation.
    // Changing either gives new machines other keys than those already stored in existing key
    // files.
    std::vector<uint8_t> message;
    AppendLengthPrefixed(message, reinterpret_cast<const uint8_t*>(label.data()), label.size());
    AppendLengthPrefixed(message, record.GetCredentials().data(), record.GetCredentials().size());
    const std::string& id = record.GetIdentifier();
    AppendLengthPrefixed(message, reinterpret_cast<const uint8_t*>(id.data()), id.size());
    return ridu_sec::Sha256(message);
}

// The show's keys follow from its credential hash and identifier alone, so every machine of a cast that
// downloads the show writes the same key file and can read the others' changelogs.
ridu_sec::ShowKeyData DeriveShowKeys(const ShowRecord& record) {
    // Only the last digit of the label differs, which is enough to give three unrelated digests
    // from the same hash and identifier.
    const auto first = DeriveKeyDigest("ridu show key 1", record);
    const auto second = DeriveKeyDigest("ridu show key 2", record);
    const auto third = DeriveKeyDigest("ridu show key 3", record);
    ridu_sec::ShowKeyData keys;
    // The first key takes all 32 bytes of its digest, the other two only the leading part. Their
    // size constants must not exceed 32, or the ranges would run past the digest.
    keys.first.assign(first.begin(), first.end());
    keys.second.assign(second.begin(), second.begin() + ridu_sec::kShowKeySecondSize);
    keys.third.assign(third.begin(), third.begin() + ridu_sec::kShowKeyThirdSize);
    return keys;
}

}  // namespace

ShowRecordFileError::ShowRecordFileError(const std::string& message) : std::runtime_error(message) {}
ShowRecordFileError::~ShowRecordFileError() = default;

// Both times start out equal; AddRecord puts back the older created time when the show is already
// known. The director code and the show folder stay empty here.
ShowRecord::ShowRecord(std::string identifier, std::string showName, std::string customerName,
                       CredentialType type, ShowCredentials credentials, int64_t time)
    : identifier_(std::move(identifier)),
      showName_(std::move(showName)),
      customerName_(std::move(customerName)),
      credentialType_(type),
      credentials_(std::move(credentials)),
      createdTime_(time),
      updatedTime_(time) {}

// Without the empty check, a record that has no folder yet would yield a bare file name, which
// would be resolved against the working directory.
std::string ShowRecord::GetKeyFilePath() const {
    return showFolder_.empty() ? std::string() : utilo::path::Join(showFolder_, ShowRecordStore::kKeyFileName);
}

// folder_ has to be set before Load_ runs, because Load_ builds its paths from it.
ShowRecordStore::ShowRecordStore(const std::string& folder) : folder_(folder) {
    if (folder.empty()) throw std::invalid_argument("The show records need a data folder.");
    Load_();
}

std::string ShowRecordStore::GetRecordsFilePath() const {
    return utilo::path::Join(folder_, kRecordsFileName);
}

std::string ShowRecordStore::GetFolderForRecord(const ShowRecord& record) {
    return ridu::ForceAllowed(record.GetCustomerName()) + "_" + ridu::ForceAllowed(record.GetShowName()) + "_" +
           ridu::ForceAllowed(record.GetIdentifier());
}

std::string ShowRecordStore::GetShowFolderForRecord(const ShowRecord& record) const {
    return utilo::path::Join(folder_, GetFolderForRecord(record));
}

ShowRecord ShowRecordStore::AddRecord(const ShowRecord& record) {
    if (record.IsEmpty()) throw std::invalid_argument("A show record needs an identifier.");
    ShowRecord stored = record;
    // A created time of 0 counts as unknown and is not carried over. Example: a show stored at
    // time 100 and added again with both times 500 ends up created at 100 and updated at 500.
    const auto existing = records_.find(record.GetIdentifier());
    if (existing != records_.end() && existing->second.GetCreatedTime() != 0) {
        stored.SetCreatedTime(existing->second.GetCreatedTime());
    }
    // Folder and key file come before the map, so when either fails and throws, the map still
    // holds what it held before.
    PlaceRecord_(stored);
    records_[stored.GetIdentifier()] = stored;
    return stored;
}

ShowRecord ShowRecordStore::SetCurrentRecord(const ShowRecord& record) {
    ShowRecord stored = AddRecord(record);
    // Set only after AddRecord has returned, so a failed add leaves the earlier show current.
    currentId_ = stored.GetIdentifier();
    return stored;
}

void ShowRecordStore::RemoveRecord(const std::string& identifier) {
    if (records_.erase(identifier) == 0) ThrowMissingId();
    // Current_ relies on the mark naming a record in the map, and Load_ refuses a file in which it
    // does not, so the mark has to go together with its record.
    if (currentId_ == identifier) currentId_.clear();
}

bool ShowRecordStore::HasRecord(const std::string& identifier) const {
    return records_.count(identifier) != 0;
}

ShowRecord ShowRecordStore::GetRecord(const std::string& identifier) const {
    const auto it = records_.find(identifier);
    if (it == records_.end()) ThrowMissingId();
    return it->second;
}

// The map compares identifiers as text, so "10" comes before "2".
std::vector<ShowRecord> ShowRecordStore::GetRecords() const {
    std::vector<ShowRecord> out;
    out.reserve(records_.size());
    for (const auto& [id, record] : records_) out.push_back(record);
    return out;
}

// The returned reference points into the map and lasts only as long as the record stays there,
// which is why the public getters hand out copies.
const ShowRecord& ShowRecordStore::Current_() const {
    if (currentId_.empty()) {
        throw std::runtime_error("No show is selected in the show records of \"" + folder_ + "\".");
    }
    return records_.at(currentId_);
}

ShowRecord ShowRecordStore::GetCurrentShowRecord() const {
    return Current_();
}

std::filesystem::path ShowRecordStore::GetCurrentShowFolderPath() const {
    return std::filesystem::path(Current_().GetShowFolder());
}

std::string ShowRecordStore::GetCurrentKeyFilePath() const {
    return Current_().GetKeyFilePath();
}

// The keys are read from the file on each call and not derived again, so a key file that was
// already in place decides.
ridu_sec::ShowKeyData ShowRecordStore::GetCurrentShowKeys() const {
    return ridu_sec::read_show_key_file(GetCurrentKeyFilePath());
}

void ShowRecordStore::PlaceRecord_(ShowRecord& record) const {
    record.SetShowFolder(GetShowFolderForRecord(record));
    ridu::MakeDirectoryIfNeeded(record.GetShowFolder());
    const std::string keyFile = record.GetKeyFilePath();
    std::error_code error;
    // exists() returns false both for a missing file and for a failed check. The error has to be
    // tested first, or a failed check would be taken for a missing key file and lead to a write.
    const bool exists = std::filesystem::exists(keyFile, error);
    if (error) throw utilo::IoError("The key file \"" + keyFile + "\" could not be checked: " + error.message() + ".");
    // An existing key file is kept even when the record comes back with another credential hash,
    // so changelogs enciphered with its keys stay readable.
    if (!exists) ridu_sec::write_show_key_file(keyFile, DeriveShowKeys(record));
}

// The whole text is built in memory before the disk is touched. Load_ requires each member written
// here under the same name.
void ShowRecordStore::Save() const {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("version");
    writer.Int(kRecordsFormatVersion);
    writer.Key("current");
    writer.String(currentId_.data(), static_cast<rapidjson::SizeType>(currentId_.size()));
    writer.Key("records");
    writer.StartArray();
    for (const auto& [id, record] : records_) {
        const auto text = [&](const char* key, const std::string& value) {
            writer.Key(key);
            writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
        };
        writer.StartObject();
        text("id", record.GetIdentifier());
        text("showName", record.GetShowName());
        text("customerName", record.GetCustomerName());
        writer.Key("credentialType");
        // Written as a number, so a type outside the three named ones survives saving and loading.
        writer.Int(static_cast<int>(record.GetCredentialType()));
        text("hash", ridu::CredentialHashToHexString(record.GetCredentials()));
        text("directorCode", ridu::CredentialHashToHexString(record.GetDirectorCode()));
        writer.Key("createdTime");
        writer.Int64(record.GetCreatedTime());
        writer.Key("updatedTime");
        writer.Int64(record.GetUpdatedTime());
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    ridu::MakeDirectoryIfNeeded(folder_);
    ridu::WriteBinaryFile(GetRecordsFilePath(), reinterpret_cast<const uint8_t*>(buffer.GetString()),
                          buffer.GetSize());
}

void ShowRecordStore::Load_() {
    const std::string path = GetRecordsFilePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (error) throw ShowRecordFileError("The show records file \"" + path + "\" could not be checked.");
        return;  // a new store
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // A file that could not be opened is caught here. An empty one passes, as only the string
    // stream is marked failed by it, and is then reported as invalid JSON.
    if (!in) throw ShowRecordFileError("The show records file \"" + path + "\" could not be read.");
    const std::string text = content.str();

    // Returns the error instead of throwing it, so that the throw stands at the place of the
    // check.
    const auto damaged = [&](const std::string& why) {
        return ShowRecordFileError("The show records file \"" + path + "\" is damaged: " + why);
    };
    rapidjson::Document document;
    // Iterative: deep nesting cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError()) throw damaged("it is not valid JSON.");
    if (!document.IsObject()) throw damaged("it does not hold an object.");

    // The return type must be spelled out: a deduced one would be a value, and RapidJSON values
    // cannot be copied. The reference stays valid as long as the document lives.
    const auto member = [&](const rapidjson::Value& object, const char* key) -> const rapidjson::Value& {
        const auto it = object.FindMember(key);
        if (it == object.MemberEnd()) throw damaged(std::string("\"") + key + "\" is missing.");
        return it->value;
    };
    const auto string = [&](const rapidjson::Value& object, const char* key) {
        const rapidjson::Value& value = member(object, key);
        if (!value.IsString()) throw damaged(std::string("\"") + key + "\" is not a text.");
        return std::string(value.GetString(), value.GetStringLength());
    };
    const auto int64 = [&](const rapidjson::Value& object, const char* key) {
        const rapidjson::Value& value = member(object, key);
        if (!value.IsInt64()) throw damaged(std::string("\"") + key + "\" is not a whole number.");
        return value.GetInt64();
    };
    // Only the converter's std::invalid_argument is translated. The ShowRecordFileError thrown for
    // a missing or non-text member is a runtime_error and passes through unchanged.
    const auto bytes = [&](const rapidjson::Value& object, const char* key) {
        try {
            return ShowCredentials(ridu::core::convertHexToVec(string(object, key)));
        } catch (const std::invalid_argument&) {
            throw damaged(std::string("\"") + key + "\" is not hex text.");
        }
    };

    // Checked before the other members, so a newer file is reported as newer and not as damaged by
    // some member it has changed.
    const int64_t version = int64(document, "version");
    if (version > kRecordsFormatVersion) throw damaged("it was written by a newer version of the application.");
    if (version < 1) throw damaged("its version is not valid.");

    const rapidjson::Value& list = member(document, "records");
    if (!list.IsArray()) throw damaged("\"records\" is not a list.");
    std::map<std::string, ShowRecord> records;
    for (const auto& item : list.GetArray()) {
        if (!item.IsObject()) throw damaged("a record is not an object.");
        ShowRecord record;
        record.SetIdentifier(string(item, "id"));
        if (record.IsEmpty()) throw damaged("a record has no identifier.");
        record.SetShowName(string(item, "showName"));
        record.SetCustomerName(string(item, "customerName"));
        const int64_t type = int64(item, "credentialType");
        // The range test must precede the cast, because the enum is 32 bits wide: 7 is carried as
        // it is, 2147483648 is refused.
        if (type < INT32_MIN || type > INT32_MAX) throw damaged("a credential type is out of range.");
        record.SetCredentialType(static_cast<CredentialType>(type));
        record.SetCredentials(bytes(item, "hash"));
        record.SetDirectorCode(bytes(item, "directorCode"));
        record.SetCreatedTime(int64(item, "createdTime"));
        record.SetUpdatedTime(int64(item, "updatedTime"));
        // Only the path is set; loading creates neither folders nor key files.
        record.SetShowFolder(GetShowFolderForRecord(record));
        if (!records.emplace(record.GetIdentifier(), record).second) {
            throw damaged("the identifier \"" + record.GetIdentifier() + "\" appears twice.");
        }
    }
    std::string current = string(document, "current");
    if (!current.empty() && records.count(current) == 0) {
        throw damaged("the current show \"" + current + "\" has no record.");
    }
    // The store takes over the result only after the last check has passed.
    records_ = std::move(records);
    currentId_ = std::move(current);
}
