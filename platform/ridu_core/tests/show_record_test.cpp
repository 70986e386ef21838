/*
 * Exercises ShowRecordStore against real directories: records are added, marked current, saved and
 * then read back by a second store opened on the same folder, which separates what reached the
 * disk from what lived in memory. The stores work in TempFolder directories declared before them,
 * so a folder outlives the store that uses it. Records come from MakeRecord, whose fixed
 * credentials and created time let the expectations name exact values. The effects on disk are
 * pinned too: the show folder's name, the key file and the bytes of show_records.json.
 */
#include "ridu_core/show_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ridu_security/show_key_file.h"

namespace {

namespace fs = std::filesystem;

// Ties a directory to the object's lifetime, so a test that leaves early through a failed ASSERT
// still removes its files.
class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        // Two random draws go into the name because create_directories accepts an existing
        // directory without an error: on a clash, two tests would quietly share their records.
        path_ = fs::temp_directory_path() / ("ridu-core-records-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error_code does not throw on a failed deletion; an exception
        // leaving a destructor would end the whole test process.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string str() const { return path_.string(); }
    fs::path path() const { return path_; }

private:
    fs::path path_;
};

// Binary mode keeps the bytes exact for comparisons. A file that cannot be opened gives an empty
// string, the same result as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a store
// opened next sees the full text. Existing content is replaced.
void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

ShowRecord MakeRecord(const std::string& id, const std::string& show = "Into the Woods",
                      const std::string& customer = "Riverside Players") {
    // The credentials hold a zero byte in the middle, so storage that treated them as a C string
    // would lose the 0xFF and fail the round trip.
    ShowRecord record(id, show, customer, CredentialType::Pallado, ShowCredentials({0xAB, 0x01, 0x00, 0xFF}),
                      1700000000);
    return record;
}

TEST(ShowRecordStoreTest, SavedRecordsAndCurrentComeBackWhole) {
    TempFolder folder;
    {
        // The inner scope destroys this store before the second one opens; whatever the checks
        // below find must have come from the file.
        ShowRecordStore store(folder.str());
        ShowRecord withCode = MakeRecord("L-2");
        withCode.SetDirectorCode(ShowCredentials({0x10, 0x20}));
        withCode.SetUpdatedTime(1700000500);
        // The quotes and the slash test two things at once: the names must survive the JSON text
        // unchanged, and they must be altered for use in a folder name.
        store.AddRecord(MakeRecord("L-1", "Show \"One\"", "Cust/omer"));
        // This record was not added beforehand. SetCurrentRecord is expected to store it as well
        // as mark it, which is why two records are counted at the end.
        store.SetCurrentRecord(withCode);
        store.Save();
    }
    ShowRecordStore reopened(folder.str());
    ASSERT_TRUE(reopened.HasCurrentRecord());
    const ShowRecord current = reopened.GetCurrentShowRecord();
    EXPECT_EQ(current.GetIdentifier(), "L-2");
    EXPECT_EQ(current.GetCredentialType(), CredentialType::Pallado);
    EXPECT_EQ(current.GetCredentials(), ShowCredentials({0xAB, 0x01, 0x00, 0xFF}));
    EXPECT_EQ(current.GetDirectorCode(), ShowCredentials({0x10, 0x20}));
    EXPECT_EQ(current.GetCreatedTime(), 1700000000);
    EXPECT_EQ(current.GetUpdatedTime(), 1700000500);
    EXPECT_EQ(current.GetShowFolder(), (folder.path() / "Riverside Players_Into the Woods_L-2").string());
    EXPECT_EQ(reopened.GetCurrentShowFolderPath(), fs::path(current.GetShowFolder()));
    EXPECT_EQ(reopened.GetCurrentKeyFilePath(), (folder.path() / "Riverside Players_Into the Woods_L-2" / "show.key").string());

    const ShowRecord first = reopened.GetRecord("L-1");
    EXPECT_EQ(first.GetShowName(), "Show \"One\"");
    // Slash and quotes each become an underscore in the folder name only. Show "One" turns into
    // Show _One_, and the separator before L-1 adds the second underscore in a row.
    EXPECT_EQ(fs::path(first.GetShowFolder()).filename().string(), "Cust_omer_Show _One__L-1");
    EXPECT_EQ(reopened.GetRecords().size(), 2u);
}

TEST(ShowRecordStoreTest, AddingAnExistingIdentifierReplacesTheRecordButKeepsItsCreatedTime) {
    TempFolder folder;
    ShowRecordStore store(folder.str());
    store.AddRecord(MakeRecord("L-1"));
    ShowRecord newer = MakeRecord("L-1", "Renamed Show");
    newer.SetCreatedTime(1800000000);
    newer.SetUpdatedTime(1800000000);
    // The returned record is the merged one, not a copy of the argument: the created time
    // 1800000000 gives way to the stored 1700000000, while the new name and updated time win.
    const ShowRecord stored = store.SetCurrentRecord(newer);
    EXPECT_EQ(store.GetRecords().size(), 1u);
    EXPECT_EQ(stored.GetShowName(), "Renamed Show");
    EXPECT_EQ(stored.GetCreatedTime(), 1700000000);
    EXPECT_EQ(stored.GetUpdatedTime(), 1800000000);
    EXPECT_EQ(store.GetCurrentShowRecord(), stored);
}

TEST(ShowRecordStoreTest, RemovingDropsTheRecordAndTheCurrentMarkAndAMissingIdThrows) {
    TempFolder folder;
    ShowRecordStore store(folder.str());
    const ShowRecord stored = store.SetCurrentRecord(MakeRecord("L-1"));
    store.RemoveRecord("L-1");
    EXPECT_FALSE(store.HasRecord("L-1"));
    EXPECT_FALSE(store.HasCurrentRecord());
    EXPECT_TRUE(fs::exists(stored.GetKeyFilePath())) << "the show's files stay";
    // Each call gets its own try block, so a missing exception in one does not hide the result of
    // the other.
    for (const auto& call : std::vector<std::function<void()>>{[&] { store.RemoveRecord("L-1"); },
                                                                [&] { store.GetRecord("nope"); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            // The message text is pinned along with the type, so a lookup that throws out_of_range
            // with other wording fails here.
            EXPECT_STREQ(e.what(), "invalid map<K, T> key");
        }
    }
}

TEST(ShowRecordStoreTest, WithoutACurrentRecordTheGettersThrowInsteadOfGivingEmptyPaths) {
    TempFolder folder;
    ShowRecordStore store(folder.str());
    // With one record present but none marked, the exceptions below come from the missing mark and
    // not from an empty store. AddRecord must therefore not mark a record by itself.
    store.AddRecord(MakeRecord("L-1"));
    EXPECT_THROW(store.GetCurrentShowRecord(), std::runtime_error);
    EXPECT_THROW(store.GetCurrentShowFolderPath(), std::runtime_error);
    EXPECT_THROW(store.GetCurrentKeyFilePath(), std::runtime_error);
    EXPECT_THROW(store.GetCurrentShowKeys(), std::runtime_error);
}

TEST(ShowRecordStoreTest, RefusesAnEmptyFolderAndAnEmptyRecord) {
    EXPECT_THROW(ShowRecordStore(""), std::invalid_argument);
    TempFolder folder;
    ShowRecordStore store(folder.str());
    EXPECT_THROW(store.AddRecord(ShowRecord()), std::invalid_argument);
    EXPECT_THROW(store.SetCurrentRecord(ShowRecord()), std::invalid_argument);
}

TEST(ShowRecordStoreTest, NothingReachesTheRecordsFileWithoutSave) {
    TempFolder folder;
    {
        ShowRecordStore store(folder.str());
        store.SetCurrentRecord(MakeRecord("L-1"));
        store.Save();
    }
    const std::string saved = ReadFile(folder.path() / "show_records.json");
    {
        ShowRecordStore store(folder.str());
        // Changes the current mark and the set of records, then lets the store go without Save;
        // this also shows that destroying a store does not write.
        store.SetCurrentRecord(MakeRecord("L-2"));
        store.RemoveRecord("L-1");
    }
    EXPECT_EQ(ReadFile(folder.path() / "show_records.json"), saved);
    ShowRecordStore reopened(folder.str());
    EXPECT_EQ(reopened.GetCurrentShowRecord().GetIdentifier(), "L-1");
    EXPECT_FALSE(reopened.HasRecord("L-2"));
    // Looks for temporary files left next to the records file after the one Save above.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(ShowRecordStoreTest, ADamagedRecordsFileThrowsWithItsNameAndIsLeftAlone) {
    // This text is loaded successfully first, which shows that the layout shared by the damaged
    // variants is accepted and that they fail for their own defect.
    const std::string valid =
        R"({"version":1,"current":"A","records":[{"id":"A","showName":"S","customerName":"C",)"
        R"("credentialType":2,"hash":"ab01","directorCode":"","createdTime":1,"updatedTime":2}]})";
    {
        TempFolder folder;
        WriteFile(folder.path() / "show_records.json", valid);
        EXPECT_EQ(ShowRecordStore(folder.str()).GetCurrentShowRecord().GetCredentials(), ShowCredentials({0xAB, 0x01}));
    }
    // The nesting cases use 200000 brackets because a parser recursing once per level could
    // exhaust the stack, and that would crash the process instead of raising an exception the test
    // can catch.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"not json", "{\"version\":1,"},
        {"empty", ""},
        {"an array", "[]"},
        {"newer format", R"({"version":2,"current":"","records":[]})"},
        {"no records", R"({"version":1,"current":""})"},
        {"current without record", R"({"version":1,"current":"B","records":[]})"},
        {"bad hex", R"({"version":1,"current":"","records":[{"id":"A","showName":"S","customerName":"C",)"
                    R"("credentialType":2,"hash":"xyz","directorCode":"","createdTime":1,"updatedTime":2}]})"},
        {"text time", R"({"version":1,"current":"","records":[{"id":"A","showName":"S","customerName":"C",)"
                      R"("credentialType":2,"hash":"","directorCode":"","createdTime":"1","updatedTime":2}]})"},
        {"duplicate id", R"({"version":1,"current":"","records":[)"
                         R"({"id":"A","showName":"S","customerName":"C","credentialType":2,"hash":"","directorCode":"","createdTime":1,"updatedTime":2},)"
                         R"({"id":"A","showName":"S","customerName":"C","credentialType":2,"hash":"","directorCode":"","createdTime":1,"updatedTime":2}]})"},
        {"empty id", R"({"version":1,"current":"","records":[{"id":"","showName":"S","customerName":"C",)"
                     R"("credentialType":2,"hash":"","directorCode":"","createdTime":1,"updatedTime":2}]})"},
        {"deep nesting", std::string(200000, '[') + std::string(200000, ']')},
        {"deep nesting inside", R"({"version":1,"current":"","records":)" + std::string(200000, '[')},
    };
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        TempFolder folder;
        const fs::path file = folder.path() / "show_records.json";
        WriteFile(file, content);
        try {
            ShowRecordStore store(folder.str());
            ADD_FAILURE() << "no exception";
        } catch (const ShowRecordFileError& e) {
            // The message has to contain the full path, so that a user can tell which file is
            // damaged.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadFile(file), content);
    }
}

TEST(ShowRecordStoreTest, AddingCreatesTheShowFolderAndASharedKeyFileOnce) {
    // Two folders stand for two machines. Equal records must give equal keys although their paths
    // differ, and another identifier must give another first key.
    TempFolder machineA, machineB;
    ShowRecordStore storeA(machineA.str());
    ShowRecordStore storeB(machineB.str());
    const ShowRecord a = storeA.SetCurrentRecord(MakeRecord("L-1"));
    const ShowRecord b = storeB.AddRecord(MakeRecord("L-1"));
    const ShowRecord other = storeB.AddRecord(MakeRecord("L-2"));

    const ridu_sec::ShowKeyData keysA = storeA.GetCurrentShowKeys();
    EXPECT_EQ(keysA.first.size(), 32u);
    EXPECT_EQ(keysA.second.size(), 16u);
    EXPECT_EQ(keysA.third.size(), 16u);
    EXPECT_NE(keysA.second, keysA.third);
    EXPECT_EQ(ridu_sec::read_show_key_file(b.GetKeyFilePath()), keysA) << "a cast derives the same keys";
    EXPECT_NE(ridu_sec::read_show_key_file(other.GetKeyFilePath()).first, keysA.first);

    // An existing key file is kept as it is.
    ridu_sec::ShowKeyData own{std::vector<uint8_t>(32, 1), std::vector<uint8_t>(16, 2), std::vector<uint8_t>(16, 3)};
    // Overwrites the key file with recognisable values. Adding L-1 again must leave them alone,
    // and L-1 must still be current for the last check to read them.
    ridu_sec::write_show_key_file(a.GetKeyFilePath(), own);
    storeA.AddRecord(MakeRecord("L-1"));
    EXPECT_EQ(storeA.GetCurrentShowKeys(), own);
}

}  // namespace
