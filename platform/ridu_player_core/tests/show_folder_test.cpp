/*
 * Builds a demo show in a temporary folder with fresh random keys and checks what LoadShowFolder
 * makes of it, whole or damaged. Tests work through the disk: SetUp writes a good show, a test
 * edits the manifest, a MIDI file or the score archive, then loads and looks at the data, the
 * notices or the ShowLoadError text. Harmless oddities must load with a notice; real damage must
 * be refused with a message that tells the user what is wrong. Loading has to use the keys the
 * files were written with. The manifest parser and the page-number reader are also tested
 * directly, without a folder.
 */
#include "ridu_player_core/show_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "demo_show/demo_show.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_security/cipher.h"
#include "ridu_security/cipher_stream.h"

namespace fs = std::filesystem;
using ridu_engine::LoadShowFolder;
using ridu_engine::ShowLoadError;

namespace {

// Key parts of 32, 16 and 16 bytes. In these tests the first enciphers the score archive and the
// second serves as the IV when the archive is read as the score view reads it.
ridu_sec::ShowKeyData RandomKeys() {
    return ridu_sec::ShowKeyData{ridu_sec::GenerateRandomVector(32), ridu_sec::GenerateRandomVector(16),
                                 ridu_sec::GenerateRandomVector(16)};
}

// A file that cannot be opened gives an empty vector, not an error, because the stream iterator is
// then at its end from the start.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncating matters when the new content is shorter: otherwise the tail of the old file would
// stay behind it and a cut file would not be cut.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps the text byte for byte, so line ends are the same on each platform.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each test gets its own folder and keys, so it may damage the files freely. Derived fixtures
// inherit a show that is whole when the test body starts.
class ShowFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        folder_ = fs::temp_directory_path() /
                  ("ridu_show_folder_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        // The name of a parameterised test contains a slash, so the path can be two new levels
        // deep; creating just the last level would fail.
        fs::create_directories(folder_);
        keys_ = RandomKeys();
        // The archive is written with keys_, so the keys must be drawn before this call and stay
        // unchanged until the test has loaded the show.
        ridu_demo::WriteDemoShowFiles(folder_.string(), keys_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void WriteManifest(const ridu_engine::ShowManifest& manifest) {
        WriteText(folder_ / "show.json", ridu_engine::WriteShowManifest(manifest));
    }

    fs::path folder_;
    ridu_sec::ShowKeyData keys_;
};

TEST_F(ShowFolderTest, DemoShowLoadsWithItsSongsTracksBarsAndPages) {
    const ridu_engine::LoadedShow show = LoadShowFolder(folder_.string(), keys_);
    const ridu_midi::ShowData& data = *show.data;
    EXPECT_EQ(data.GetTicksPerQuarterNote(), 480);
    // A MIDI clock is 1/24 of a quarter note: 480 / 24 = 20 ticks.
    EXPECT_EQ(data.GetTicksPerClock(), 20u);
    ASSERT_EQ(data.GetSongs().size(), 4u);
    EXPECT_EQ(data.GetPageCount(), 7);
    EXPECT_EQ(show.score.pageNames.front(), "page1.png");

    const ridu_midi::SongData& overture = data.GetSong("1");
    EXPECT_EQ(overture.GetTitle(), "Overture");
    EXPECT_EQ(overture.GetDefaultAttacca(), 1);
    EXPECT_EQ(overture.GetBars().front(), (ridu_midi::BarLine{0, "0", 4}));
    // The pickup bar is one quarter of 480 ticks, then come 16 bars of 4/4 at 4 * 480 = 1920
    // ticks, which puts the end at 31200.
    EXPECT_EQ(overture.GetEndTick(), 480u + 16u * 1920u);
    EXPECT_LE(overture.GetAudioEndTick(), overture.GetEndTick());
    // Id and name are joined into one text so that a single comparison checks count, order and
    // pairing. Ids are MIDI channels counted from 0, so the drums on 9 are channel 10 to the user.
    std::vector<std::string> names;
    for (const auto& [id, track] : overture.GetVoiceTracks()) {
        names.push_back(std::to_string(id) + ":" + track.GetTrackName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0:Piano", "1:Guitar", "2:Bass", "3:Lead Vocal", "9:Drum Kit"}));
    EXPECT_EQ(overture.GetVoiceTracks().at(2).GetDefaultProgramChange(), 33);

    // Tempo and key change at bar 9 of the overture; 3/4 from bar 9 of song 2; 6/8 ballad with a lead-in.
    const TL::Timeline& t1 = overture.GetTimeline();
    ASSERT_EQ(t1.GetTempos().size(), 2u);
    EXPECT_EQ(t1.GetTempos()[1].tick(), ridu_demo::DemoBarTick("1", "9"));
    // The tolerance is needed because a MIDI file stores tempo as whole microseconds per quarter:
    // 428571 gives about 140.0001 bpm, not exactly 140.
    EXPECT_NEAR(t1.GetTempos()[1].bpm(24), 140.0, 0.01);
    EXPECT_EQ(t1.GetKeys()[1].name(), "G");
    const TL::Timeline& t2 = data.GetSong("2").GetTimeline();
    ASSERT_EQ(t2.GetMeters().size(), 2u);
    EXPECT_EQ(t2.GetMeters()[1].numerator(), 3);
    const ridu_midi::SongData& ballad = data.GetSong("3");
    // The lead-in is one 6/8 bar of six eighths at 240 ticks, so the song proper starts at 6 * 240
    // = 1440.
    EXPECT_EQ(ballad.GetStartTick(), 1440u);
    EXPECT_EQ(ballad.GetTimeline().GetKeys()[0].name(), "Em");
    EXPECT_GE(ballad.GetAudioStartTick(), ballad.GetStartTick());
    EXPECT_EQ(data.GetSong("4").GetBars()[3].label, "3");  // the repeated label

    EXPECT_TRUE(fs::exists(folder_ / "AlbumArtwork.jpg"));
    EXPECT_TRUE(fs::exists(folder_ / ridu_demo::kDemoChangelogFileName));
}

// Checks that one archive serves two readers: the engine, which uses the first key alone, and the
// score view, which also passes the second key as IV.
TEST_F(ShowFolderTest, ScorePagesDecipherWithTheFirstKeyWhateverTheSecond) {
    const std::string path = (folder_ / ridu_demo::kDemoScoreArchiveName).string();
    const std::vector<ridu_engine::ScorePage> pages = ridu_engine::ReadScorePages(path, keys_.first);
    ASSERT_EQ(pages.size(), 7u);
    const std::vector<uint8_t> pngSignature = {0x89, 'P', 'N', 'G'};
    // The index counts from 0, so pages[2] is page3.png. A wrong key would give noise here in
    // place of the PNG signature.
    EXPECT_TRUE(std::equal(pngSignature.begin(), pngSignature.end(), pages[2].png.begin()));
    EXPECT_EQ(pages[2].memberName, "page3.png");

    // Read as the score view does: the show's second key as IV, 16 bytes skipped, then the same tar.
    ridu_sec::TwoFishCipherStream view(path, keys_.first, keys_.second);
    // The empty braces stand for a default iterator, which marks the end of the stream. They also
    // keep the line from being parsed as a function declaration.
    std::vector<uint8_t> all(std::istreambuf_iterator<char>(view.GetStream()), {});
    ridu_sec::TwoFishCipherStream engine(path, keys_.first, {});
    std::vector<uint8_t> plain(std::istreambuf_iterator<char>(engine.GetStream()), {});
    // This has to be an assertion that stops the test: the comparison below takes no end for the
    // second range and would read past it if the lengths differed.
    ASSERT_EQ(all.size(), plain.size());
    // The differing IV may change just the first 16-byte block, which holds the archive's header.
    // From byte 16 on, where the tar starts, both readings must agree.
    EXPECT_TRUE(std::equal(all.begin() + 16, all.end(), plain.begin() + 16));
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 8, "RIDUSCOR"));
}

// A tar member header in the old GNU form: for type 'S' (sparse) the member stores `stored` bytes that belong at
// dataOffset of a file of realSize bytes, the rest being holes.
std::vector<uint8_t> GnuTarHeader(const std::string& name, uint64_t stored, char type, uint64_t realSize,
                                  uint64_t dataOffset) {
    // A tar header is one block of 512 bytes. Starting from zeros means that unset fields are
    // empty and that texts written into it are already NUL-terminated.
    std::vector<uint8_t> block(512, 0);
    // There is no bounds check: a text must fit its field, or it runs on into the next one.
    auto put = [&](size_t at, const std::string& text) { std::copy(text.begin(), text.end(), block.begin() + long(at)); };
    // Writes width - 1 octal digits with leading zeros and leaves the last byte as the NUL. With
    // width 12, 512 becomes 00000001000, and three gibibytes become 30000000000, which fills the
    // 11 digits exactly.
    auto octal = [&](size_t at, size_t width, uint64_t value) {
        char text[32];
        std::snprintf(text, sizeof text, "%0*llo", int(width - 1), static_cast<unsigned long long>(value));
        put(at, text);
    };
    put(0, name);
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, stored);
    octal(136, 12, 0);
    block[156] = uint8_t(type);
    // The explicit length of 8 keeps the NUL at the end. Two spaces and a NUL after "ustar" mark
    // the old GNU form, the one whose headers have the sparse fields filled in below.
    put(257, std::string("ustar  \0", 8));
    // A single map entry, offset and length, says where the stored bytes belong, and the full size
    // has its own field. The ordinary size field at 124 holds just the bytes present in the
    // archive, so a reader can find the next member.
    if (type == 'S') {
        octal(386, 12, dataOffset);
        octal(398, 12, stored);
        octal(483, 12, realSize);
    }
    // The checksum is defined as the sum of the block with its own field read as eight spaces.
    // They must be in place before the sum, and the other fields must be final by then.
    put(148, "        ");
    unsigned sum = 0;
    for (const uint8_t byte : block) {
        sum += byte;
    }
    // Width 7 writes six digits and leaves two of the spaces behind them. Six are enough: 512
    // bytes of at most 255 add up to 130560, which is 377000 in octal.
    octal(148, 7, sum);
    return block;
}

// A score archive of sparse pages: each of realSize bytes whose last 512 bytes are stored (all 'p').
void WriteSparseScore(const fs::path& path, const std::vector<uint64_t>& realSizes, const ridu_sec::Bytes& key) {
    // Each page costs 1024 bytes here, a header block and a data block, whatever size it declares.
    std::vector<uint8_t> tar;
    for (size_t i = 0; i < realSizes.size(); ++i) {
        // The data block goes at realSize - 512, the very end of the page, so a size below 512
        // would wrap around to a huge offset.
        const std::vector<uint8_t> header =
            GnuTarHeader("page" + std::to_string(i + 1) + ".png", 512, 'S', realSizes[i], realSizes[i] - 512);
        tar.insert(tar.end(), header.begin(), header.end());
        tar.insert(tar.end(), 512, 'p');
    }
    // Two zero blocks mark the end of a tar archive.
    tar.insert(tar.end(), 1024, 0);
    ridu_sec::Bytes header(16, 0);
    std::copy(std::begin(ridu_engine::kScoreMagic), std::end(ridu_engine::kScoreMagic), header.begin());
    header[8] = 1;
    // The page count goes into one byte, so this helper can describe at most 255 pages.
    // ReadScoreArchiveInfo reports this number.
    header[10] = uint8_t(realSizes.size());
    WriteBytes(path, ridu_sec::generic_encrypt(tar.data(), tar.size(), key, header));
}

// A sparse member costs the archive a few bytes whatever size it declares: a page past the limits is refused
// before its holes are read.
TEST_F(ShowFolderTest, ScorePagesPastTheLimitsAreRefusedBeforeTheyAreRead) {
    const fs::path path = folder_ / "sparse.score";
    ridu_engine::ScoreReadLimits small;
    // The page limit is 1048576 bytes and the total 1572864, one and a half times as much. One
    // page of full size fits, but a second brings the sum to 2097152 and is refused, while 1048576
    // + 4096 passes.
    small.maxPageBytes = 1 << 20;
    small.maxTotalBytes = 3 << 19;
    struct Row {
        const char* name;
        std::vector<uint64_t> sizes;
        ridu_engine::ScoreReadLimits limits;
        const char* refused;  // part of the message, or null when the pages read
    };
    // Rows with {} for the limits use the reader's defaults, whose page limit shows in the
    // expected message: 67108864 bytes, or 64 MiB.
    for (const Row& row : {
             Row{"three gibibytes", {uint64_t(3) << 30}, {}, "is 3221225472 bytes long, more than the 67108864"},
             Row{"just past the page limit", {(1 << 20) + 1}, small, "is 1048577 bytes long, more than the 1048576"},
             Row{"past the total", {1 << 20, 1 << 20}, small, "\"page2.png\" would bring the pages past 1572864"},
             Row{"within the limits", {1 << 20, 4096}, small, nullptr},
         }) {
        WriteSparseScore(path, row.sizes, keys_.first);
        // The header must be readable even for an archive whose pages are refused, which shows
        // that the refusal comes from the page sizes and not from a badly built file.
        EXPECT_EQ(ridu_engine::ReadScoreArchiveInfo(path.string(), keys_.first).pageCount, int(row.sizes.size()))
            << row.name;
        if (row.refused != nullptr) {
            try {
                ridu_engine::ReadScorePages(path.string(), keys_.first, row.limits);
                // Records the failure without leaving the test, so the remaining rows are still
                // tried.
                ADD_FAILURE() << row.name << ": read";
            } catch (const ShowLoadError& e) {
                EXPECT_NE(std::string(e.what()).find(row.refused), std::string::npos) << row.name << ": " << e.what();
            }
            // A refused row has no pages to look at; going on would read the archive again outside
            // the try block.
            continue;
        }
        const std::vector<ridu_engine::ScorePage> pages = ridu_engine::ReadScorePages(path.string(), keys_.first, row.limits);
        ASSERT_EQ(pages.size(), row.sizes.size()) << row.name;
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::vector<uint8_t>& png = pages[i].png;
            ASSERT_EQ(png.size(), row.sizes[i]) << row.name;
            // The holes must come out as real zero bytes, so the page has its declared length,
            // with the stored block at the end. For 4096 bytes that is 3584 zeros and then 512
            // times 'p'.
            EXPECT_EQ(std::count(png.begin(), png.end() - 512, 0), long(png.size() - 512)) << row.name;
            EXPECT_EQ(std::count(png.end() - 512, png.end(), 'p'), 512) << row.name;
        }
    }
}

TEST(PageNumberOfMemberName, ReadsTheDigitsBeforeTheExtension) {
    struct Row {
        const char* name;
        int number;
    };
    // The digits must stand directly before the extension: a1b22.png gives 22, not 1. The result
    // is 0 when there are none, when the extension is missing or empty, and when the number is too
    // large for an int.
    for (const Row& row : {Row{"page12.png", 12}, Row{"p2.png", 2}, Row{"intro.png", 0}, Row{"a1b22.png", 22},
                           Row{"99999999999.png", 0}, Row{"7.png", 7}, Row{"page3.", 0}, Row{"page3", 0}}) {
        EXPECT_EQ(ridu_engine::PageNumberOfMemberName(row.name), row.number) << row.name;
    }
}

// One way to damage a good show folder, with the message that must come of it.
struct BrokenFolder {
    const char* name;
    // Runs after SetUp, on a complete folder. The keys are passed for faults inside the score
    // archive, which has to be enciphered again to be opened at all.
    std::function<void(const fs::path& folder, const ridu_sec::ShowKeyData& keys)> breakIt;
    const char* expected;  // part of the error message
};

ridu_engine::ShowManifest Demo() { return ridu_demo::DemoManifest(); }

// Changes the manifest as a structure, so the result is still well-formed JSON and the loader gets
// as far as checking the values. For faults the structure cannot hold, such as a number given as
// text, use ReplaceInManifest.
void Rewrite(const fs::path& folder, const std::function<void(ridu_engine::ShowManifest&)>& change) {
    ridu_engine::ShowManifest m = Demo();
    change(m);
    WriteText(folder / "show.json", ridu_engine::WriteShowManifest(m));
}

// Replaces the first occurrence of from in the written JSON.
void ReplaceInManifest(const fs::path& folder, const std::string& from, const std::string& to) {
    std::string text = ridu_engine::WriteShowManifest(Demo());
    const size_t at = text.find(from);
    // If the writer's spacing or order changes, this fails at the search itself; otherwise the
    // folder would stay whole and the test would blame the loader.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    WriteText(folder / "show.json", text);
}

// The smaller of the two lengths is taken because resize would pad a shorter file with zeros
// instead of leaving it as it is.
std::vector<uint8_t> Truncated(const fs::path& path, size_t keep) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

class BrokenShowFolder : public ShowFolderTest, public ::testing::WithParamInterface<BrokenFolder> {};

// Two things are required of each fault: the exception is a ShowLoadError, as another type would
// escape the catch and fail the test, and its text contains the expected part.
TEST_P(BrokenShowFolder, IsRefusedWithAClearMessage) {
    GetParam().breakIt(folder_, keys_);
    try {
        LoadShowFolder(folder_.string(), keys_);
        // FAIL returns from the test and does not throw by default, so the catch below does not
        // see it.
        FAIL() << "the broken show folder was accepted";
    } catch (const ShowLoadError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
    }
}

// Each row changes one thing and leaves the rest of the show good, so the message can be traced to
// that fault. The row names become test names: they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenShowFolder,
    ::testing::Values(
        BrokenFolder{"MissingManifest", [](const fs::path& f, auto&) { fs::remove(f / "show.json"); },
                     "has no manifest"},
        BrokenFolder{"ManifestNotJson", [](const fs::path& f, auto&) { WriteText(f / "show.json", "{\"format\": 1,"); },
                     "not valid JSON"},
        BrokenFolder{"ManifestTopLevelList", [](const fs::path& f, auto&) { WriteText(f / "show.json", "[1]"); },
                     "must be an object"},
        BrokenFolder{"DivisionAsText",
                     [](const fs::path& f, auto&) {
                         ReplaceInManifest(f, "\"ticksPerQuarter\": 480", "\"ticksPerQuarter\": \"480\"");
                     },
                     "\"ticksPerQuarter\" must be a whole number from 24 to 32767"},
        BrokenFolder{"DivisionTwelve",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.ticksPerQuarter = 12; }); },
                     "from 24 to 32767"},
        BrokenFolder{"NewerFormat",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.format = 2; }); },
                     "needs a newer version"},
        BrokenFolder{"SongsNotAList",
                     [](const fs::path& f, auto&) {
                         std::string text = ridu_engine::WriteShowManifest(Demo());
                         // Cuts the text just before the "songs" key and closes the object after a
                         // plain number. The JSON stays valid, so the type check is reached and
                         // not the syntax error.
                         text = text.substr(0, text.find("\"songs\"")) + "\"songs\": 4}";
                         WriteText(f / "show.json", text);
                     },
                     "\"songs\" must be a list"},
        BrokenFolder{"TrackIdOnTheClickChannel",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.songs[0].tracks[4].id = 15; }); },
                     "\"id\" must be a whole number from 0 to 14"},
        BrokenFolder{"SongNumberTwice",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.songs[1].number = "1"; }); },
                     "used twice"},
        BrokenFolder{"BarsOutOfOrder",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { std::swap(m.songs[0].bars[1], m.songs[0].bars[2]); }); },
                     "rising tick order"},
        BrokenFolder{"LabelTooLong",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.songs[0].bars[1].label = "123456789"; }); },
                     "at most 8 bytes"},
        BrokenFolder{"ChangelogNameWithDash",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.changelogBaseName = "my-log"; }); },
                     "must not contain '-'"},
        BrokenFolder{"MidiFileOutsideTheFolder",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.songs[0].midiFile = "../x.mid"; }); },
                     "must name a file in the show folder"},
        BrokenFolder{"UnlistedChannel",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.songs[1].tracks.pop_back(); }); },
                     "Song 2: the MIDI file \"song-2.mid\" plays on channel 10"},
        BrokenFolder{"PageMissingFromTheArchive",
                     [](const fs::path& f, auto&) { Rewrite(f, [](auto& m) { m.songs[3].pages[0].page = 8; }); },
                     "page 8 is not in the score archive"},
        BrokenFolder{"MissingMidiFile", [](const fs::path& f, auto&) { fs::remove(f / "song-2.mid"); },
                     "Song 2: the MIDI file cannot be read"},
        BrokenFolder{"MidiCutInTheHeader",
                     [](const fs::path& f, auto&) { WriteBytes(f / "song-1.mid", Truncated(f / "song-1.mid", 10)); },
                     "Song 1: the MIDI file is damaged"},
        BrokenFolder{"MidiCutAfterTheHeader",
                     [](const fs::path& f, auto&) { WriteBytes(f / "song-1.mid", Truncated(f / "song-1.mid", 14)); },
                     "Song 1: the MIDI file is damaged"},
        BrokenFolder{"MidiCutInsideATrack",
                     [](const fs::path& f, auto&) { WriteBytes(f / "song-1.mid", Truncated(f / "song-1.mid", 40)); },
                     "Song 1: the MIDI file is damaged"},
        BrokenFolder{"MidiWithoutItsLastByte",
                     [](const fs::path& f, auto&) {
                         // Losing a single byte is enough: the last track chunk then holds less
                         // than its length field promises.
                         WriteBytes(f / "song-1.mid",
                                    Truncated(f / "song-1.mid", fs::file_size(f / "song-1.mid") - 1));
                     },
                     "Song 1: the MIDI file is damaged"},
        BrokenFolder{"SmpteDivision",
                     [](const fs::path& f, auto&) {
                         // Bytes 12 and 13 of the file are the header's time division. A set top
                         // bit marks it as SMPTE, and 0xE7 is -25 as a signed byte.
                         std::vector<uint8_t> bytes = ReadBytes(f / "song-2.mid");
                         bytes[12] = 0xE7;  // 25 frames per second, 40 ticks per frame
                         bytes[13] = 0x28;
                         WriteBytes(f / "song-2.mid", bytes);
                     },
                     "Song 2: the MIDI file \"song-2.mid\" cannot be played: SMPTE time division is not supported."},
        BrokenFolder{"TrackEventCutOffByItsChunk",
                     [](const fs::path& f, auto&) {
                         // The chunk is as long as it claims, 3 bytes, but its event is not
                         // complete: after the time 0 come a note-on status and the key, and the
                         // velocity is missing. The header is good, with one track and a division
                         // of 0x01E0 = 480.
                         WriteBytes(f / "song-4.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M',
                                                       'T', 'r', 'k', 0, 0, 0, 3, 0x00, 0x90, 0x3C});
                     },
                     "Song 4: the MIDI file is damaged"},
        BrokenFolder{"WrongDivision",
                     [](const fs::path& f, auto&) {
                         // The file stays valid and its ticks are untouched; it is refused because
                         // its division disagrees with the one in the manifest.
                         ridu_midi::SmfFile smf = ridu_midi::ReadSmfFile(f / "song-3.mid");
                         smf.ticksPerQuarterNote = 96;
                         ridu_midi::WriteSmfFile(f / "song-3.mid", smf);
                     },
                     "has 96 ticks per quarter note; the show uses 480"},
        BrokenFolder{"ScoreWithAnotherKey",
                     [](const fs::path& f, auto&) {
                         // A properly written archive without pages, under a key the show does not
                         // have. The key has to be noticed before the missing pages, or the
                         // message would be about those.
                         ridu_engine::WriteScoreArchive((f / ridu_demo::kDemoScoreArchiveName).string(), {},
                                                        ridu_sec::GenerateRandomVector(32));
                     },
                     "does not open with this show's key"},
        BrokenFolder{"ScoreMissing", [](const fs::path& f, auto&) { fs::remove(f / ridu_demo::kDemoScoreArchiveName); },
                     "The score archive cannot be read"},
        BrokenFolder{"ScoreCountsMorePagesThanItHolds",
                     [](const fs::path& f, const ridu_sec::ShowKeyData& keys) {
                         std::vector<ridu_engine::ScorePage> pages = ridu_engine::ReadScorePages(
                             (f / ridu_demo::kDemoScoreArchiveName).string(), keys.first);
                         // One PNG page is swapped for a text file, so the tar still has seven
                         // members but just six of them are pages.
                         pages.pop_back();
                         pages.push_back(ridu_engine::ScorePage{"notes.txt", {'x'}});
                         // The header counts png members only, so rebuild by hand: a tar of six pages behind
                         // a header that claims seven.
                         ridu_sec::Bytes header(16, 0);
                         std::copy(std::begin(ridu_engine::kScoreMagic), std::end(ridu_engine::kScoreMagic),
                                   header.begin());
                         header[8] = 1;
                         // The claimed count. The loader must compare it with the pages it finds
                         // and not with the number of tar members.
                         header[10] = 7;
                         const auto tar = ridu_engine::BuildScoreTar(pages);
                         WriteBytes(f / ridu_demo::kDemoScoreArchiveName,
                                    ridu_sec::generic_encrypt(tar.data(), tar.size(), keys.first, header));
                     },
                     "should hold 7 pages but holds 6"}),
    [](const ::testing::TestParamInfo<BrokenFolder>& info) { return std::string(info.param.name); });

// A sequencer's "System Setup" track for a sixteenth part: 22 messages on channel 16 and no note.
ridu_midi::SmfTrack SystemSetupTrack() {
    using ridu_midi::MidiMessage;
    using ridu_midi::SmfEvent;
    // Messages count channels from 0, so 15 is the channel that users and the notices call 16.
    constexpr uint8_t kChannel16 = 15;
    ridu_midi::SmfTrack track;
    track.events.push_back(SmfEvent::MetaText(0, ridu_midi::smf_meta::kTrackName, "System Setup"));
    // These 14 controllers and the 8 messages added below make up the 22 of the expected notice.
    // The order of the second row matters: 101 and 100 select the pitch bend range, 6 and 38 set
    // it to two semitones, and 127 on both closes the selection.
    for (const auto [controller, value] : std::vector<std::pair<uint8_t, uint8_t>>{
             {121, 0}, {0, 0}, {32, 0}, {7, 100}, {10, 64}, {91, 40}, {11, 127}, {1, 0},
             {101, 0}, {100, 0}, {6, 2}, {38, 0}, {101, 127}, {100, 127}}) {
        track.events.push_back(SmfEvent::Channel(0, MidiMessage::ControlChange(kChannel16, controller, value)));
    }
    track.events.push_back(SmfEvent::Channel(0, MidiMessage::ProgramChange(kChannel16, 48)));
    // 8192 is the middle of the 14-bit range, which means no bend.
    track.events.push_back(SmfEvent::Channel(0, MidiMessage::PitchBend(kChannel16, 8192)));
    track.events.push_back(SmfEvent::Channel(1, MidiMessage::ChannelPressure(kChannel16, 0)));
    // Carries a key number but starts no note, so it must count as set-up.
    track.events.push_back(SmfEvent::Channel(1, MidiMessage::PolyPressure(kChannel16, 60, 0)));
    // The three pedals released and all notes off. The casts give the list one element type, as
    // plain numbers would make it a list of int.
    for (const uint8_t controller : {uint8_t(64), uint8_t(66), uint8_t(67), uint8_t(123)}) {
        track.events.push_back(SmfEvent::Channel(2, MidiMessage::ControlChange(kChannel16, controller, 0)));
    }
    track.endTick = 2;
    return track;
}

// Covers both sides of the rule for the click's channel: messages that make no sound are dropped
// and counted in one notice, while a note there makes the load fail.
TEST_F(ShowFolderTest, SetUpMessagesOnTheClickChannelAreLeftOutWithOneNotice) {
    ridu_midi::SmfFile smf = ridu_midi::ReadSmfFile(folder_ / "song-1.mid");
    // Loaded before the file is changed, as the reference for the comparisons below. Its empty
    // notices show that the later one comes from the added track.
    const ridu_engine::LoadedShow before = LoadShowFolder(folder_.string(), keys_);
    EXPECT_TRUE(before.notices.empty());
    // Goes in behind the first track, so the tracks after that one move up by one place, which
    // explains the i + 1 in the comparison below.
    smf.tracks.insert(smf.tracks.begin() + 1, SystemSetupTrack());
    ridu_midi::WriteSmfFile(folder_ / "song-1.mid", smf);

    const ridu_engine::LoadedShow show = LoadShowFolder(folder_.string(), keys_);
    EXPECT_EQ(show.notices, std::vector<std::string>{"Song 1: 22 set-up messages on channel 16 of the MIDI file "
                                                     "\"song-1.mid\" were left out: the click uses it."});
    // Nothing of channel 16 is left in the song; everything else is as the file had it.
    const ridu_midi::SmfFile& loaded = show.data->GetSong("1").GetSmf();
    const ridu_midi::SmfFile& original = before.data->GetSong("1").GetSmf();
    ASSERT_EQ(loaded.tracks.size(), original.tracks.size() + 1);
    EXPECT_EQ(loaded.tracks[0], original.tracks[0]);
    // The emptied track stays in the song with its name, so the numbering of the other tracks
    // still matches the file.
    EXPECT_EQ(loaded.tracks[1].events.size(), 1u);  // the track name
    for (size_t i = 1; i < original.tracks.size(); ++i) {
        EXPECT_EQ(loaded.tracks[i + 1], original.tracks[i]);
    }

    // A note on the click's channel is still refused.
    smf.tracks[1].events.push_back(
        ridu_midi::SmfEvent::Channel(2, ridu_midi::MidiMessage::NoteOn(15, 60, 100)));
    smf.tracks[1].events.push_back(ridu_midi::SmfEvent::Channel(3, ridu_midi::MidiMessage::NoteOff(15, 60)));
    // The note ends at tick 3, after the old end of the track at 2, so the end has to move with
    // it.
    smf.tracks[1].endTick = 3;
    ridu_midi::WriteSmfFile(folder_ / "song-1.mid", smf);
    try {
        LoadShowFolder(folder_.string(), keys_);
        FAIL() << "a note on the click's channel was accepted";
    } catch (const ShowLoadError& e) {
        // The whole text is compared here, not a part of it, because it also tells the user how to
        // mend the file.
        EXPECT_EQ(std::string(e.what()), "Song 1: the MIDI file \"song-1.mid\" has notes on channel 16, which the "
                                         "click uses: move them to another channel.");
    }
}

// The file with one more track chunk, of the given body and without end of track, after its first track.
std::vector<uint8_t> WithUnendedTrack(const std::vector<uint8_t>& file, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out = file;
    // The file header takes 14 bytes and the head of the first chunk 8 more, so that chunk's
    // length is at bytes 18 to 21, highest byte first, and its body starts at 22.
    const size_t firstTrackLength = (size_t(out[18]) << 24) | (size_t(out[19]) << 16) | (size_t(out[20]) << 8) | out[21];
    // The length is written into the lowest byte alone, so the body may have at most 255 bytes.
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(body.size())};
    chunk.insert(chunk.end(), body.begin(), body.end());
    out.insert(out.begin() + long(22 + firstTrackLength), chunk.begin(), chunk.end());
    // Raises the low byte of the count without a carry, which is enough for the few tracks of the
    // demo songs.
    ++out[11];  // the header's track count
    return out;
}

// Two forms are tried: a chunk with nothing in it, and one whose single event is complete but not
// followed by an end of track. Neither may cost the song any of its content.
TEST_F(ShowFolderTest, ATrackWithoutEndOfTrackLoadsWithOneNoticeNamingFileAndTrack) {
    const ridu_engine::LoadedShow before = LoadShowFolder(folder_.string(), keys_);
    WriteBytes(folder_ / "song-2.mid", WithUnendedTrack(ReadBytes(folder_ / "song-2.mid"), {}));
    // Time 0, then a program change on the first channel to program 5.
    WriteBytes(folder_ / "song-4.mid", WithUnendedTrack(ReadBytes(folder_ / "song-4.mid"), {0x00, 0xC0, 0x05}));

    const ridu_engine::LoadedShow show = LoadShowFolder(folder_.string(), keys_);
    // Track 2 counts from 1 and is tracks[1] below. The notices come in the order of the songs,
    // one for each changed file.
    EXPECT_EQ(show.notices,
              (std::vector<std::string>{"Song 2: track 2 of the MIDI file \"song-2.mid\" ends without an end-of-track "
                                        "event; it ends after its last event.",
                                        "Song 4: track 2 of the MIDI file \"song-4.mid\" ends without an end-of-track "
                                        "event; it ends after its last event."}));
    const ridu_midi::SmfFile& original = before.data->GetSong("2").GetSmf();
    const ridu_midi::SmfFile& loaded = show.data->GetSong("2").GetSmf();
    ASSERT_EQ(loaded.tracks.size(), original.tracks.size() + 1);
    EXPECT_TRUE(loaded.tracks[1].events.empty());
    EXPECT_EQ(loaded.tracks[2], original.tracks[1]);
    // The empty track must neither lengthen nor shorten the song.
    EXPECT_EQ(show.data->GetSong("2").GetEndTick(), before.data->GetSong("2").GetEndTick());
    // The event ahead of the missing end of track is kept.
    EXPECT_EQ(show.data->GetSong("4").GetSmf().tracks[1].events,
              std::vector<ridu_midi::SmfEvent>{
                  ridu_midi::SmfEvent::Channel(0, ridu_midi::MidiMessage::ProgramChange(0, 5))});
}

TEST_F(ShowFolderTest, EveryCutOfAMidiFileIsRefusedWithoutACrash) {
    const fs::path path = folder_ / "song-4.mid";
    const std::vector<uint8_t> whole = ReadBytes(path);
    // Gives about 60 cuts spread over the file, as one load per byte would take long. The lower
    // bound of 1 keeps the loop moving if the file has fewer than 60 bytes.
    const size_t step = std::max<size_t>(1, whole.size() / 60);
    // Starts with an empty file and stops short of the full length, so each version tried lacks at
    // least one byte.
    for (size_t keep = 0; keep < whole.size(); keep += step) {
        // Cut from the copy in memory, since the file on disk already holds the previous, shorter
        // version.
        WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(keep)));
        EXPECT_THROW(LoadShowFolder(folder_.string(), keys_), ShowLoadError) << "kept " << keep << " bytes";
    }
}

TEST_F(ShowFolderTest, LongTextMetaEventsAreRead) {
    ridu_midi::SmfFile smf = ridu_midi::ReadSmfFile(folder_ / "song-4.mid");
    // 300 characters do not fit a one-byte length, which ends at 127: the file stores 300 as 2 *
    // 128 + 44, in two bytes. At time 0 and in first place, the text leaves the order of the other
    // events intact.
    smf.tracks[0].events.insert(smf.tracks[0].events.begin(),
                                ridu_midi::SmfEvent::MetaText(0, ridu_midi::smf_meta::kText, std::string(300, 'x')));
    ridu_midi::WriteSmfFile(folder_ / "song-4.mid", smf);
    EXPECT_NO_THROW(LoadShowFolder(folder_.string(), keys_));
}

}  // namespace

namespace {

// Nesting far deeper than any stack allows is refused like any other damage.
TEST(ShowManifest, DeepNestingIsRefused) {
    // A parser that calls itself for each bracket would run out of stack here and end the process,
    // which no catch could turn into a message. The second text even closes its brackets.
    for (const std::string& text : {std::string(175000, '['), std::string(200000, '[') + std::string(200000, ']'),
                                    "{\"format\":" + std::string(175000, '{')}) {
        EXPECT_THROW(ridu_engine::ParseShowManifest(text), ShowLoadError);
    }
}

// Seeded mutations of the demo manifest (bytes flipped, cut, duplicated): each parse either succeeds or
// throws ShowLoadError, never anything else.
TEST(ShowManifest, MutatedManifestsGiveShowLoadErrorsOnly) {
    const std::string original = ridu_engine::WriteShowManifest(ridu_demo::DemoManifest());
    // The unchanged text must come back as the same manifest, so the refusals counted below are
    // due to the edits.
    EXPECT_EQ(ridu_engine::ParseShowManifest(original), ridu_demo::DemoManifest());
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t n) {
        // The fixed seed and the wrap-around of unsigned arithmetic give the same sequence on each
        // run, so a failing round can be repeated. The lowest 8 bits are dropped because they
        // repeat after few steps in this kind of generator. n must not be 0.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Mostly characters with a meaning in JSON, so a replaced byte tends to hit the structure, a
    // number or an escape and not just the text of a title.
    const std::string alphabet = "{}[]\":,-0123456789.eE tfnlrua\\x";
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        // One to four edits, applied one after the other to the same text.
        const int edits = 1 + static_cast<int>(next(4));
        for (int e = 0; e < edits; ++e) {
            const size_t at = next(static_cast<uint32_t>(text.size()));
            switch (next(4)) {
                case 0: text[at] = alphabet[next(static_cast<uint32_t>(alphabet.size()))]; break;
                case 1: text.erase(at, 1 + next(20)); break;
                // Copies 1 to 30 characters from another place in the text, which can double keys,
                // brackets or list entries.
                case 2: text.insert(at, text.substr(next(static_cast<uint32_t>(text.size())), 1 + next(30))); break;
                default: text.resize(at); break;
            }
        }
        try {
            // Success is allowed, since an edit inside a title can leave a valid manifest. An
            // exception of another type is not caught and fails the test.
            ridu_engine::ParseShowManifest(text);
        } catch (const ShowLoadError&) {
            ++refused;
        }
    }
    // Guards the test itself: if fewer than about two thirds of the 3000 texts were refused, the
    // edits would hardly be reaching the error paths.
    EXPECT_GT(refused, 2000);
}

}  // namespace
