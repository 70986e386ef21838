/*
 * Tests reading a sound-effect manifest from text and from disk, the overlap test of active
 * intervals, and lookup by id in an effect vector. The text cases use invented library folders,
 * since resolving a path there needs no real file. The case about a changed file writes real ones
 * through a temporary folder that is deleted when the test ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "effekto/sfx_dto.h"
#include "effekto/sfx_manifest.h"
#include "effekto/sfx_vector.h"

namespace fs = std::filesystem;
using ridu::audio::SfxType;
using ridu::sfx::SfxManifest;

namespace {

// The process id keeps test processes running at the same time apart, and the counter keeps
// instances within one process apart. The destructor deletes the folder with all its content, so
// returned paths are good only while the instance lives.
class TempFolder {
 public:
  TempFolder() : path_(fs::temp_directory_path() / ("effekto-manifest-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(counter_++))) {
    fs::create_directories(path_);
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path file = path_ / name;
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // the caller gets its path.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file.string();
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

}  // namespace

// What counts is where a path ends up, not whether it contains "..": "one/../two/bell.wav" stays
// below /lib/sfx, while "a/../../outside.wav" ends at /lib/outside.wav. A refused or missing file
// costs the entry its path but not its place in the manifest, whereas an unknown id has no type or
// name either.
TEST(SfxManifest, ResolvesFilesInsideTheLibraryFolderOnly) {
  const std::string folder = "/lib/sfx";
  const SfxManifest manifest = SfxManifest::FromJson(R"({"metadata":{},
    "sfx":[{"id":"knock","name":"Door Knock","file":"knock.wav"},
           {"id":"sub","name":"Sub","file":"one/../two/bell.wav"},
           {"id":"abs","name":"Abs","file":"/etc/passwd"},
           {"id":"up","name":"Up","file":"../outside.wav"},
           {"id":"sneak","name":"Sneak","file":"a/../../outside.wav"},
           {"id":"nofile","name":"No File"},
           {"id":"badfile","name":"Bad","file":7}],
    "ambient":[{"id":"rain","name":"Rain","file":"rain.wav"}]})",
                                                    folder);
  EXPECT_EQ(manifest.path("knock"), "/lib/sfx/knock.wav");
  EXPECT_EQ(manifest.path("sub"), "/lib/sfx/two/bell.wav");
  for (const char* refused : {"abs", "up", "sneak", "nofile", "badfile"}) {
    EXPECT_TRUE(manifest.HasEffectId(refused)) << refused;
    EXPECT_EQ(manifest.path(refused), std::nullopt) << refused;
  }
  EXPECT_EQ(manifest.type("knock"), SfxType::Primary);
  EXPECT_EQ(manifest.type("rain"), SfxType::Ambient);
  EXPECT_EQ(manifest.displayName("rain"), "Rain");
  EXPECT_FALSE(manifest.HasEffectId("thunder"));
  EXPECT_EQ(manifest.type("thunder"), std::nullopt);
  EXPECT_EQ(manifest.displayName("thunder"), std::nullopt);
}

// Of the six entries two survive: "a" from the sfx list and "b". The ambient "a" is dropped whole
// rather than merged, which leaves the ambient list empty. A missing name reads as an empty
// string, unlike the nullopt of an unknown id.
TEST(SfxManifest, KeepsTheFirstOfARepeatedIdAndSkipsEntriesWithoutATextId) {
  const SfxManifest manifest = SfxManifest::FromJson(R"({"sfx":[{"id":"a","name":"First","file":"1.wav"},
      5, {"name":"No id"}, {"id":3,"name":"Number id"}, {"id":"b"}],
    "ambient":[{"id":"a","name":"Second","file":"2.wav"}]})",
                                                    "/l");
  ASSERT_EQ(manifest.entries().size(), 2u);
  EXPECT_EQ(manifest.displayName("a"), "First");
  EXPECT_EQ(manifest.type("a"), SfxType::Primary);
  EXPECT_EQ(manifest.displayName("b"), "");
  EXPECT_TRUE(manifest.entries(SfxType::Ambient).empty());
}

// Covers broken JSON, valid JSON whose root is not an object, and an "sfx" value that is not a
// list. The long runs of brackets would exhaust the stack of a parser that recurses without a
// depth limit.
TEST(SfxManifest, HostileTextGivesAnEmptyManifest) {
  const std::string deep(300000, '[');
  for (const std::string& text : {std::string(), std::string("{"), std::string("[1,2]"), std::string("\"x\""),
                                  std::string(R"({"sfx":{"id":"a"}})"), deep,
                                  "{\"sfx\":" + std::string(100000, '[')}) {
    const SfxManifest manifest = SfxManifest::FromJson(text, "/l");
    EXPECT_TRUE(manifest.entries().empty()) << text.substr(0, 20);
  }
  EXPECT_FALSE(SfxManifest::FromJson("{", "/l").error().empty());
}

TEST(SfxManifest, ReadsTheFileAgainWhenItChanges) {
  TempFolder folder;
  const std::string path = folder.Write("manifest.json", R"({"sfx":[{"id":"a","name":"A","file":"a.wav"}]})");
  // Each check builds a new manifest from the same path, so anything remembered between them lives
  // outside the instance.
  EXPECT_EQ(SfxManifest(path).displayName("a"), "A");
  EXPECT_EQ(SfxManifest(path).path("a"), (folder.path() / "a.wav").string());
  // A new size and a new time: either tells the cache that the file changed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  folder.Write("manifest.json", R"({"sfx":[{"id":"a","name":"Again","file":"a.wav"},{"id":"b","name":"B"}]})");
  EXPECT_EQ(SfxManifest(path).displayName("a"), "Again");
  EXPECT_TRUE(SfxManifest(path).HasEffectId("b"));
  const SfxManifest missing((folder.path() / "none.json").string());
  EXPECT_TRUE(missing.entries().empty());
  EXPECT_FALSE(missing.error().empty());
}

// The stored span leaves out its end, but the queried range includes both of its ends. For song 3
// with span 0 to 1000, a query from 999 overlaps and one from 1000 does not; for song 4, a query
// ending at 500 already touches the span that starts there.
TEST(SfxDto, ActiveIntervalsOverlapHalfOpenSpansOfTheirSong) {
  const auto dto = ridu::audio::sfx::SfxDto::builder()
                       .addActiveInterval({"3", 0, 1000})
                       .addActiveInterval({"4", 500, 600})
                       .build();
  struct Case {
    const char* song;
    unsigned from, to;
    bool active;
  } cases[] = {
      {"3", 0, 0, true},     {"3", 999, 2000, true}, {"3", 1000, 2000, false}, {"3", 1500, 2000, false},
      {"4", 0, 499, false},  {"4", 0, 500, true},    {"4", 599, 599, true},    {"4", 600, 700, false},
      {"5", 0, 1000, false}, {"", 0, 1000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dto.isActiveInterval(c.song, c.from, c.to), c.active) << c.song << " " << c.from << "-" << c.to;
  }
}

// A repeated id gives its first index, so "rain" is 0 and not 2. With three entries the valid
// indexes are 0 to 2, and both -1 and 3 throw.
TEST(SfxVector, FindsByIdAndRefusesIndexesOutside) {
  const ridu::audio::sfx::SfxVector list({{"rain", "/l/rain.wav"}, {"wind", "/l/wind.wav"}, {"rain", "/l/x.wav"}});
  EXPECT_EQ(list.Find("rain"), 0);
  EXPECT_EQ(list.Find("wind"), 1);
  EXPECT_EQ(list.Find("snow"), -1);
  EXPECT_EQ(list.Find(nullptr), -1);
  EXPECT_EQ(list.GetPath(1), "/l/wind.wav");
  EXPECT_THROW(list.GetPath(-1), std::out_of_range);
  EXPECT_THROW(list.GetPath(3), std::out_of_range);
}
