/*
 * Pins down the byte layout of the mixer settings, the errors given for damaged input, the mute
 * and program rules of tracks and songs, and how a mixer replaces and backs up its file on disk.
 * The format tests build bytes with Str and Concat and pass them through Read and Write on string
 * streams, with PianoFile as the known file and VariedMixers as the known set of songs. The disk
 * tests use a FileMixer with the same reader and writer, which leaves the file handling of the
 * Mixer base as the thing tested. Expected errors are compared by exact type and message, as a
 * caller can tell a file that ends early from one with wrong content.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>
#include <unistd.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "ridu_midi_app_core/mixer.h"
#include "ridu_midi_app_core/mixer_errors.h"
#include "ridu_midi_app_core/mixer_settings_file.h"
#include "ridu_midi_app_core/song_mixer.h"
#include "ridu_midi_app_core/track_settings.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A string is stored as one length byte and its bytes, so "Piano" becomes 5 and five letters. The
// cast holds for texts up to 255 bytes; 256 would wrap to a length of 0.
Bytes Str(const std::string& text) { return Concat({Bytes{static_cast<uint8_t>(text.size())}, ToBytes(text)}); }

Bytes Write(SongMixerMap mixers) {
    std::ostringstream out(std::ios::binary);
    WriteMixerSettings(out, mixers);
    return ToBytes(out.str());
}

SongMixerMap Read(const Bytes& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    return ReadMixerSettings(in);
}

SongMixer MakeSong(const std::string& number, const std::vector<std::tuple<uint16_t, std::string, uint8_t>>& tracks) {
    utilo::ptr_map<uint16_t, ridu_midi::VoiceTrack> voiceTracks;
    for (const auto& [id, name, program] : tracks) {
        // The first id is the map key, the rest are the arguments the VoiceTrack is built from.
        voiceTracks.emplace(id, id, name, program);
    }
    return SongMixer(number, voiceTracks);
}

// The file of one song "1" with one track 1 "Piano" at its defaults (default program 0).
Bytes PianoFile() {
    // In order: file magic, song count in two bytes with the low one first, then for the song its
    // section magic, number, vocal mute flag and track count, and for the track its id and name.
    // The last eight bytes are volume 90, pan 64, program 0xffff for none, default program 0 and
    // three flags.
    return Concat({Str("PalladoMixerSettings"), {0x01, 0x00}, Str("PalladoSongMixer"), Str("1"), {0x01},
                   {0x01, 0x00}, {0x01, 0x00}, Str("Piano"), {0x5a, 0x40, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00}});
}

// Every value kind: several songs (byte-wise order), vocal and instrument tracks, programs none, 0, 127, above
// 255 and negative, a 255-byte name, an empty name, every flag both ways.
SongMixerMap VariedMixers() {
    SongMixerMap mixers;
    SongMixer a = MakeSong("2", {{0, "Piano", 0}, {3, "Lead Vocal", 52}, {9, "Drum Kit", 0}, {14, "", 127}});
    a.GetTrackSettings(0).SetVolume(127);
    a.GetTrackSettings(0).SetPan(0);
    a.GetTrackSettings(0).SetProgramId(127);
    a.GetTrackSettings(3).SetIsMuted(false);
    a.GetTrackSettings(3).SetIsSoloed(true);
    a.GetTrackSettings(9).SetIsMutedByOtherSolo(true);
    a.GetTrackSettings(9).SetProgramId(0);
    a.GetTrackSettings(14).SetVolume(255);
    // Unmutes all vocal tracks of the song, so it must come before the next line. Track 14 has an
    // empty name and counts as vocal; it ends up muted while the song's flag says unmuted, a mix
    // the round trip has to keep.
    a.SetVocalTracksAreMuted(false);
    a.GetTrackSettings(14).SetIsMuted(true);
    mixers.emplace("2", a);
    // The limits of the format: the highest id two bytes can hold, and the longest name one length
    // byte can describe.
    mixers.emplace("10", MakeSong("10", {{65535, std::string(255, 'x'), 255}}));
    mixers.emplace("1A", MakeSong("1A", {}));
    return mixers;
}

// Reads the bytes and expects exactly the type E. MixerInvalidFileError is caught as a
// MixerIoError too, so a plain catch could not tell them apart; comparing the typeid does.
template <class E>
void ExpectError(const Bytes& bytes, const std::string& message, const std::string& what) {
    try {
        Read(bytes);
        ADD_FAILURE() << what << ": no error";
    } catch (const MixerIoError& e) {
        EXPECT_EQ(typeid(e), typeid(E)) << what;
        EXPECT_EQ(std::string(e.what()), message) << what;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": unexpected " << typeid(e).name() << ": " << e.what();
    }
}

}  // namespace

TEST(MixerSettingsFile, OneDefaultPianoTrackHasTheGoldenBytes) {
    SongMixerMap mixers;
    mixers.emplace("1", MakeSong("1", {{1, "Piano", 0}}));
    const Bytes bytes = Write(mixers);
    // 21 bytes of file magic, 2 of song count, 17 of section magic, 2 of song number, 1 flag, 2 of
    // track count, 2 of track id, 6 of name and 8 of settings make 61.
    EXPECT_EQ(bytes.size(), 61u);
    EXPECT_EQ(bytes, PianoFile());
    EXPECT_EQ(Read(PianoFile()), mixers);
}

TEST(MixerSettingsFile, SongSectionsAreInByteWiseOrderOfTheirNumbers) {
    SongMixerMap mixers;
    // Put in as 2, then 10, but expected in the file as 10, then 2: the numbers are compared as
    // text, and '1' sorts before '2'.
    mixers.emplace("2", MakeSong("2", {}));
    mixers.emplace("10", MakeSong("10", {}));
    const Bytes bytes = Write(mixers);
    const Bytes expected = Concat({Str("PalladoMixerSettings"), {0x02, 0x00}, Str("PalladoSongMixer"), Str("10"),
                                   {0x01, 0x00, 0x00}, Str("PalladoSongMixer"), Str("2"), {0x01, 0x00, 0x00}});
    EXPECT_EQ(bytes, expected);
}

TEST(MixerSettingsFile, EveryValueKindSurvivesARoundTrip) {
    const SongMixerMap mixers = VariedMixers();
    const Bytes bytes = Write(mixers);
    const SongMixerMap back = Read(bytes);
    EXPECT_EQ(back, mixers);
    // Writing the result again also catches a difference that the comparison of the maps might not
    // look at.
    EXPECT_EQ(Write(back), bytes);
    // Derived on reading, not stored.
    EXPECT_TRUE(back.at("2").GetTrackSettings(3).GetIsVocalTrack());
    EXPECT_FALSE(back.at("2").GetTrackSettings(9).GetIsVocalTrack());
    // The stored vocal flag is not applied to the tracks on reading.
    EXPECT_FALSE(back.at("2").GetVocalTracksAreMuted());
    // If the reader applied the song's flag to its tracks, this vocal track would come back
    // unmuted.
    EXPECT_TRUE(back.at("2").GetTrackSettings(14).GetIsMuted());
}

TEST(MixerSettingsFile, ProgramsBeyondAByteAreKeptAsStored) {
    Bytes bytes = PianoFile();
    // The settings of the only track start at byte 53 with volume and pan, so the program follows
    // at 55 and 56, low byte first: 0xff, 0x7f is 0x7fff. With 0xffff the track would have no
    // program.
    bytes[55] = 0xff;  // programId 0x7fff
    bytes[56] = 0x7f;
    const SongMixerMap mixers = Read(bytes);
    const PalladoTrackSettings& track = mixers.at("1").GetTrackSettings(1);
    EXPECT_EQ(track.GetRawProgramId(), 32767);
    EXPECT_TRUE(track.GetHasProgramId());
    EXPECT_EQ(Write(mixers), bytes);
}

TEST(MixerSettingsFile, MalformedFilesGiveTheirOwnErrors) {
    using namespace mixer_messages;
    // The rule behind the cases: bytes that are there but wrong give MixerInvalidFileError,
    // running out of bytes gives a plain MixerIoError.
    const Bytes wrongFileMagic = Concat({Str("PalladoMixerSettingz"), {0x00, 0x00}});
    const Bytes wrongSectionMagic = Concat({Str("PalladoMixerSettings"), {0x01, 0x00}, Str("PalladoSongMixes"),
                                            Str("1"), {0x01, 0x00, 0x00}});
    const Bytes song1 = Concat({Str("PalladoSongMixer"), Str("1"), {0x01, 0x00, 0x00}});
    const Bytes duplicateSong = Concat({Str("PalladoMixerSettings"), {0x02, 0x00}, song1, song1});
    const Bytes track = Concat({{0x04, 0x00}, Str("Bass"), {90, 64, 0xff, 0xff, 33, 0, 0, 0}});
    const Bytes duplicateTrack = Concat({Str("PalladoMixerSettings"), {0x01, 0x00}, Str("PalladoSongMixer"), Str("1"),
                                         {0x01, 0x02, 0x00}, track, track});
    // The length byte promises 48 bytes and only 20 follow, so the read fails before the magic can
    // be compared.
    const Bytes lengthPastEnd = Concat({{0x30}, ToBytes("PalladoMixerSettings")});
    ExpectError<MixerInvalidFileError>(wrongFileMagic, kNotMixerFile, "wrong file magic");
    // A length of 0 is read without trouble and then does not match the magic, so this is an
    // invalid file and not a read error.
    ExpectError<MixerInvalidFileError>(Concat({Str(""), {0, 0}}), kNotMixerFile, "empty magic");
    ExpectError<MixerInvalidFileError>(wrongSectionMagic, kBadSongSection, "wrong section magic");
    ExpectError<MixerInvalidFileError>(duplicateSong, kDuplicateSong, "duplicate song");
    ExpectError<MixerInvalidFileError>(duplicateTrack, kDuplicateTrack, "duplicate track");
    ExpectError<MixerIoError>({}, kReadFailed, "empty file");
    ExpectError<MixerIoError>(lengthPastEnd, kReadFailed, "string longer than the file");
    // The header counts two songs and only one section follows.
    ExpectError<MixerIoError>(Concat({Str("PalladoMixerSettings"), {0x02, 0x00}, song1}), kReadFailed,
                              "fewer songs than counted");
}

TEST(MixerSettingsFile, EveryProperPrefixIsAReadErrorNotAnInvalidFile) {
    const Bytes whole = Write(VariedMixers());
    // Stops one short of the whole file, which would be read without error. It covers the empty
    // input and cuts inside the magic, where the text so far must not be judged as a wrong magic.
    for (size_t n = 0; n < whole.size(); ++n) {
        ExpectError<MixerIoError>(Bytes(whole.begin(), whole.begin() + static_cast<long>(n)),
                                  mixer_messages::kReadFailed, "prefix of " + std::to_string(n) + " bytes");
    }
}

TEST(MixerSettingsFile, AStreamThatThrowsOnEndOfFileGivesTheReadError) {
    const Bytes piano = PianoFile();
    // 21 + 2 + 17 = 40 bytes, so the cut falls right after the section magic and the next thing
    // read, the song number, meets the end.
    const Bytes cut(piano.begin(), piano.begin() + 40);
    std::istringstream in(std::string(cut.begin(), cut.end()), std::ios::binary);
    // The stream now reports the end by throwing its own exception type. The reader has to turn
    // that into the same MixerIoError as for a quiet stream.
    in.exceptions(std::ios::badbit | std::ios::failbit | std::ios::eofbit);
    try {
        ReadMixerSettings(in);
        ADD_FAILURE() << "no error";
    } catch (const MixerIoError& e) {
        EXPECT_EQ(typeid(e), typeid(MixerIoError));
        EXPECT_STREQ(e.what(), mixer_messages::kReadFailed);
    }
}

TEST(MixerSettingsFile, NamesUpTo255BytesAreWrittenLongerOnesRefused) {
    SongMixerMap fits;
    fits.emplace("1", MakeSong("1", {{1, std::string(255, 'n'), 0}}));
    EXPECT_EQ(Read(Write(fits)), fits);

    // Track names and song numbers share the one-byte length, so 256 bytes must be refused for
    // both. The error is a std::length_error, which a handler for mixer errors alone does not
    // catch.
    for (const std::string& where : {std::string("track name"), std::string("song number")}) {
        SongMixerMap tooLong;
        if (where == "track name") {
            tooLong.emplace("1", MakeSong("1", {{1, std::string(256, 'n'), 0}}));
        } else {
            const std::string number(256, '7');
            tooLong.emplace(number, MakeSong(number, {}));
        }
        std::ostringstream out(std::ios::binary);
        try {
            WriteMixerSettings(out, tooLong);
            ADD_FAILURE() << where << ": no error";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), mixer_messages::kStringTooLong) << where;
        }
    }
}

TEST(MixerSettingsFile, AFailingStreamGivesTheWriteError) {
    SongMixerMap mixers = VariedMixers();
    std::ostringstream out(std::ios::binary);
    // The stream is bad before the first byte. The writer has to notice and throw, since a stream
    // on its default settings only keeps the state and stays silent.
    out.setstate(std::ios::badbit);
    try {
        WriteMixerSettings(out, mixers);
        ADD_FAILURE() << "no error";
    } catch (const MixerIoError& e) {
        EXPECT_STREQ(e.what(), mixer_messages::kWriteFailed);
    }
}

TEST(MixerSettingsFile, MangledFilesGiveOnlyMixerErrors) {
    const Bytes whole = Write(VariedMixers());
    // A fixed seed gives the same sequence on every run, so the round number in a failure is
    // enough to repeat it.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = whole;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 3) {
                case 0:
                    bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    // The new size lies between 0 and the present size, so the file may become
                    // empty.
                    bytes.resize(random() % (bytes.size() + 1));
                    break;
                default:
                    bytes.insert(bytes.begin() + static_cast<long>(random() % (bytes.size() + 1)),
                                 static_cast<uint8_t>(random()));
                    break;
            }
            // Another edit might take a remainder by the size, which is undefined for 0.
            if (bytes.empty()) {
                break;
            }
        }
        try {
            // Reading without an error is fine as well: a changed volume byte, for example, still
            // gives a valid file. Only an exception outside the MixerIoError family fails the
            // test.
            Read(bytes);
        } catch (const MixerIoError&) {
        } catch (const std::exception& e) {
            FAIL() << "round " << round << ": " << typeid(e).name() << ": " << e.what();
        }
    }
}

TEST(MixerSettingsFile, TestSerializationPassesForEveryValueKind) {
    // The set includes a song without tracks, so the self-check is also run on an empty track
    // list.
    SongMixerMap mixers = VariedMixers();
    for (auto& [number, song] : mixers) {
        EXPECT_NO_THROW(song.TestSerialization()) << number;
    }
}

// --- Tracks and songs ---

TEST(PalladoTrackSettings, TracksNotNamedAsInstrumentsAreVocalAndStartMuted) {
    struct Row {
        std::string name;
        bool vocal;
    };
    // Names are compared whole and with case: "Piano" is an instrument, while "piano" and "Piano "
    // with a trailing space are vocal. An unknown or empty name therefore makes a track that
    // starts muted.
    const Row rows[] = {{"Piano", false},      {"Piano/Conductor", false}, {"Guitar", false}, {"Bass", false},
                        {"Drum Kit", false},   {"Drums", false},           {"piano", true},   {"Lead Vocal", true},
                        {"", true},            {"Piano ", true}};
    for (const Row& row : rows) {
        const PalladoTrackSettings track(1, row.name, 5);
        EXPECT_EQ(track.GetIsVocalTrack(), row.vocal) << row.name;
        EXPECT_EQ(track.GetIsMuted(), row.vocal) << row.name;
        EXPECT_EQ(track.GetVolume(), 90);
        EXPECT_EQ(track.GetPan(), 64);
        // The 5 given to the constructor is only the default program; the track's own program
        // stays unset until SetProgramId is called.
        EXPECT_FALSE(track.GetHasProgramId());
        EXPECT_EQ(track.GetDefaultProgramId(), 5);
    }
}

TEST(PalladoTrackSettings, ProgramIsAskedForOnlyWhenSetAndResetRestoresDefaults) {
    PalladoTrackSettings track(2, "Bass", 33);
    try {
        track.GetProgramId();
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Does not have programId. Cannot return programId.");
    }
    track.SetProgramId(40);
    track.SetVolume(10);
    track.SetPan(0);
    track.SetIsMuted(true);
    track.SetIsSoloed(true);
    track.SetIsMutedByOtherSolo(true);
    EXPECT_EQ(track.GetProgramId(), 40);
    EXPECT_TRUE(track.GetIsMutedByMuteOrSolo());
    track.ResetToDefaultSettings();
    // The comparison with a newly built track shows that the reset also takes back the program and
    // the solo flags, not only volume and pan.
    EXPECT_EQ(track, PalladoTrackSettings(2, "Bass", 33));
}

TEST(SongMixer, VocalMuteSwitchesVocalTracksOnly) {
    SongMixer song = MakeSong("1", {{0, "Piano", 0}, {1, "Lead Vocal", 52}, {2, "Alto", 53}});
    // Muted by hand before the vocal switch, so that a switch reaching instrument tracks as well
    // would show up as a lost mute.
    song.GetTrackSettings(0).SetIsMuted(true);
    song.SetVocalTracksAreMuted(false);
    EXPECT_FALSE(song.GetTrackSettings(1).GetIsMuted());
    EXPECT_FALSE(song.GetTrackSettings(2).GetIsMuted());
    EXPECT_TRUE(song.GetTrackSettings(0).GetIsMuted()) << "an instrument's own mute stays";
    song.ToggleVocalTracksAreMuted();
    EXPECT_TRUE(song.GetVocalTracksAreMuted());
    EXPECT_TRUE(song.GetTrackSettings(1).GetIsMuted());
    // An unknown track id throws and does not create a track.
    EXPECT_THROW(song.GetTrackSettings(7), std::out_of_range);
    EXPECT_THROW(song.GetTrackName(7), std::out_of_range);
    EXPECT_EQ(song.GetTrackName(2), "Alto");
}

// --- The file on disk ---

namespace {

// A mixer that only keeps song mixers: the file code of the base under test.
class FileMixer : public Mixer {
public:
    explicit FileMixer(const std::string& folder) : Mixer(folder) {}
    void ResetToDefaultSettings() override {}
    void LoadFromStream(std::istream& in) override { songs = ReadMixerSettings(in); }
    void WriteToStream(std::ostream& out) override { WriteMixerSettings(out, songs); }
    void OnSongLoaded() override {}
    bool KeepAsBackup() { return KeepUnreadableFileAsBackup_(); }

    SongMixerMap songs;
};

Bytes ReadFile(const fs::path& path) {
    // A file that cannot be opened gives an empty result and no error, so a comparison with
    // expected content then fails.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class MixerFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("ridu_mixer_file_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path File() const { return folder_ / "mixersettings"; }

    fs::path folder_;
};

// The fixed message, then the file.
void ExpectMessageAboutFile(const std::string& what, const char* message, const std::string& file) {
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the text begins with the message.
    EXPECT_EQ(what.rfind(message, 0), 0u) << what;
    EXPECT_NE(what.find("\"" + file + "\""), std::string::npos) << what;
}

// Like ExpectError, but through LoadFromFile, where the message also has to name the file. The
// exact type is compared here too.
template <class E>
void ExpectLoadError(FileMixer& mixer, const char* message) {
    try {
        mixer.LoadFromFile();
        ADD_FAILURE() << "no error";
    } catch (const MixerIoError& e) {
        EXPECT_EQ(typeid(e), typeid(E));
        ExpectMessageAboutFile(e.what(), message, mixer.GetMixerFileName());
    }
}

}  // namespace

TEST_F(MixerFileOnDisk, SavedSettingsLoadBackAndLeaveNoTemporaryFile) {
    FileMixer writer(folder_.string());
    writer.songs = VariedMixers();
    writer.SaveToFile();
    // The new content is first written under this name beside the real file; a finished save must
    // not leave it behind.
    EXPECT_FALSE(fs::exists(folder_ / "mixersettings.tmp"));
    EXPECT_EQ(ReadFile(File()), Write(VariedMixers()));

    FileMixer reader(folder_.string());
    reader.LoadFromFile();
    EXPECT_EQ(reader.songs, VariedMixers());
    EXPECT_EQ(reader.GetMixerFileName(), File().string());
}

TEST_F(MixerFileOnDisk, UnreadableFilesGiveTheirErrors) {
    FileMixer mixer(folder_.string());
    // Nothing has been written yet, so the file is missing: that gives its own message, distinct
    // from a file that opens and then ends early.
    ExpectLoadError<MixerIoError>(mixer, mixer_messages::kUnableToRead);

    const Bytes piano = PianoFile();
    WriteFile(File(), Bytes(piano.begin(), piano.end() - 3));
    ExpectLoadError<MixerIoError>(mixer, mixer_messages::kReadFailed);

    // A complete file with one byte too many. The settings themselves can be read, but the file
    // counts as valid only if nothing follows them.
    WriteFile(File(), Concat({PianoFile(), {0x00}}));
    ExpectLoadError<MixerInvalidFileError>(mixer, mixer_messages::kNotMixerFile);

    fs::remove(File());
    // A folder in the file's place is expected to fail as a read error and not with the message
    // for a missing file.
    fs::create_directory(File());
    ExpectLoadError<MixerIoError>(mixer, mixer_messages::kReadFailed);
}

TEST_F(MixerFileOnDisk, AFailedSaveLeavesTheOldFileByteForByte) {
    WriteFile(File(), PianoFile());

    FileMixer tooLong(folder_.string());
    tooLong.songs.emplace("1", MakeSong("1", {{1, std::string(256, 'n'), 0}}));
    // The name is refused while the content is being written. The error reaches the caller
    // unchanged, and the old file has not been touched by then.
    EXPECT_THROW(tooLong.SaveToFile(), std::length_error);
    EXPECT_EQ(ReadFile(File()), PianoFile());

    // The temporary file cannot be made (a folder is in its place).
    fs::create_directory(folder_ / "mixersettings.tmp");
    FileMixer blocked(folder_.string());
    blocked.songs = VariedMixers();
    try {
        blocked.SaveToFile();
        ADD_FAILURE() << "no error";
    } catch (const MixerIoError& e) {
        // The message names the settings file the user knows, although it was the temporary one
        // that could not be opened.
        ExpectMessageAboutFile(e.what(), mixer_messages::kUnableToWrite, File().string());
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(File()), PianoFile());
}

// A write that fails half-way (here the file size limit; a full disk fails the same way) names the file and
// the system's reason, and leaves the old file.
TEST_F(MixerFileOnDisk, AFailedWriteNamesTheFileAndTheReason) {
    WriteFile(File(), PianoFile());
    FileMixer mixer(folder_.string());
    mixer.songs = VariedMixers();
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Crossing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Only the soft limit is lowered and the hard one stays as it was, so the process may raise it
    // again afterwards. Eight bytes do not even hold the file magic.
    limited.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The message is kept and checked only after limit and handler are restored. Both apply to the
    // whole process and would disturb later tests and a report written to a file.
    std::string message;
    try {
        mixer.SaveToFile();
    } catch (const MixerIoError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    ExpectMessageAboutFile(message, mixer_messages::kWriteFailed, File().string());
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(ReadFile(File()), PianoFile());
}

TEST_F(MixerFileOnDisk, UnusableFilesAreKeptAsNumberedBackupsTheOldestDropped) {
    WriteFile(folder_ / "mixersettings.bak", ToBytes("older backup"));
    // Each round moves the backups up one place and puts the bad file at ".bak". "older backup"
    // reaches ".bak.3" in round 3 and drops out in round 4, bad file 1 in round 5, which leaves 5,
    // 4, 3, 2 from newest to oldest.
    for (int i = 1; i <= 5; ++i) {
        const Bytes bad = ToBytes("bad file " + std::to_string(i));
        WriteFile(File(), bad);
        FileMixer mixer(folder_.string());
        EXPECT_TRUE(mixer.KeepAsBackup());
        EXPECT_FALSE(fs::exists(File()));
        EXPECT_EQ(ReadFile(folder_ / "mixersettings.bak"), bad);
        mixer.songs = VariedMixers();
        // A normal save after the backup must write the settings file only and leave the backup as
        // it is.
        mixer.SaveToFile();
        EXPECT_EQ(ReadFile(folder_ / "mixersettings.bak"), bad);
    }
    // Newest first; "older backup" and bad file 1 were dropped, at most four are kept.
    EXPECT_EQ(ReadFile(folder_ / "mixersettings.bak.1"), ToBytes("bad file 4"));
    EXPECT_EQ(ReadFile(folder_ / "mixersettings.bak.2"), ToBytes("bad file 3"));
    EXPECT_EQ(ReadFile(folder_ / "mixersettings.bak.3"), ToBytes("bad file 2"));
    EXPECT_FALSE(fs::exists(folder_ / "mixersettings.bak.4"));

    FileMixer nothingThere(folder_.string());
    fs::remove(File());
    // With no file present there is nothing to lose, so this counts as success and saving stays
    // enabled.
    EXPECT_TRUE(nothingThere.KeepAsBackup());
    EXPECT_FALSE(nothingThere.GetSavingDisabled());
}

TEST_F(MixerFileOnDisk, ABackupThatCannotMoveUpIsNeverOverwritten) {
    WriteFile(File(), ToBytes("not a mixer file"));
    WriteFile(folder_ / "mixersettings.bak", ToBytes("older backup"));
    // The folder inside makes ".bak.1" non-empty, so it can be neither removed like a file nor
    // replaced by renaming one onto it. The older backup has no place to go, and the step has to
    // give up before touching ".bak" or the settings file.
    fs::create_directories(folder_ / "mixersettings.bak.1" / "occupied");
    FileMixer mixer(folder_.string());
    EXPECT_FALSE(mixer.KeepAsBackup());
    EXPECT_TRUE(mixer.GetSavingDisabled());
    EXPECT_EQ(ReadFile(folder_ / "mixersettings.bak"), ToBytes("older backup"));
    EXPECT_EQ(ReadFile(File()), ToBytes("not a mixer file"));
}

TEST_F(MixerFileOnDisk, WhenTheBackupCannotBeMadeTheMixerNeverSaves) {
    WriteFile(File(), ToBytes("not a mixer file"));
    // Here ".bak" itself is blocked by a folder that is not empty, so the unreadable file cannot
    // be moved aside.
    fs::create_directories(folder_ / "mixersettings.bak" / "occupied");
    FileMixer mixer(folder_.string());
    EXPECT_FALSE(mixer.KeepAsBackup());
    EXPECT_TRUE(mixer.GetSavingDisabled());
    mixer.songs = VariedMixers();
    // With saving disabled this returns without an error and writes nothing, since a save would
    // destroy the only copy of the file that could not be read.
    mixer.SaveToFile();
    EXPECT_EQ(ReadFile(File()), ToBytes("not a mixer file"));
}
