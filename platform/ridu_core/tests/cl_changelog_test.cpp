/*
 * Checks that a changelog survives being encoded, enciphered, stored and read back unchanged, and
 * that cut, altered, malformed or unsupported input is refused with the right kind of error. Most
 * tests start from cltest::SampleChangeLog and the keys Key1 and Key2. Faulty bodies are made by
 * editing the sample's JSON text and wrapping it anew with FileBytes, so that the body decoder has
 * to find the fault and not the checksum. A fixture adds a temporary folder with a key file for
 * the tests that work on disk. The last tests cover ActiveChangeLogShared, whose published
 * snapshot is state shared by the whole process.
 */
#include "ridu_core/cl_changelog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <unistd.h>

#include "cl_test_support.h"
#include "file_size_limit.h"
#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/cl_errors.h"
#include "ridu_security/show_key_file.h"
#include "utilo/errors.h"

namespace {

using cltest::FileBytes;
using cltest::Key1;
using cltest::Key2;

// The bare JSON text, as it is before WrapBody and the encryption.
std::string SampleBody() { return CL::internal::EncodeChangeLogBody(cltest::SampleChangeLog()); }

// The sample body with the number text of its tempo scale (the only "float") replaced.
std::string SampleBodyWithTempoScaleText(const std::string& text) {
  std::string body = SampleBody();
  // Skips the eight characters of the key with its quotes and colon, which leads to the first
  // character of the number.
  const size_t at = body.find("\"float\":") + 8;
  // The number ends at the next comma or closing brace, so the new text may be anything, even
  // something that is not JSON.
  const size_t end = body.find_first_of(",}", at);
  body.replace(at, end - at, text);
  return body;
}

TEST(ChangeLogTest, RoundTripKeepsEveryValueAndResavesTheSameBytes) {
  const CL::ChangeLog original = cltest::SampleChangeLog();
  const auto bytes = original.SaveToVector(Key1(), Key2());
  const CL::ChangeLog loaded(bytes, Key1(), Key2());
  EXPECT_EQ(loaded, original);
  EXPECT_FALSE(loaded.IsReadOnly());
  EXPECT_EQ(loaded.GetVersion(), (cmn::RIDUVersion{3, 12}));
  EXPECT_EQ(loaded.GetModificationTime(), 1700000123);
  EXPECT_EQ(loaded.GetNextSfxNumber(), 3u);
  // Equal bytes show that saving is deterministic: the same content and keys give the same file,
  // with nothing random or time-dependent mixed in.
  EXPECT_EQ(loaded.SaveToVector(Key1(), Key2()), bytes);

  // Spot checks of values that a codec easily bends.
  const CL::SongLog* song = loaded.GetSongLog("12");
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->GetAttacca(), 1);
  // The sum is 0.30000000000000004 and not 0.3, so a writer that drops digits fails here.
  EXPECT_EQ(song->GetTempoScales()[0]->float_value(), 0.1 + 0.2);
  // 4000000000 does not fit a signed 32-bit int and is held as -294967296; the codec has to bring
  // back that same bit pattern.
  EXPECT_EQ(song->GetCaesuras()[0]->int_value(), static_cast<int>(4000000000u));
  // Quote, backslash and line feed need JSON escapes, while the two bytes C3 A9 are one UTF-8
  // character that must come back whole.
  EXPECT_EQ(song->GetMarkers()[0]->value(), "Chorus \"A\" \\ \xC3\xA9\n");
  EXPECT_EQ(song->GetSfxs()[0]->sfx_properties().volume, 0.786628f);
  EXPECT_EQ(loaded.GetNetworks()[1].Transport(), CL::NetworkPath::kTransportTcp);
  // The loader has to build the kind class, not a plain cmn::RiduEvent with the right code.
  EXPECT_NE(dynamic_cast<const CL::Osc*>(song->GetOscs()[0].get()), nullptr);
}

TEST(ChangeLogTest, SongsAreInNumericOrderAndNeverMerge) {
  CL::ChangeLog log;
  // "01" and "1" have the same numeric value, and "1A" and "10a" share their leading digits with
  // other entries. The count of six shows that none of them were folded together.
  for (const char* number : {"10", "2", "1A", "01", "1", "10a"}) log.GetOrCreateSongLog(number).SetAttacca(0);
  std::vector<std::string> order;
  for (const auto& [number, song] : log.GetSongLogs()) order.push_back(number);
  EXPECT_EQ(order.size(), 6u);
  auto before = [&](const std::string& a, const std::string& b) {
    return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
  };
  // The leading number decides first: 1A, 2, 10, 10a. Plain text order would put "10" before "2".
  EXPECT_TRUE(before("1A", "2"));
  EXPECT_TRUE(before("2", "10"));
  EXPECT_TRUE(before("10", "10a"));
}

TEST(ChangeLogTest, EqualityCoversVersionTimeAndContentButNotEmptyLeftovers) {
  const CL::ChangeLog base = cltest::SampleChangeLog();
  const std::vector<std::pair<const char*, std::function<void(CL::ChangeLog&)>>> differences = {
      {"version", [](CL::ChangeLog& c) { c.SetVersion({3, 13}); }},
      {"time", [](CL::ChangeLog& c) { c.SetModificationTime(1); }},
      {"event", [](CL::ChangeLog& c) { c.FindSongLog("12")->GetVamps()[0]->set_int_value(9); }},
      {"attacca", [](CL::ChangeLog& c) { c.FindSongLog("2")->SetAttacca(0); }},
      {"instance", [](CL::ChangeLog& c) { c.GetSoundEffects()[0]->sfx_properties().pan = 1.0f; }},
      {"network", [](CL::ChangeLog& c) { c.SetNetworks({}); }},
      {"output path", [](CL::ChangeLog& c) { c.RemoveOutputPath("path-2"); }},
      {"new song", [](CL::ChangeLog& c) { c.GetOrCreateSongLog("99").SetAttacca(1); }},
  };
  for (const auto& [name, change] : differences) {
    SCOPED_TRACE(name);
    CL::ChangeLog changed = base;
    // Shows that the untouched copy is equal, so that the inequality below can only come from the
    // change.
    ASSERT_EQ(changed, base);
    // The change must not reach base through a shared event, or both sides would change alike and
    // still compare equal. The table therefore also tests that copies are deep.
    change(changed);
    EXPECT_NE(changed, base);
  }

  // Equality and the saved form must agree on what counts as content, or a log could differ from
  // itself after saving and loading.
  CL::ChangeLog leftovers = base;
  leftovers.GetOrCreateSongLog("77");           // an empty song log
  leftovers.GetSoundEffects().push_back(nullptr);  // a deleted instance
  EXPECT_EQ(leftovers, base);
  EXPECT_EQ(leftovers.SaveToVector(Key1(), Key2()), base.SaveToVector(Key1(), Key2()));
}

TEST(ChangeLogTest, CopiesAreDeepAndMovesKeepEverything) {
  const CL::ChangeLog original = cltest::SampleChangeLog();
  CL::ChangeLog copy = original;
  EXPECT_NE(copy.GetSoundEffects()[0].get(), original.GetSoundEffects()[0].get());
  copy.GetSoundEffects()[0]->sfx_properties().name = "changed";
  EXPECT_EQ(original.GetSoundEffects()[0]->sfx_properties().name, "Door bell");

  std::vector<CL::ChangeLog> logs;
  logs.push_back(cltest::SampleChangeLog());
  logs.push_back(CL::ChangeLog());
  logs.back().SetVersion({0, 9});
  // The versions 3.12 and 0.9 stand in the wrong order, so the sort has to move both logs to swap
  // them.
  std::sort(logs.begin(), logs.end(),
            [](const CL::ChangeLog& a, const CL::ChangeLog& b) { return a.GetVersion() < b.GetVersion(); });
  EXPECT_EQ(logs[0].GetVersion(), (cmn::RIDUVersion{0, 9}));
  EXPECT_EQ(logs[1], original);
}

TEST(ChangeLogTest, WrongKeysAreRefusedClearly) {
  const auto bytes = cltest::SampleChangeLog().SaveToVector(Key1(), Key2());
  auto otherKey1 = Key1();
  // A single changed bit is the smallest possible error in a key: here the lowest bit of the first
  // byte, below the highest bit of the sixteenth.
  otherKey1[0] ^= 1;
  auto otherKey2 = Key2();
  otherKey2[15] ^= 0x80;
  EXPECT_THROW(CL::ChangeLog(bytes, otherKey1, Key2()), CL::ChangeLogReadError);
  EXPECT_THROW(CL::ChangeLog(bytes, Key1(), otherKey2), CL::ChangeLogReadError);
  // An empty key must end in the same error type as a wrong one, so callers have a single case to
  // handle.
  EXPECT_THROW(CL::ChangeLog(bytes, Key1(), {}), CL::ChangeLogReadError);
}

TEST(ChangeLogTest, EmptyBytesAreRefused) {
  try {
    CL::ChangeLog log(ridu::core::DataVector{}, Key1(), Key2());
    // Reached only when nothing was thrown. The try block takes the place of EXPECT_THROW because
    // the message is checked as well.
    FAIL() << "empty bytes were read";
  } catch (const CL::ChangeLogReadError& e) {
    EXPECT_STREQ(e.what(), "The event log is empty.");
  }
}

TEST(ChangeLogTest, EveryCutAndEveryFlippedBitIsAReadError) {
  CL::ChangeLog small;
  small.GetOrCreateSongLog("1").Insert(CL::Marker(10, "m", "M"));
  const auto bytes = small.SaveToVector(Key1(), Key2());
  // The loops below decode the log once for each byte and once for each bit. At 399 bytes that is
  // already 3192 decodes for the bits alone, so the log has to stay small.
  ASSERT_LT(bytes.size(), 400u);

  for (size_t length = 0; length < bytes.size(); ++length) {
    const ridu::core::DataVector cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(CL::ChangeLog(cut, Key1(), Key2()), CL::ChangeLogReadError) << "cut at " << length;
  }
  // A surplus byte at the end has to be refused too, not skipped.
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_THROW(CL::ChangeLog(longer, Key1(), Key2()), CL::ChangeLogReadError);

  for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
    auto flipped = bytes;
    // Bit 13, for example, lies in byte 1 and is flipped with the mask 1 << 5.
    flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_THROW(CL::ChangeLog(flipped, Key1(), Key2()), CL::ChangeLogReadError) << "bit " << bit;
  }
}

TEST(ChangeLogTest, AlteredFormatFieldsAreCaughtByTheChecksum) {
  // Re-enciphered after the change, so only the checksum can tell: a raised minor must not pass for a
  // read-only newer file, nor a raised major for a version problem.
  for (size_t byte : {8u, 10u}) {
    auto plain = CL::internal::WrapBody(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor, SampleBody());
    // Changed after WrapBody has added the checksum, so field and checksum disagree. Changing the
    // number passed to WrapBody would give a consistent file instead, as the tests of newer
    // formats do.
    plain[byte] ^= 1;
    const auto bytes = ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), Key1(), Key2());
    EXPECT_THROW(CL::ChangeLog(bytes, Key1(), Key2()), CL::ChangeLogReadError) << "byte " << byte;
  }
}

TEST(ChangeLogTest, NewerMajorFormatNeedsANewerApplication) {
  // The body has none of the members this version expects. A version error therefore shows that
  // the major number is judged before the body is decoded.
  const auto bytes = FileBytes(CL::ChangeLog::kFormatMajor + 1, 0, "{\"anything\":\"new\"}");
  try {
    CL::ChangeLog log(bytes, Key1(), Key2());
    FAIL() << "a newer format was read";
  } catch (const CL::ChangeLogVersionError& e) {
    const std::string text = e.what();
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.find("newer version"), std::string::npos);
  }
}

TEST(ChangeLogTest, NewerMinorFormatLoadsReadOnly) {
  // A newer minor adds members and kinds that this version skips.
  std::string body = SampleBody();
  // Code 90 is unknown here. With the current minor number the same code is a read error, as the
  // malformed bodies below show; only a higher minor makes the reader skip it.
  body.insert(body.find("{\"code\":64"), "{\"code\":90,\"id\":\"Z\",\"start\":1,\"future\":true},");
  // Position 1 is just behind the opening brace, so the new member becomes the first of the
  // object.
  body.insert(1, "\"futureMember\":[1,2,3],");
  const auto bytes = FileBytes(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor + 1, body);
  const CL::ChangeLog log(bytes, Key1(), Key2());
  EXPECT_TRUE(log.IsReadOnly());
  EXPECT_EQ(log, cltest::SampleChangeLog());
  // The log equals the sample, so the skipped parts are not kept. Writing it back would lose them,
  // which is why saving has to be refused.
  EXPECT_THROW(log.SaveToVector(Key1(), Key2()), CL::ChangeLogVersionError);

  CL::Editor editor(log);
  EXPECT_TRUE(editor.ChangelogIsReadOnly());
  // A song is selected first, so that a missing selection cannot be the reason for the refusal.
  editor.SelectSongLogForEditing("12");
  try {
    editor.AddEvent(CL::Marker(5, "x", ""));
    FAIL() << "a read-only log was edited";
  } catch (const CL::EditorError& e) {
    EXPECT_STREQ(e.what(),
                 "This event log was made by a newer version of the application; it can be played but not edited.");
  }
}

TEST(ChangeLogTest, UnknownOlderFormatIsAReadError) {
  // The body is a good one, so only the format number can cause the error. An older major gives a
  // read error, unlike a newer one, which gives a version error.
  EXPECT_THROW(CL::ChangeLog(FileBytes(0, 7, SampleBody()), Key1(), Key2()), CL::ChangeLogReadError);
}

TEST(ChangeLogTest, MalformedBodiesAreReadErrors) {
  const std::string good = SampleBody();
  // Replaces the first match only. The check reports a pattern that the sample no longer contains;
  // without it, the unchanged body would load and the case would fail for an unclear reason.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string body = good;
    const auto at = body.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) body.replace(at, from.size(), to);
    return body;
  };
  // Range cases sit just past a limit or far beyond it: 4294967296 is 2^32, one more than a 32-bit
  // tick holds, and 65536 is one more than 16 bits hold. 1e300 fits a double but not a float, and
  // 1e400 fits neither. "float as text" renames the old number to a member "f", so the JSON stays
  // valid and only the type is wrong. The 100000 brackets must be refused without exhausting the
  // stack.
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"not json", "not json"},
      {"empty", ""},
      {"array", "[]"},
      {"trailing", good + "{}"},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
      {"no songs", replaced("\"songs\":", "\"songz\":")},
      {"version text", replaced("\"major\":3", "\"major\":\"3\"")},
      {"version range", replaced("\"major\":3", "\"major\":70000")},
      {"unknown code", replaced("\"code\":64", "\"code\":90")},
      {"negative tick", replaced("\"start\":960", "\"start\":-960")},
      {"tick range", replaced("\"start\":960", "\"start\":4294967296")},
      {"missing end", replaced(",\"end\":1920", "")},
      {"float as text", replaced("\"float\":", "\"float\":\"x\",\"f\":")},
      {"fade range", replaced("\"fadeIn\":250", "\"fadeIn\":65536")},
      {"volume range", replaced("\"volume\":1.0", "\"volume\":1e300")},
      {"attacca range", replaced("\"attacca\":1", "\"attacca\":3")},
      {"empty song number", replaced("\"number\":\"2\"", "\"number\":\"\"")},
      {"twice listed song", replaced("\"number\":\"2\"", "\"number\":\"12\"")},
      {"instance of other kind", replaced("\"instances\":[{\"code\":81", "\"instances\":[{\"code\":69")},
      {"port range", replaced("\"port\":8000", "\"port\":65536")},
      {"output path twice", replaced("\"id\":\"path-2\"", "\"id\":\"path-1\"")},
      {"NaN with exponent", SampleBodyWithTempoScaleText("NaNe5")},
      {"Infinity with exponent", SampleBodyWithTempoScaleText("-Infinity.5e2")},
      {"number beyond double", SampleBodyWithTempoScaleText("1e400")},
      {"whole number as text", replaced("\"start\":960", "\"start\":\"960\"")},
  };
  for (const auto& [name, body] : bodies) {
    SCOPED_TRACE(name);
    // The current format numbers are used, so the strict rules apply and unknown parts are not
    // skipped as they are for a newer minor.
    EXPECT_THROW(CL::ChangeLog(FileBytes(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor, body), Key1(),
                               Key2()),
                 CL::ChangeLogReadError);
  }
}

// Number texts that RapidJSON's full-precision conversion misreads or crashes on; every text must read as
// the exact double it names.
TEST(ChangeLogTest, NumberTextsReadAsTheExactValue) {
  // The extremes are the smallest subnormal (5e-324) and the largest finite double. 3.33e-333 lies
  // below half the smallest subnormal and rounds to zero. The 23-digit whole number exceeds 64
  // bits and must still be read as a double, and plain "2" and "-7" must be accepted where a
  // fraction is expected.
  const std::vector<std::pair<std::string, double>> numbers = {
      {"0e-33", 0.0},
      {"0e-23", 0.0},
      {"-0.0e-400", -0.0},
      {"3.333333333333333333333333e-333", 3.333333333333333333333333e-333},
      {"1.0000000000000000000000000000000000000001", 1.0},
      {"0.30000000000000004", 0.1 + 0.2},
      {"5e-324", 5e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"12345678901234567890123", 12345678901234567890123.0},
      {"2", 2.0},
      {"-7", -7.0},
  };
  for (const auto& [text, value] : numbers) {
    SCOPED_TRACE(text);
    const std::string body = SampleBodyWithTempoScaleText(text);
    const CL::ChangeLog log(FileBytes(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor, body), Key1(),
                            Key2());
    const auto& scales = log.GetSongLog("12")->GetEventsOfCode(codes::kTempoScale);
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_EQ(scales.front()->float_value(), value);
    // -0.0 == 0.0 is true, so the comparison above cannot see a lost sign.
    EXPECT_EQ(std::signbit(scales.front()->float_value()), std::signbit(value));
  }
}

TEST(ChangeLogTest, LoadingFillsMissingIdsAndRaisesTheInstanceCounter) {
  CL::ChangeLog log;
  auto& song = log.GetOrCreateSongLog("5");
  // A missing id is filled from the kind's letter and the start tick, here "V11520". The event at
  // tick 0 already has that id, so this one has to become "V11520-2".
  song.Insert(CL::Vamp(11520, 12000, "", 1));
  song.Insert(CL::Vamp(0, 100, "V11520", 1));
  // The instance is numbered 7 while the counter says 2. Loading must raise the counter to 8, or a
  // later instance could be given an id that is already in use.
  log.GetSoundEffects().push_back(std::make_unique<CL::Sfx>(0, "sfx.7", cltest::Effect("e")));
  log.SetNextSfxNumber(2);
  const CL::ChangeLog loaded(log.SaveToVector(Key1(), Key2()), Key1(), Key2());
  const auto* loadedSong = loaded.GetSongLog("5");
  ASSERT_NE(loadedSong, nullptr);
  EXPECT_TRUE(loadedSong->HasEventId("V11520-2"));
  EXPECT_EQ(loaded.GetNextSfxNumber(), 8u);
}

// Filled ids never repeat an id the file gives later, and many events at one tick without ids (a shared log
// may hold thousands) load at once, each with its own id, in the file's order among equals.
TEST(ChangeLogTest, FilledIdsAreUniqueAndManyLoadAtOnce) {
  // The unnamed marker stands before the named ones on purpose. A loader that filled ids while
  // reading would give it "M0" and then meet the same id again.
  std::string events = "{\"code\":69,\"id\":\"\",\"start\":0,\"text\":\"first\"},"
                       "{\"code\":69,\"id\":\"M0\",\"start\":0,\"text\":\"named\"},"
                       "{\"code\":69,\"id\":\"M0-2\",\"start\":0,\"text\":\"named too\"}";
  // Trying the suffixes from the start for each event would take about 200 million attempts at
  // this count (20000 * 20000 / 2), so such a search shows up as a very slow test.
  constexpr int kUnnamed = 20000;
  for (int i = 0; i < kUnnamed; ++i) {
    events += ",{\"code\":69,\"id\":\"\",\"start\":0,\"text\":\"" + std::to_string(i) + "\"}";
  }
  // Written by hand, so that the empty ids and the order of the events reach the loader exactly as
  // given.
  const std::string body = "{\"version\":{\"major\":1,\"minor\":0},\"modified\":0,\"nextSfx\":1,\"songs\":"
                           "[{\"number\":\"1\",\"events\":[" + events + "]}],\"instances\":[],\"networks\":[],"
                           "\"outputPaths\":[]}";
  const CL::ChangeLog log(FileBytes(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor, body), Key1(), Key2());
  const auto& markers = log.GetSongLog("1")->GetMarkers();
  ASSERT_EQ(markers.size(), static_cast<size_t>(kUnnamed + 3));
  std::set<std::string> ids;
  std::map<std::string, std::string> textOfId;
  for (const auto& marker : markers) {
    EXPECT_TRUE(ids.insert(marker->EventId()).second) << marker->EventId();
    textOfId[marker->EventId()] = marker->value();
  }
  EXPECT_EQ(textOfId["M0"], "named");
  EXPECT_EQ(textOfId["M0-2"], "named too");
  EXPECT_EQ(textOfId["M0-3"], "first");
  EXPECT_EQ(textOfId["M0-4"], "0");
  // "M0", "M0-2" and "M0-3" are used up by the first three events, so unnamed event i gets the
  // suffix i + 4: 0 gives "M0-4" and 19999 gives "M0-20003".
  EXPECT_EQ(textOfId["M0-" + std::to_string(kUnnamed + 3)], std::to_string(kUnnamed - 1));
  // Saving and loading again keeps every event as it is.
  EXPECT_EQ(CL::ChangeLog(log.SaveToVector(Key1(), Key2()), Key1(), Key2()), log);
}

class ChangeLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes that run side by side out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("cl_changelog_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left behind.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    keyFile_ = (folder_ / "show.key").string();
    // Key1 and Key2, which encipher the logs, are stored as the first and third key. The second is
    // only filler.
    ridu_sec::ShowKeyData keys;
    keys.first = Key1();
    keys.second = ridu::core::DataVector(16, 0x55);
    keys.third = Key2();
    ridu_sec::write_show_key_file(keyFile_, keys);
  }
  // GoogleTest also calls this after a failed ASSERT in the test body, so the folder is removed in
  // that case too.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
  std::string keyFile_;
};

TEST_F(ChangeLogFileTest, FileIsReadWithTheFirstAndThirdKeys) {
  const auto path = (folder_ / "show-3.12.logdata").string();
  const CL::ChangeLog original = cltest::SampleChangeLog();
  original.SaveToFile(path, Key1(), Key2());
  // Written with the two keys directly but read through the key file, so the test passes only if
  // the reader picks the right entries from it.
  EXPECT_EQ(CL::ChangeLog(path, keyFile_), original);

  std::ifstream in(path, std::ios::binary);
  const ridu::core::DataVector onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file holds exactly the bytes of SaveToVector, with nothing before or after them.
  EXPECT_EQ(onDisk, original.SaveToVector(Key1(), Key2()));
  // No temporary file may be left beside the log after a successful save.
  EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
}

TEST_F(ChangeLogFileTest, MissingAndDamagedFilesNameTheFile) {
  const auto missing = (folder_ / "missing.logdata").string();
  // A missing file is an I/O error, whereas one that exists but is empty is a read error, so
  // callers can tell absent from damaged.
  EXPECT_THROW(CL::ChangeLog(missing, keyFile_), utilo::IoError);

  const auto empty = (folder_ / "empty.logdata").string();
  std::ofstream(empty, std::ios::binary).close();
  try {
    CL::ChangeLog log(empty, keyFile_);
    FAIL() << "an empty file was read";
  } catch (const CL::ChangeLogReadError& e) {
    // The error for bare bytes cannot name a file; the path constructor has to add the name.
    EXPECT_NE(std::string(e.what()).find("empty.logdata"), std::string::npos);
  }
}

// A save that fails (here the file size limit; a full disk fails the same way) names the log's own file and
// the system's reason, and leaves the old file.
TEST_F(ChangeLogFileTest, AFailedSaveNamesTheFileAndTheReason) {
  const auto path = (folder_ / "changes-1.1.logdata").string();
  cltest::SampleChangeLog().SaveToFile(path, Key1(), Key2());
  const CL::ChangeLog before(path, keyFile_);
  std::string message;
  {
    // Sixteen bytes are too few for even an empty log once it is wrapped and enciphered, so the
    // write must fail. The inner scope ends the limit before the results are checked.
    test_support::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    try {
      CL::ChangeLog().SaveToFile(path, Key1(), Key2());
    } catch (const utilo::IoError& e) {
      message = e.what();
    }
  }
  // The message must quote the path that the caller gave and not that of a temporary file.
  EXPECT_NE(message.find("\"" + path + "\" could not be written: " + std::strerror(EFBIG)), std::string::npos)
      << message;
  EXPECT_EQ(CL::ChangeLog(path, keyFile_), before);
}

TEST(ActiveChangeLogSharedTest, SnapshotsOutliveRepublishing) {
  EXPECT_NE(ActiveChangeLogShared::Get(), nullptr);
  ActiveChangeLogShared::Publish(cltest::SampleChangeLog());
  // The held pointer shares ownership of its snapshot, so publishing another one must neither
  // change nor free it.
  const auto held = ActiveChangeLogShared::Get();
  CL::ChangeLog next;
  next.SetVersion({9, 0});
  ActiveChangeLogShared::Publish(next);
  EXPECT_EQ(*held, cltest::SampleChangeLog());
  EXPECT_EQ(ActiveChangeLogShared::Get()->GetVersion(), (cmn::RIDUVersion{9, 0}));
  // Even after a null is set, Get must return a log, so readers need no null check.
  ActiveChangeLogShared::Set(nullptr);
  EXPECT_NE(ActiveChangeLogShared::Get(), nullptr);
}

TEST(ActiveChangeLogSharedTest, ReadersOnOtherThreadsSeeWholeSnapshots) {
  CL::ChangeLog a = cltest::SampleChangeLog();
  CL::ChangeLog b;
  b.SetVersion({1, 0});
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        const auto snapshot = ActiveChangeLogShared::Get();
        // A snapshot without songs is accepted because a reader may start before the first Publish
        // and see whatever log was active until then. A half-replaced log that has songs would
        // match neither a nor b and be counted.
        if (!(*snapshot == a || *snapshot == b || snapshot->GetSongLogs().empty())) ++wrong;
      }
    });
  }
  // Starts with b at i = 0 and ends with a at i = 199, so neighbouring snapshots always differ.
  for (int i = 0; i < 200; ++i) ActiveChangeLogShared::Publish(i % 2 ? a : b);
  done = true;
  // All readers must have ended before the count is read, or a late mismatch could be missed.
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
