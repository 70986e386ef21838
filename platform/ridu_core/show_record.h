#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ridu_core/data_vector.h"
#include "ridu_security/show_key_file.h"

// The kind of web-service credentials a show was bought with, sent with every request as "type".
// 0 is the plain account form (used for shared changelog uploads), 1 the sibling product's shows, 2 this
// product's. Values outside the three may arrive in a record and are carried unchanged.
enum class CredentialType : int32_t {
    General = 0,
    Drossick = 1,
    Pallado = 2,
};

// A credential of the web service as raw bytes: the show's credential hash, or a director code. Sent as hex
// text. Empty means none.
class ShowCredentials {
public:
    ShowCredentials() = default;
    ShowCredentials(const ridu::core::DataVector& bytes) : bytes_(bytes) {}  // NOLINT: a byte string by design
    ShowCredentials(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

    const uint8_t* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const ridu::core::DataVector& bytes() const { return bytes_; }
    ridu::core::DataVector::const_iterator begin() const { return bytes_.begin(); }
    ridu::core::DataVector::const_iterator end() const { return bytes_.end(); }

    friend bool operator==(const ShowCredentials&, const ShowCredentials&) = default;

private:
    ridu::core::DataVector bytes_;
};

// One downloaded show: who bought it, its credentials and where its files are. A record with an empty
// identifier is the empty record ("no show"). The show folder is filled in by ShowRecordStore; a record built
// elsewhere has none until the store has taken it.
class ShowRecord {
public:
    ShowRecord() = default;
    ShowRecord(std::string identifier, std::string showName, std::string customerName, CredentialType type,
               ShowCredentials credentials, int64_t time);

    bool IsEmpty() const { return identifier_.empty(); }

    const std::string& GetIdentifier() const { return identifier_; }
    const std::string& GetShowName() const { return showName_; }
    const std::string& GetCustomerName() const { return customerName_; }
    CredentialType GetCredentialType() const { return credentialType_; }
    // The credential hash.
    const ShowCredentials& GetCredentials() const { return credentials_; }
    // Empty unless the show has a director code (needed to share edits).
    const ShowCredentials& GetDirectorCode() const { return directorCode_; }
    // Seconds since 1970-01-01 UTC: when the show was first stored, and when it was last downloaded.
    int64_t GetCreatedTime() const { return createdTime_; }
    int64_t GetUpdatedTime() const { return updatedTime_; }
    // The show's own folder; empty until a store has placed the record.
    const std::string& GetShowFolder() const { return showFolder_; }
    // "show.key" in the show folder; empty while the folder is.
    std::string GetKeyFilePath() const;

    void SetIdentifier(const std::string& identifier) { identifier_ = identifier; }
    void SetShowName(const std::string& name) { showName_ = name; }
    void SetCustomerName(const std::string& name) { customerName_ = name; }
    void SetCredentialType(CredentialType type) { credentialType_ = type; }
    void SetCredentials(const ShowCredentials& credentials) { credentials_ = credentials; }
    void SetDirectorCode(const ShowCredentials& code) { directorCode_ = code; }
    void SetCreatedTime(int64_t time) { createdTime_ = time; }
    void SetUpdatedTime(int64_t time) { updatedTime_ = time; }
    void SetShowFolder(const std::string& folder) { showFolder_ = folder; }

    friend bool operator==(const ShowRecord&, const ShowRecord&) = default;

private:
    std::string identifier_;
    std::string showName_;
    std::string customerName_;
    CredentialType credentialType_ = CredentialType::General;
    ShowCredentials credentials_;
    ShowCredentials directorCode_;
    int64_t createdTime_ = 0;
    int64_t updatedTime_ = 0;
    std::string showFolder_;
};

// The records file exists but is not a records file this program can read.
class ShowRecordFileError : public std::runtime_error {
public:
    explicit ShowRecordFileError(const std::string& message);
    ~ShowRecordFileError() override;
};

// The shows downloaded on this machine and which one is current, kept in "show_records.json" in a data
// folder (the product folder), each show in its own folder below it.
//
// Nothing is written to the records file except by Save() (a temporary file renamed over the old one), so a
// caller that gives up part way loses nothing. A records file that cannot be read or parsed makes the
// constructor throw ShowRecordFileError naming it; the file is left as it was.
//
// Adding a record (AddRecord, SetCurrentRecord) creates its show folder and, when missing, its key file
// "show.key" with keys derived from the credential hash and the identifier, so every machine of a cast
// derives the same keys.
//
// Not synchronised: one thread at a time (the GUI thread, or the download's calling thread).
class ShowRecordStore {
public:
    static constexpr const char* kRecordsFileName = "show_records.json";
    static constexpr const char* kKeyFileName = "show.key";

    // folder: the data folder; empty throws std::invalid_argument. A missing records file is an empty store.
    explicit ShowRecordStore(const std::string& folder);

    const std::string& GetDataFolder() const { return folder_; }
    std::string GetRecordsFilePath() const;

    // The folder name of a record inside the data folder:
    // ForceAllowed(customer) + "_" + ForceAllowed(show) + "_" + ForceAllowed(identifier).
    static std::string GetFolderForRecord(const ShowRecord& record);
    // The data folder joined with GetFolderForRecord.
    std::string GetShowFolderForRecord(const ShowRecord& record) const;

    // Insert or replace by identifier (an existing record keeps its created time), create the show folder and
    // key file, and return the stored record (show folder set). An empty identifier throws
    // std::invalid_argument; file-system failures throw utilo::IoError.
    ShowRecord AddRecord(const ShowRecord& record);
    // AddRecord, then make it the current record.
    ShowRecord SetCurrentRecord(const ShowRecord& record);
    // Drops the record (and the current mark when it was current); the show's files stay on disk. An unknown
    // identifier throws std::out_of_range "invalid map<K, T> key".
    void RemoveRecord(const std::string& identifier);

    bool HasRecord(const std::string& identifier) const;
    // An unknown identifier throws std::out_of_range "invalid map<K, T> key".
    ShowRecord GetRecord(const std::string& identifier) const;
    // Every record in identifier order.
    std::vector<ShowRecord> GetRecords() const;

    bool HasCurrentRecord() const { return !currentId_.empty(); }
    // The current record and its paths. Without a current record these throw std::runtime_error.
    ShowRecord GetCurrentShowRecord() const;
    std::filesystem::path GetCurrentShowFolderPath() const;
    std::string GetCurrentKeyFilePath() const;
    // The current show's key material, read from its key file (ridu_sec::read_show_key_file).
    ridu_sec::ShowKeyData GetCurrentShowKeys() const;

    // Writes the records file: the data folder is created when missing; failures throw utilo::IoError.
    void Save() const;

private:
    const ShowRecord& Current_() const;
    void PlaceRecord_(ShowRecord& record) const;
    void Load_();

    std::string folder_;
    std::map<std::string, ShowRecord> records_;
    std::string currentId_;
};
