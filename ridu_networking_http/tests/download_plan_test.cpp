/*
 * Tests how a server's file list becomes a download plan and how the plan is then reduced to what
 * must be fetched. GetDownloadPlan gives each listed file a relative path, a destination form and
 * key selectors by its type, and turns server names into harmless single names.
 * ValidateDownloadPlan compares the entries with the local folder and drops those that are up to
 * date. The local files are made in temporary folders with chosen sizes and times, so no network
 * is involved.
 */
#include "ridu_networking_http/download_plan.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <tuple>

#include <sys/stat.h>
#include <utime.h>

namespace ridu::networking {
namespace {

namespace fs = std::filesystem;

// Builds a list entry whose cloud id is "id-" plus its type, so a plan entry can be traced back to
// it. The default size of 1021 fits a RIDU1 file with 1000 bytes of content.
FileInfo File(const std::string& type, const std::string& name, const std::string& etype = "RIDU1",
              int64_t size = 1021) {
  FileInfo f;
  f.cloud_id = "id-" + type;
  f.file_type = type;
  f.original_file_created = 1700000000;
  f.size = size;
  f.key = "00112233";
  f.etype = etype;
  f.link = "http://127.0.0.1/f";
  f.recommended_filename = name;
  f.major_version = 3;
  f.minor_version = 12;
  return f;
}

struct TypeCase {
  std::string type;
  std::string relativePath;
  std::string destination;
  int32_t key1;
  int32_t key2;
};

TEST(DownloadPlanTest, EachFileTypeGetsItsPlaceAndConversion) {
  // SHOWDATA and SCORE take their name from customer, show and licence, with "/" and ":" turned
  // into "_"; ARTWORK has a fixed name. Types are matched by case: "song" is not SONG and gets the
  // same treatment as the unknown OTHER.
  const std::vector<TypeCase> cases = {
      {"SONG", "data/01.song", "RIDU1", 1, 3},
      {"LOG", "01.song", "RIDU0", 1, 1},
      {"ARTWORK", "AlbumArtwork.jpg", "NONE", 0, 0},
      {"SHOWDATA", "Lake_side-Demo Show-L_1.showdata", "RIDU0", 1, 2},
      {"SCORE", "Lake_side-Demo Show-L_1.score", "RIDU1", 1, 3},
      {"song", "01.song", "RIDU1", 1, 2},
      {"OTHER", "01.song", "RIDU1", 1, 2},
  };
  FileInfoList list;
  list.customer_name = "Lake/side";
  list.show_name = "Demo Show";
  list.license_id = "L:1";
  // The listed name is the same for all types, so a difference in the resulting path comes from
  // the type alone.
  for (const TypeCase& c : cases) list.files.push_back(File(c.type, "01.song"));
  const DownloadPlan plan = GetDownloadPlan(list);
  // The loop pairs entries with cases by index, so the plan must have the same length and keep the
  // list's order.
  ASSERT_EQ(plan.entries.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].type);
    const DownloadPlanEntry& e = plan.entries[i];
    EXPECT_EQ(e.fileType, cases[i].type);
    EXPECT_EQ(e.relativePath, cases[i].relativePath);
    EXPECT_EQ(e.destinationEType, cases[i].destination);
    EXPECT_EQ(e.key1Selector, cases[i].key1);
    EXPECT_EQ(e.key2Selector, cases[i].key2);
    EXPECT_EQ(e.cloudId, "id-" + cases[i].type);
    EXPECT_EQ(e.key, (ridu::core::DataVector{0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(e.created, 1700000000);
    EXPECT_EQ(e.size, 1021);
    EXPECT_EQ(e.majorVersion, 3);
    EXPECT_EQ(e.minorVersion, 12);
    EXPECT_EQ(e.sourceEType, "RIDU1");
    EXPECT_EQ(e.link, "http://127.0.0.1/f");
  }
  EXPECT_TRUE(GetDownloadPlan(FileInfoList{}).entries.empty());
}

TEST(DownloadPlanTest, ServerNamesStayOneNameInsideTheShowFolder) {
  const std::vector<std::string> names = {"../../outside", "/abs", "a/b", "", "..", ".", "a\\b", "..\\..\\x"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    FileInfoList list;
    list.files = {File("LOG", name), File("SONG", name)};
    const DownloadPlan plan = GetDownloadPlan(list);
    for (const DownloadPlanEntry& e : plan.entries) {
      EXPECT_TRUE(IsInsideFolder("/shows/a/", e.relativePath)) << e.relativePath;
      const fs::path relative(e.relativePath);
      // Counts the parts of the path: "data/x" has two and "x" has one. A separator left over from
      // the server's name would raise the count.
      EXPECT_EQ(std::distance(relative.begin(), relative.end()), e.fileType == "SONG" ? 2 : 1) << e.relativePath;
    }
    // These names leave nothing usable, so the cloud id takes their place. Entry 0 is the LOG, the
    // first file in the list.
    if (name.empty() || name == "." || name == "..") {
      EXPECT_EQ(plan.entries[0].relativePath, "id-LOG");
    }
  }
}

TEST(DownloadPlanTest, ServerNamesNeverMakeHiddenFiles) {
  // Leading dots are removed from the name, and if nothing is left the fallback is treated the
  // same way. With "...." and "..." both are used up and "_" remains. Dots further in are kept, as
  // in "a..b".
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"...", "c-1", "c-1"},
      {".logdata", "c-1", "logdata"},
      {"...logdata", "c-1", "logdata"},
      {".hidden-1.0.logdata", "c-1", "hidden-1.0.logdata"},
      {"..", ".c-1", "c-1"},
      {"....", "...", "_"},
      {"show-1.2.logdata", "c-1", "show-1.2.logdata"},
      {"a..b", "c-1", "a..b"},
  };
  for (const auto& [name, fallback, expected] : cases) {
    EXPECT_EQ(ridu::networking::SafeServerFileName(name, fallback), expected) << name << " / " << fallback;
  }
  FileInfoList list;
  // In a plan the fallback is the cloud id.
  list.files = {File("LOG", "....")};
  EXPECT_EQ(GetDownloadPlan(list).entries.at(0).relativePath, "id-LOG");
}

TEST(DownloadPlanTest, InsideFolderCheck) {
  // The path is judged after its ".." parts are resolved: "data/../a.txt" ends inside, while
  // "data/.." ends at the folder itself, which does not count as inside. A slash at the end of the
  // folder makes no difference.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.txt", true}, {"data/a.song", true}, {"data/../a.txt", true}, {"../a.txt", false},
      {"data/../../a", false}, {"/etc/passwd", false}, {"", false}, {".", false}, {"data/..", false}};
  for (const auto& [path, inside] : cases) {
    EXPECT_EQ(IsInsideFolder("/shows/x/", path), inside) << path;
    EXPECT_EQ(IsInsideFolder("/shows/x", path), inside) << path;
  }
}

TEST(DownloadPlanTest, BadKeyTextThrows) {
  FileInfoList list;
  list.files = {File("SONG", "a")};
  // An odd number of digits is refused, and so are characters that are not hex, as in "zz" below.
  list.files[0].key = "abc";
  EXPECT_THROW(GetDownloadPlan(list), std::invalid_argument);
  list.files[0].key = "zz";
  EXPECT_THROW(GetDownloadPlan(list), std::invalid_argument);
}

// Sets the access and modification time in whole seconds. A failed assertion returns from this
// helper only, not from the calling test.
void SetModified(const fs::path& path, int64_t seconds) {
  struct utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

struct ValidateCase {
  std::string name;
  std::string source;
  std::string destination;
  int64_t serverSize;
  std::optional<size_t> localSize;  // nullopt: no local file
  int64_t modifiedOffset;           // against the created time
  // Whether the entry must still be in the plan after validation.
  bool fetched;
};

TEST(DownloadPlanTest, ValidationKeepsMissingWrongSizedAndOlderFiles) {
  // The expected local size follows from both forms. A RIDU1 file is 21 bytes longer than its
  // content on the server and 16 on disk, while RIDU0 adds nothing: 1021 on the server means 1016
  // or 1000 locally, and a RIDU0 source of 100 means 116 as RIDU1. A file as old as the created
  // time is still current, one second older is not. An empty local file is fetched even when the
  // listed size is 0.
  const std::vector<ValidateCase> cases = {
      {"missing", "RIDU1", "RIDU1", 1021, std::nullopt, 0, true},
      {"RIDU1 kept as RIDU1 up to date", "RIDU1", "RIDU1", 1021, 1016, 0, false},
      {"RIDU1 kept as RIDU0 up to date", "RIDU1", "RIDU0", 1021, 1000, 0, false},
      {"RIDU1 as RIDU0 with the RIDU1 size", "RIDU1", "RIDU0", 1021, 1016, 0, true},
      {"NONE up to date", "NONE", "NONE", 500, 500, 10, false},
      {"RIDU0 source", "RIDU0", "RIDU1", 100, 116, 0, false},
      {"empty local file", "NONE", "NONE", 0, 0, 0, true},
      {"modified a second before creation", "NONE", "NONE", 500, 500, -1, true},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path folder = dir.path().toStdString();
  DownloadPlan plan;
  for (size_t i = 0; i < cases.size(); ++i) {
    DownloadPlanEntry e;
    e.relativePath = "data/f" + std::to_string(i);
    e.sourceEType = cases[i].source;
    e.destinationEType = cases[i].destination;
    e.size = cases[i].serverSize;
    e.created = 1700000000;
    // Carries the case name through validation, so the surviving entries can be named afterwards.
    e.cloudId = cases[i].name;
    if (cases[i].localSize) {
      testing::WriteText(folder / e.relativePath, std::string(*cases[i].localSize, 'x'));
      // Has to follow the write, which would set the time to now.
      SetModified(folder / e.relativePath, e.created + cases[i].modifiedOffset);
    }
    plan.entries.push_back(e);
  }
  const DownloadPlan result = ValidateDownloadPlan(plan, folder.string());
  std::vector<std::string> fetched;
  for (const auto& e : result.entries) fetched.push_back(e.cloudId);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (c.fetched) expected.push_back(c.name);
  }
  // Compares the order too: the entries that stay must keep their sequence.
  EXPECT_EQ(fetched, expected);
  EXPECT_TRUE(ValidateDownloadPlan(DownloadPlan{}, folder.string()).entries.empty());
}

TEST(DownloadPlanTest, UnknownETypeCannotBeSized) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  testing::WriteText(folder / "f", "abc");
  // The first pair has an unknown source and the second an unknown destination; either one is
  // enough to throw. The local file exists, so this is not the case of a missing file.
  for (const auto& [source, destination] : {std::pair<std::string, std::string>{"RIDU2", "RIDU1"}, {"NONE", "XYZ"}}) {
    DownloadPlan plan;
    DownloadPlanEntry e;
    e.relativePath = "f";
    e.sourceEType = source;
    e.destinationEType = destination;
    plan.entries.push_back(e);
    try {
      ValidateDownloadPlan(plan, folder.string());
      FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Unknown EType for Size Estimation.");
    }
  }
}

}  // namespace
}  // namespace ridu::networking
