/*
 * Tests the Standard MIDI File reader and writer against each other and against bytes laid out by
 * hand. Songs built as values go through the writer and back through the reader and must compare
 * equal, while small byte builders put together headers and track chunks that the writer would not
 * produce. Faulty input has to end in an exception of the expected type, in many cases with a
 * given piece of message text. Further tests cover the tempo, meter, key, marker and name summary
 * drawn from a song, and files on disk in a temporary directory.
 */
#include "ridu_midi/midi_error.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_song_info.h"
#include "ridu_midi/smf_writer.h"
#include "utilo/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace ridu_midi {
namespace {

using Bytes = std::vector<uint8_t>;

// A two-track song with every kind of event the reader knows.
SmfFile RichSong() {
    SmfFile file;
    file.format = 1;
    file.ticksPerQuarterNote = 480;
    SmfTrack conductor;
    // Both event lists are already in tick order. The writer sorts by tick, so a list out of order
    // would come back rearranged and the round-trip comparison would fail.
    conductor.events = {
        SmfEvent::MetaText(0, smf_meta::kTrackName, "Conductor"),
        SmfEvent::Tempo(0, 500000),
        SmfEvent::TimeSignature(0, 6, 8, 24, 8),
        SmfEvent::KeySignature(0, -3, false),
        SmfEvent::MetaText(960, smf_meta::kMarker, "Verse"),
        SmfEvent::Tempo(1920, 400000),
        SmfEvent::KeySignature(1920, 0, true),
        SmfEvent::Meta(1920, 0x7F, {1, 2, 3}),
        SmfEvent::MetaText(3840, smf_meta::kMarker, std::string(300, 'x')),  // a long meta
    };
    // The end lies 1160 ticks after the last event at 3840, so a round trip succeeds only if the
    // end-of-track time is stored by itself and not taken from the last event.
    conductor.endTick = 5000;
    SmfTrack piano;
    // The jump from tick 330 to 0x0FFFFFFF is a delta of 268435125, which needs all four 7-bit
    // groups of a variable-length number. The note-on with velocity 0 at tick 240 has to come back
    // as a note-on, not turned into a note-off.
    piano.events = {
        SmfEvent::MetaText(0, smf_meta::kTrackName, "Piano"),
        SmfEvent::Channel(0, MidiMessage::ProgramChange(0, 5)),
        SmfEvent::Channel(0, MidiMessage::ControlChange(0, 7, 100)),
        SmfEvent::Channel(0, MidiMessage::NoteOn(0, 60, 90)),
        SmfEvent::Channel(0, MidiMessage::NoteOn(0, 64, 90)),  // running status
        SmfEvent::Channel(240, MidiMessage::NoteOff(0, 60, 40)),
        SmfEvent::Channel(240, MidiMessage::NoteOn(0, 64, 0)),
        SmfEvent::SysEx(300, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),
        SmfEvent::Channel(300, MidiMessage::PitchBend(0, 12000)),
        SmfEvent::Channel(310, MidiMessage::ChannelPressure(0, 30)),
        SmfEvent::Channel(320, MidiMessage::PolyPressure(0, 60, 31)),
        SmfEvent::SysEx(330, {0xF8}, true),
        SmfEvent::Channel(0x0FFFFFFF, MidiMessage::NoteOn(9, 36, 127)),  // a 4-byte delta
        SmfEvent::Channel(0x0FFFFFFF, MidiMessage::NoteOff(9, 36)),
    };
    piano.endTick = 0x0FFFFFFF;
    file.tracks = {conductor, piano};
    return file;
}

// Wraps the events in a single track whose end is the tick of the last list element, not the
// highest tick. For the unsorted list with ticks 10 and 0 that gives an end of 0, before the event
// at 10.
SmfFile OneTrack(std::vector<SmfEvent> events, uint16_t format = 0) {
    SmfFile file;
    file.format = format;
    file.ticksPerQuarterNote = 96;
    SmfTrack track;
    track.events = std::move(events);
    // An empty list keeps the default end tick, since calling back() on an empty vector is
    // undefined.
    if (!track.events.empty()) track.endTick = track.events.back().tick;
    file.tracks = {track};
    return file;
}

TEST(Smf, WrittenFilesReadBackUnchanged) {
    // Besides the rich song these are edge cases: a track with no events, the highest channel and
    // note, and a format 2 file whose meta events include one without data. 0x3FFF is the largest
    // delta that fits in two bytes.
    const std::vector<SmfFile> files = {
        RichSong(),
        OneTrack({}),
        OneTrack({SmfEvent::Channel(0, MidiMessage::NoteOn(15, 127, 1)),
                  SmfEvent::Channel(0x3FFF, MidiMessage::NoteOff(15, 127, 127))}),
        OneTrack({SmfEvent::Meta(5, smf_meta::kSequenceNumber, {}), SmfEvent::Meta(5, smf_meta::kPort, {2}),
                  SmfEvent::Meta(6, smf_meta::kChannelPrefix, {15}),
                  SmfEvent::Meta(7, smf_meta::kSmpteOffset, {1, 2, 3, 4, 5})},
                 2),
    };
    for (size_t i = 0; i < files.size(); ++i) {
        const Bytes bytes = WriteSmf(files[i]);
        EXPECT_EQ(ReadSmf(bytes), files[i]) << "file " << i;
    }
}

TEST(Smf, WriterUsesRunningStatusAndSortsByTick) {
    SmfFile file = OneTrack({SmfEvent::Channel(10, MidiMessage::NoteOn(0, 61, 1)),
                             SmfEvent::Channel(0, MidiMessage::NoteOn(0, 60, 1))});
    const Bytes bytes = WriteSmf(file);
    // Skips 22 bytes: the 14-byte file header, then the 4-byte tag and 4-byte length of the track
    // chunk.
    const Bytes track(bytes.begin() + 22, bytes.end());
    // The event at tick 0 comes first with its status 0x90; the one at tick 10 follows as delta
    // 0x0A and two data bytes, its status being the same. The track's end tick of 0 lies before
    // that last event, yet the end-of-track delta is written as 0 and not as a negative distance.
    EXPECT_EQ(track, (Bytes{0x00, 0x90, 60, 1, 0x0A, 61, 1, 0x00, 0xFF, 0x2F, 0x00}));
    const SmfFile read = ReadSmf(bytes);
    EXPECT_EQ(read.tracks[0].events[0].tick, 0u);
    EXPECT_EQ(read.tracks[0].events[1].message, MidiMessage::NoteOn(0, 61, 1));
}

TEST(Smf, EveryTruncationIsRefusedWithAnSmfError) {
    const Bytes bytes = WriteSmf(RichSong());
    // Runs through every proper prefix, from no bytes to one byte short. Even a cut that falls
    // neatly between two events must fail, because the chunk's length field still promises the
    // bytes that are gone.
    for (size_t length = 0; length < bytes.size(); ++length) {
        // A copy of exactly `length` bytes, so a read past it is caught by AddressSanitizer.
        const std::unique_ptr<uint8_t[]> cut(new uint8_t[length == 0 ? 1 : length]);
        std::copy(bytes.begin(), bytes.begin() + long(length), cut.get());
        EXPECT_THROW(ReadSmf(std::span<const uint8_t>(cut.get(), length)), SmfError) << "length " << length;
    }
}

// Builds the 14-byte file header with its 16-bit fields high byte first, so a division of 0xE728
// becomes 0xE7, 0x28. Values are not checked, which lets the tests pass in bad ones.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8),
            uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)};
}

// Puts the tag and length before a track body. Only the low 16 bits of the length are filled in,
// so a body must stay below 65536 bytes. No end-of-track event is added; a body that needs one has
// to bring it, usually through kEnd.
Bytes Track(const Bytes& body) {
    Bytes out = {'M', 'T', 'r', 'k', 0, 0, uint8_t(body.size() >> 8), uint8_t(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// 17 empty text events 0x0FFFFFFF ticks apart: the last one lies beyond 2^32 - 1.
Bytes SeventeenLongDeltas() {
    Bytes body;
    // The delta FF FF FF 7F is 2^28 - 1. Sixteen of them add up to 4294967280, which still fits in
    // 32 bits; the seventeenth passes 4294967295.
    for (int i = 0; i < 17; ++i) {
        body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    }
    body.insert(body.end(), kEnd.begin(), kEnd.end());
    return body;
}

struct MalformedCase {
    const char* name;
    Bytes bytes;
    const char* message;  // a part of the SmfError's text
};

TEST(Smf, MalformedFilesAreRefusedWithTheirFault) {
    // The expected numbers follow from the bytes. In "meta longer than the track" the length 0x20
    // asks for 32 bytes, while 'a' and the four bytes of the end event leave 5. In "running status
    // after a meta" the data byte 0x3C follows a text event, which must have cleared the earlier
    // 0x90. "chunk past the end" claims 256 bytes and supplies 4.
    const MalformedCase cases[] = {
        {"empty file", {}, "does not start with an \"MThd\" header"},
        {"other tag", Concat({{'R', 'I', 'F', 'F'}, Bytes(10, 0)}), "does not start with an \"MThd\" header"},
        {"long header",
         Concat({{'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 1, 0, 96, 0}, Track(kEnd)}),
         "header length is 7, expected 6"},
        {"format 3", Concat({Header(3, 1, 96), Track(kEnd)}), "format 3 is not 0, 1 or 2"},
        {"format 0 with two tracks", Concat({Header(0, 2, 96), Track(kEnd), Track(kEnd)}),
         "a format 0 file must have one track"},
        {"no tracks", Header(1, 0, 96), "the header counts no tracks"},
        {"SMPTE division", Concat({Header(0, 1, 0xE728), Track(kEnd)}), "SMPTE time division is not supported"},
        {"division 0", Concat({Header(0, 1, 0), Track(kEnd)}), "time division of 0"},
        {"missing track", Concat({Header(1, 2, 96), Track(kEnd)}), "the header counts 2 tracks, the file holds 1"},
        {"chunk past the end", Concat({Header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 1, 0}, kEnd}),
         "runs past the end of the file"},
        {"trailing bytes", Concat({Header(0, 1, 96), Track(kEnd), {1, 2, 3}}), "3 trailing bytes"},
        {"more tracks than counted", Concat({Header(1, 1, 96), Track(kEnd), Track(kEnd)}),
         "more track chunks than the header counts"},
        {"five-byte delta", Concat({Header(0, 1, 96), Track({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00})}),
         "delta time is longer than 4 bytes"},
        {"running status at the start", Concat({Header(0, 1, 96), Track({0x00, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})}),
         "without a running status"},
        {"running status after a meta",
         Concat({Header(0, 1, 96), Track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00, 0x00,
                                          0xFF, 0x2F, 0x00})}),
         "without a running status"},
        {"status byte as data", Concat({Header(0, 1, 96), Track({0x00, 0x90, 0x3C, 0x80, 0x00, 0xFF, 0x2F, 0x00})}),
         "above 0x7F in a channel message"},
        {"system message", Concat({Header(0, 1, 96), Track({0x00, 0xF1, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
         "system message 0xF1 is not allowed"},
        {"meta type above 127", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x80, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
         "meta event type 0x80"},
        {"tempo of two bytes", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00})}),
         "tempo meta event has length 2, expected 3"},
        {"tempo 0", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00})}),
         "tempo of 0"},
        {"time signature of three bytes",
         Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x58, 0x03, 4, 2, 24, 0x00, 0xFF, 0x2F, 0x00})}),
         "time signature meta event has length 3, expected 4"},
        {"time signature over 0", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x58, 0x04, 0, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00})}),
         "numerator 0"},
        {"key with 8 sharps", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x59, 0x02, 8, 0, 0x00, 0xFF, 0x2F, 0x00})}),
         "key signature with 8 sharps"},
        {"meta longer than the track", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x06, 0x20, 'a', 0x00, 0xFF, 0x2F, 0x00})}),
         "meta event 0x06 data needs 32 bytes, 5 remain"},
        {"system exclusive longer than the track", Concat({Header(0, 1, 96), Track({0x00, 0xF0, 0x7F, 0x01})}),
         "system exclusive data needs 127 bytes"},
        {"event cut off by the end of its chunk", Concat({Header(0, 1, 96), Track({0x00, 0x90, 0x3C})}),
         "channel message data needs 1 bytes, 0 remain"},
        {"delta time cut off by the end of its chunk", Concat({Header(0, 1, 96), Track({0x00, 0x90, 0x3C, 0x40, 0x83})}),
         "delta time needs 1 bytes, 0 remain"},
        {"bytes after the end of track", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x40})}),
         "4 bytes after the end-of-track event"},
        {"end of track with data", Concat({Header(0, 1, 96), Track({0x00, 0xFF, 0x2F, 0x01, 0x00})}),
         "end of track meta event has length 1"},
        {"tick beyond 32 bits", Concat({Header(0, 1, 96), Track(SeventeenLongDeltas())}), "tick exceeds 2^32 - 1"},
    };
    for (const MalformedCase& test : cases) {
        try {
            ReadSmf(test.bytes);
            // Records a failure without leaving the loop, so the remaining cases still run. An
            // exception of another type is not caught here and fails the whole test.
            ADD_FAILURE() << test.name << ": accepted";
        } catch (const SmfError& error) {
            // Searches for the text anywhere in the message, so whatever position or file prefix
            // surrounds it is not pinned down.
            EXPECT_NE(std::string(error.what()).find(test.message), std::string::npos)
                << test.name << ": " << error.what();
        }
    }
}

// A track chunk that stops between events without an end-of-track event (an empty one too) ends after its
// last event; the tracks around it read as usual.
TEST(Smf, ATrackWithoutEndOfTrackEndsAtItsLastEvent) {
    // In the last case the deltas add up as 16, then 0x83 0x60 = 3 * 128 + 96 = 480 to reach 496,
    // then 5 to reach 501. Its second note has no status byte and relies on running status.
    const struct {
        const char* name;
        Bytes body;
        std::vector<SmfEvent> events;
        uint32_t endTick;
    } cases[] = {
        {"empty chunk", {}, {}, 0},
        {"one note", {0x00, 0x90, 0x3C, 0x40}, {SmfEvent::Channel(0, MidiMessage::NoteOn(0, 60, 64))}, 0},
        {"notes and a meta",
         {0x10, 0x90, 0x3C, 0x40, 0x83, 0x60, 0x3C, 0x00, 0x05, 0xFF, 0x06, 0x01, 'A'},
         {SmfEvent::Channel(16, MidiMessage::NoteOn(0, 60, 64)), SmfEvent::Channel(496, MidiMessage::NoteOn(0, 60, 0)),
          SmfEvent::MetaText(501, smf_meta::kMarker, "A")},
         501},
    };
    // A complete track: tempo 0x07A120 = 500000 at tick 0, and its end 480 ticks later. It stands
    // on both sides of the track under test, so a reader that lost its place or carried the
    // missing-end flag over would show up in the neighbours.
    const Bytes whole = Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF, 0x2F, 0x00});
    for (const auto& test : cases) {
        const SmfFile file = ReadSmf(Concat({Header(1, 3, 96), whole, Track(test.body), whole}));
        // Has to be an ASSERT, as the lines below index tracks 0 to 2.
        ASSERT_EQ(file.tracks.size(), 3u) << test.name;
        EXPECT_EQ(file.tracks[1].events, test.events) << test.name;
        EXPECT_EQ(file.tracks[1].endTick, test.endTick) << test.name;
        EXPECT_TRUE(file.tracks[1].endOfTrackMissing) << test.name;
        for (const size_t around : {size_t(0), size_t(2)}) {
            EXPECT_FALSE(file.tracks[around].endOfTrackMissing) << test.name;
            EXPECT_EQ(file.tracks[around].endTick, 480u) << test.name;
            EXPECT_EQ(file.tracks[around].events, std::vector<SmfEvent>{SmfEvent::Tempo(0, 500000)}) << test.name;
        }
    }
}

TEST(Smf, ChunksOfOtherTypesAreSkipped) {
    // The header counts one track although three chunks follow it, so chunks with other tags must
    // not enter the count. One stands before the track with two data bytes, and one after it with
    // none.
    const Bytes bytes = Concat({Header(1, 1, 96), {'X', 'F', 'I', 'H', 0, 0, 0, 2, 9, 9},
                                Track({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}), {'C', 'O', 'M', 'M', 0, 0, 0, 0}});
    const SmfFile file = ReadSmf(bytes);
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].events.size(), 1u);
}

TEST(Smf, RandomCorruptionGivesAnSmfErrorOrAFile) {
    const Bytes original = WriteSmf(RichSong());
    // The fixed seed gives the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = original;
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // Positions may repeat and a byte may be replaced by its own value, so a round can
            // leave the file intact; that is why both outcomes are accepted below.
            bytes[random() % bytes.size()] = uint8_t(random());
        }
        if (random() % 3 == 0) {
            bytes.resize(random() % bytes.size());
        }
        try {
            // There is nothing to compare: the round passes if the call returns or throws
            // SmfError. Any other exception, or a crash, fails the test.
            ReadSmf(bytes);
        } catch (const SmfError&) {
        }
    }
}

TEST(SmfSongInfo, CollectsTheMapsOfAllTracksInTickOrder) {
    const SmfSongInfo info = ReadSongInfo(RichSong());
    EXPECT_EQ(info.tempos, (std::vector<SmfTempo>{{0, 500000}, {1920, 400000}}));
    // 60000000 microseconds per minute divided by 400000 per quarter note gives 150.
    EXPECT_DOUBLE_EQ(info.tempos[1].GetBeatsPerMinute(), 150.0);
    ASSERT_EQ(info.meters.size(), 1u);
    EXPECT_EQ(info.meters[0].GetText(), "6/8");
    ASSERT_EQ(info.keys.size(), 2u);
    EXPECT_EQ(info.keys[0].GetName(), "Eb");
    EXPECT_EQ(info.keys[1].GetName(), "Am");
    ASSERT_EQ(info.markers.size(), 2u);
    EXPECT_EQ(info.markers[0].text, "Verse");
    EXPECT_EQ(info.markers[1].text.size(), 300u);
    EXPECT_EQ(info.trackNames, (std::vector<std::string>{"Conductor", "Piano"}));
    // The song ends with its longest track: the conductor stops at 5000, the piano at 0x0FFFFFFF.
    EXPECT_EQ(info.endTick, 0x0FFFFFFFu);
}

TEST(SmfSongInfo, NamesEveryKey) {
    // Negative counts mean flats. One count names two keys depending on the mode: -3 is Eb in
    // major and Cm in minor.
    const struct {
        int8_t sharps;
        bool minor;
        const char* name;
    } keys[] = {{-7, false, "Cb"}, {-3, false, "Eb"}, {0, false, "C"}, {1, false, "G"}, {6, false, "F#"},
                {7, false, "C#"},  {-7, true, "Abm"}, {-3, true, "Cm"}, {0, true, "Am"}, {7, true, "A#m"}};
    for (const auto& key : keys) {
        EXPECT_EQ((SmfKey{0, key.sharps, key.minor}.GetName()), key.name);
    }
}

TEST(SmfSongInfo, RefusesHandMadeMetaOfTheWrongLength) {
    // SmfEvent::Meta accepts a tempo of two bytes, so the wrong length is only noticed when the
    // song info is read.
    SmfFile file = OneTrack({SmfEvent::Meta(0, smf_meta::kTempo, {1, 2})});
    EXPECT_THROW(ReadSongInfo(file), MidiError);
}

TEST(SmfWriter, RefusesWhatTheReaderWouldRefuse) {
    SmfFile twoTracksFormat0 = RichSong();
    twoTracksFormat0.format = 0;
    SmfFile smpte = OneTrack({});
    // A division with its top bit set stands for SMPTE time, not ticks per quarter note.
    smpte.ticksPerQuarterNote = 0xE728;
    SmfFile noTracks;
    SmfFile badMeta = OneTrack({SmfEvent::Meta(0, smf_meta::kKeySignature, {9, 0})});
    for (const SmfFile* file : {&twoTracksFormat0, &smpte, &noTracks, &badMeta}) {
        EXPECT_THROW(WriteSmf(*file), MidiError);
    }
    // These faults are caught while the event is being built, before any file exists. A
    // denominator of 3 cannot be stored, since the format keeps it as a power of two. An
    // end-of-track event is refused because the track's endTick holds that position.
    EXPECT_THROW(SmfEvent::Tempo(0, 0), MidiError);
    EXPECT_THROW(SmfEvent::TimeSignature(0, 3, 3), MidiError);
    EXPECT_THROW(SmfEvent::KeySignature(0, -8, false), MidiError);
    EXPECT_THROW(SmfEvent::Meta(0, smf_meta::kEndOfTrack, {}), MidiError);
}

// Gives each test an empty directory of its own. The process id in the name keeps test processes
// running at the same time apart, and TearDown removes the directory before the next test reuses
// the name.
class SmfFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("ridu_midi_smf_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(SmfFiles, FileRoundTripAndErrorsNameTheFile) {
    const auto path = dir_ / "song.mid";
    WriteSmfFile(path, RichSong());
    EXPECT_EQ(ReadSmfFile(path), RichSong());
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    EXPECT_THROW(ReadSmfFile(dir_ / "missing.mid"), utilo::IoError);

    const auto bad = dir_ / "bad.mid";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(bad, std::ios::binary) << "MThd";
    try {
        ReadSmfFile(bad);
        ADD_FAILURE() << "accepted";
    } catch (const SmfError& error) {
        // rfind with position 0 can match only at the start, so this is a prefix check. The
        // message must begin with the bare file name, without its directory, and byte 4 is where
        // the data ends after the tag.
        EXPECT_EQ(std::string(error.what()).rfind("bad.mid, byte 4: ", 0), 0u) << error.what();
    }
}

TEST_F(SmfFiles, AFailedWriteLeavesTheOldFile) {
    const auto path = dir_ / "song.mid";
    WriteSmfFile(path, RichSong());
    SmfFile invalid = RichSong();
    invalid.format = 7;
    EXPECT_THROW(WriteSmfFile(path, invalid), MidiError);
    // The parent directories do not exist and the writer must not create them. The old song is put
    // at risk only by the invalid write above, which targets the same path.
    EXPECT_THROW(WriteSmfFile(dir_ / "no" / "such" / "dir.mid", RichSong()), utilo::IoError);
    EXPECT_EQ(ReadSmfFile(path), RichSong());
}

}  // namespace
}  // namespace ridu_midi
