// Playback against the tempo map: every MIDI clock pulse and every note message plays at the time its position has
// on the song's tempo map, at any ticks per quarter (24 dividing it or not) and across tempo changes on and off the
// clock grid. The expected times come from a reading of the file's bytes written here, independent of the engine's
// reader and timing.
//
// RIDU_TEMPO_MAP_FILES names a folder of Standard MIDI Files (searched recursively) to play the same way; without
// it that test is skipped.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "demo_show/demo_show.h"
#include "pallado_fixture.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/ridu_event.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_player_core/show_manifest.h"
#include "utilo/path.h"

namespace pallado_test {
namespace {

// --- An independent reading of a Standard MIDI File ---

struct TempoPoint {
    uint32_t tick = 0;
    uint32_t microsecondsPerQuarter = 500000;
};

// A stretch of the song played faster by factor (a tempo scale of the changelog).
struct ScaleSpan {
    uint32_t start = 0;
    uint32_t end = 0;
    double factor = 1;
};

struct NoteMessage {
    uint32_t tick = 0;
    uint8_t channel = 0;
    uint8_t note = 0;
    bool on = false;  // a note-on of velocity 0 is an off
};

struct FileReading {
    uint16_t tpq = 0;
    std::vector<TempoPoint> tempos;  // sorted by tick; 500,000 µs per quarter at tick 0 unless the file sets one
    std::vector<NoteMessage> notes;
    uint32_t lastTick = 0;
    std::set<uint8_t> channels;  // of channel messages
    bool notesOnChannel16 = false;
};

FileReading ReadMidiBytes(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    auto need = [&](size_t count) {
        if (bytes.size() - at < count) {
            throw std::runtime_error("the file ends early at byte " + std::to_string(at));
        }
    };
    auto u32 = [&] {
        need(4);
        const uint32_t v = (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
                           (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
        at += 4;
        return v;
    };
    auto u16 = [&] {
        need(2);
        const uint16_t v = uint16_t((bytes[at] << 8) | bytes[at + 1]);
        at += 2;
        return v;
    };
    need(14);
    if (std::string(bytes.begin(), bytes.begin() + 4) != "MThd") {
        throw std::runtime_error("not a MIDI file");
    }
    at = 4;
    const uint32_t headerLength = u32();
    u16();
    const uint16_t trackCount = u16();
    FileReading reading;
    reading.tpq = u16();
    if (reading.tpq == 0 || (reading.tpq & 0x8000) != 0) {
        throw std::runtime_error("not metrical time");
    }
    at = 8 + headerLength;
    std::vector<TempoPoint> tempos;
    for (uint16_t track = 0; track < trackCount && at < bytes.size(); ++track) {
        need(8);
        const std::string tag(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
        at += 4;
        const uint32_t length = u32();
        need(length);
        const size_t end = at + length;
        if (tag != "MTrk") {
            at = end;
            --track;
            continue;
        }
        uint32_t tick = 0;
        uint8_t running = 0;
        auto byte = [&] {
            if (at >= end) {
                throw std::runtime_error("a track ends inside an event");
            }
            return bytes[at++];
        };
        auto vlq = [&] {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                const uint8_t b = byte();
                v = (v << 7) | (b & 0x7F);
                if ((b & 0x80) == 0) {
                    return v;
                }
            }
            throw std::runtime_error("a variable-length number is too long");
        };
        while (at < end) {
            tick += vlq();
            uint8_t status = bytes[at] >= 0x80 ? byte() : running;
            if (status == 0xFF) {
                const uint8_t type = byte();
                const uint32_t size = vlq();
                if (end - at < size) {
                    throw std::runtime_error("a meta event runs past its track");
                }
                if (type == 0x51 && size == 3) {
                    tempos.push_back({tick, (uint32_t(bytes[at]) << 16) | (uint32_t(bytes[at + 1]) << 8) | bytes[at + 2]});
                }
                at += size;
                running = 0;
                if (type == 0x2F) {
                    break;
                }
            } else if (status == 0xF0 || status == 0xF7) {
                const uint32_t size = vlq();
                if (end - at < size) {
                    throw std::runtime_error("a system exclusive event runs past its track");
                }
                at += size;
                running = 0;
            } else if (status >= 0x80 && status < 0xF0) {
                running = status;
                const uint8_t kind = status & 0xF0;
                const uint8_t first = byte();
                const uint8_t second = (kind == 0xC0 || kind == 0xD0) ? 0 : byte();
                reading.channels.insert(status & 0x0F);
                if (kind == 0x90 || kind == 0x80) {
                    reading.notesOnChannel16 = reading.notesOnChannel16 || (status & 0x0F) == 15;
                    reading.notes.push_back({tick, uint8_t(status & 0x0F), first, kind == 0x90 && second > 0});
                }
            } else {
                throw std::runtime_error("an unexpected status byte");
            }
        }
        reading.lastTick = std::max(reading.lastTick, tick);
        at = end;
    }
    std::stable_sort(tempos.begin(), tempos.end(), [](const TempoPoint& a, const TempoPoint& b) { return a.tick < b.tick; });
    if (tempos.empty() || tempos.front().tick > 0) {
        tempos.insert(tempos.begin(), TempoPoint{0, 500000});
    }
    reading.tempos = tempos;
    return reading;
}

// Seconds from tick 0 to a position (ticks, possibly between ticks) on the tempo map, with the scale spans.
double MapSeconds(const FileReading& song, double position, const std::vector<ScaleSpan>& scales = {}) {
    std::vector<double> cuts = {0, position};
    for (const TempoPoint& t : song.tempos) {
        cuts.push_back(t.tick);
    }
    for (const ScaleSpan& s : scales) {
        cuts.push_back(s.start);
        cuts.push_back(s.end);
    }
    std::sort(cuts.begin(), cuts.end());
    double seconds = 0;
    for (size_t i = 0; i + 1 < cuts.size() && cuts[i] < position; ++i) {
        const double from = cuts[i];
        const double to = std::min(cuts[i + 1], position);
        uint32_t perQuarter = song.tempos.front().microsecondsPerQuarter;
        for (const TempoPoint& t : song.tempos) {
            if (t.tick <= from) {
                perQuarter = t.microsecondsPerQuarter;
            }
        }
        double factor = 1;
        for (const ScaleSpan& s : scales) {
            if (from >= s.start && from < s.end) {
                factor = s.factor;
            }
        }
        seconds += (to - from) * perQuarter / 1e6 / song.tpq / factor;
    }
    return seconds;
}

// --- A show of one song made of a MIDI file ---

// Writes the demo show into dataFolder with the file as its only song: 4/4 bar lines, a track per channel, and an
// end a bar after the file's last event.
ShowRecord CreateShow(const std::string& dataFolder, const std::vector<uint8_t>& file, const FileReading& reading) {
    ridu_demo::DemoOptions options;
    options.withChangelog = false;
    const ShowRecord record = ridu_demo::CreateDemoShow(dataFolder, options);
    const std::string folder = record.GetShowFolder();
    std::ofstream(utilo::path::Join(folder, "song.mid"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const uint32_t bar = 4u * reading.tpq;
    ridu_engine::ManifestSong song;
    song.number = "1";
    song.title = "Tempo Map";
    song.midiFile = "song.mid";
    song.endTick = (reading.lastTick / bar + 2) * bar;
    for (uint32_t b = 0; b * bar < song.endTick; ++b) {
        song.bars.push_back(ridu_midi::BarLine{b * bar, std::to_string(b + 1), 1});
    }
    song.pages.push_back(ridu_midi::PageStart{1, 0});
    for (const uint8_t channel : reading.channels) {
        if (channel == 15) {
            continue;  // the click's: the show leaves out what is not a note there
        }
        song.tracks.push_back(ridu_engine::ManifestTrack{channel, "Piano", 0});  // an instrument name: not muted
    }
    ridu_engine::ShowManifest manifest = ridu_demo::DemoManifest();
    manifest.ticksPerQuarter = reading.tpq;
    manifest.songs = {song};
    std::ofstream(utilo::path::Join(folder, ridu_engine::kManifestFileName), std::ios::binary | std::ios::trunc)
        << ridu_engine::WriteShowManifest(manifest);
    return record;
}

// The largest distances from the tempo map, seconds, and where they were.
struct Errors {
    double pulse = 0;
    double note = 0;
    std::string worstPulse;
    std::string worstNote;
    size_t pulses = 0;
    size_t notes = 0;

    std::string Describe() const {
        std::ostringstream out;
        out << pulses << " pulses, largest error " << std::lround(pulse * 1e9) << " ns (" << worstPulse << "); "
            << notes << " note messages, largest error " << std::lround(note * 1e9) << " ns (" << worstNote << ")";
        return out.str();
    }
};

class TempoMap : public PalladoTest {
protected:
    ridu::Pallado2Interface& OpenFile(const std::vector<uint8_t>& file) {
        reading_ = ReadMidiBytes(file);
        const std::string data = (data_ / "tempo_map").string();
        std::filesystem::remove_all(data);
        const ShowRecord show = CreateShow(data, file, reading_);
        iface_.reset();
        rig_ = Rig{};
        iface_ = std::make_unique<ridu::Pallado2Interface>(show.GetShowFolder(), data, nullptr, rig_.Options());
        return *iface_;
    }

    // Plays the open song from its start to its end. Pulse k plays MIDI clock k, which starts at k × tpq / 24 ticks;
    // its time and every note message's are measured from the first pulse. after(k) runs after pulse k.
    Errors PlayToTheEnd(const std::vector<ScaleSpan>& scales = {}, const std::function<void(uint64_t)>& after = {}) {
        Errors errors;
        const double origin = Clock().Now();
        iface_->Play();
        for (uint64_t k = 0;; ++k) {
            if (!iface_->GetIsPlaying() || Clock().Pulse(1) == 0) {
                break;
            }
            const double expected = origin + MapSeconds(reading_, double(k) * reading_.tpq / 24.0, scales);
            const double error = std::fabs(Clock().GetLastPulseTime() - expected);
            if (error > errors.pulse) {
                errors.pulse = error;
                errors.worstPulse = "pulse " + std::to_string(k);
            }
            ++errors.pulses;
            if (after) {
                after(k);
            }
        }
        EXPECT_TRUE(iface_->IsStopped());

        // Each note message sent against the nearest time of the same message in the file (a note-off that
        // ends no sounding note is not sent, so the sequences need not pair one to one); every note-on is sent.
        std::map<std::tuple<int, int, bool>, std::vector<double>> expected;
        size_t noteOns = 0;
        for (const NoteMessage& n : reading_.notes) {
            expected[{n.channel, n.note, n.on}].push_back(origin + MapSeconds(reading_, n.tick, scales));
            noteOns += n.on ? 1 : 0;
        }
        for (auto& [key, times] : expected) {
            std::sort(times.begin(), times.end());
        }
        size_t sentOns = 0;
        for (const auto& m : rig_.recording->GetMessages()) {
            const bool on = m.message.IsNoteOn() && m.message.Data2() > 0;
            if (!(m.message.IsNoteOn() || m.message.IsNoteOff()) || m.message.Channel() == 15) {
                continue;
            }
            const auto found = expected.find({m.message.Channel(), m.message.Data1(), on});
            if (found == expected.end()) {
                ADD_FAILURE() << "a note message the file does not have: channel " << int(m.message.Channel())
                              << " note " << int(m.message.Data1());
                continue;
            }
            const std::vector<double>& times = found->second;
            const auto near = std::lower_bound(times.begin(), times.end(), m.time);
            double error = 1e9;
            if (near != times.end()) error = std::min(error, *near - m.time);
            if (near != times.begin()) error = std::min(error, m.time - *(near - 1));
            if (error > errors.note) {
                errors.note = error;
                errors.worstNote = "channel " + std::to_string(m.message.Channel()) + " note " +
                                   std::to_string(m.message.Data1()) + (on ? " on" : " off") + " at " +
                                   std::to_string(m.time - origin) + " s";
            }
            ++errors.notes;
            sentOns += on ? 1 : 0;
        }
        EXPECT_EQ(sentOns, noteOns) << "every note-on of the file is sent once";
        return errors;
    }

    FileReading reading_;
};

// A song written with the engine's writer: tempo points and notes (channel, note, on tick, off tick) in 4/4.
struct Note {
    uint8_t channel;
    uint8_t note;
    uint32_t on;
    uint32_t off;
};

std::vector<uint8_t> SongFile(uint16_t tpq, const std::vector<TempoPoint>& tempos, const std::vector<Note>& notes) {
    ridu_midi::SmfFile smf;
    smf.ticksPerQuarterNote = tpq;
    ridu_midi::SmfTrack conductor;
    conductor.events.push_back(ridu_midi::SmfEvent::TimeSignature(0, 4, 4));
    for (const TempoPoint& t : tempos) {
        conductor.events.push_back(ridu_midi::SmfEvent::Tempo(t.tick, t.microsecondsPerQuarter));
    }
    std::map<uint8_t, ridu_midi::SmfTrack> byChannel;
    for (const Note& n : notes) {
        byChannel[n.channel].events.push_back(
            ridu_midi::SmfEvent::Channel(n.on, ridu_midi::MidiMessage::NoteOn(n.channel, n.note, 90)));
        byChannel[n.channel].events.push_back(
            ridu_midi::SmfEvent::Channel(n.off, ridu_midi::MidiMessage::NoteOff(n.channel, n.note)));
    }
    smf.tracks.push_back(conductor);
    for (auto& [channel, track] : byChannel) {
        smf.tracks.push_back(track);
    }
    return ridu_midi::WriteSmf(smf);
}

const auto kTicksPerQuarter = ::testing::Values(uint16_t(96), uint16_t(100), uint16_t(128), uint16_t(384),
                                                uint16_t(480), uint16_t(960));
std::string TpqName(const ::testing::TestParamInfo<uint16_t>& info) { return std::to_string(info.param); }

class EveryTick : public TempoMap, public ::testing::WithParamInterface<uint16_t> {};

// A note starts and ends at every tick of three quarters: at a division that 24 does not divide, a clock holds
// more whole ticks than the real ticks it lasts, and the last of them must not come early.
TEST_P(EveryTick, ANoteAtEveryTickPlaysAtItsTempoMapTime) {
    const uint16_t tpq = GetParam();
    std::vector<Note> notes;
    for (uint32_t tick = 2u * tpq; tick < 5u * tpq; ++tick) {
        notes.push_back({0, uint8_t(tick % 128), tick, tick + 1});
    }
    OpenFile(SongFile(tpq, {{0, 576923}}, notes));  // 104 bpm
    const Errors errors = PlayToTheEnd();
    EXPECT_GE(errors.notes, notes.size() * 2);
    EXPECT_LT(errors.note, 1e-6) << errors.Describe();
    EXPECT_LT(errors.pulse, 1e-6) << errors.Describe();
}

INSTANTIATE_TEST_SUITE_P(TicksPerQuarter, EveryTick, kTicksPerQuarter, TpqName);

// 300 bars with tempo changes on the clock grid, off it and inside a clock, and a note 7 ticks after every quarter
// (ending 3 ticks later): every pulse keeps to the tempo map, whatever lies inside the clock of a change.
std::vector<uint8_t> ThreeHundredBars(uint16_t tpq) {
    const uint32_t bar = 4u * tpq;
    const ridu_midi::ClockGrid grid(tpq);
    const uint32_t insideClock = grid.ClockStart(1) / 2 + 1;
    const std::vector<TempoPoint> tempos = {{0, 500000},
                                            {10 * bar, 330656},                          // on the grid
                                            {30 * bar + tpq + 3, 612345},                // off the grid
                                            {60 * bar + 2 * tpq + insideClock, 428571},  // inside a clock
                                            {100 * bar, 700000},
                                            {150 * bar + 5, 350000},
                                            {200 * bar + tpq, 520000},
                                            {250 * bar + 3 * tpq + 7, 480000}};
    std::vector<Note> notes;
    for (uint32_t quarter = 0; quarter < 4u * 300; ++quarter) {
        notes.push_back({1, 40, quarter * tpq + 7, quarter * tpq + 10});
    }
    return SongFile(tpq, tempos, notes);
}

class TempoChanges : public TempoMap, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(TempoChanges, EveryPulseAndNoteFollowsTheTempoMap) {
    OpenFile(ThreeHundredBars(GetParam()));
    const Errors errors = PlayToTheEnd();
    EXPECT_GE(errors.pulses, size_t(300 * 96));
    EXPECT_LT(errors.pulse, 1e-6) << errors.Describe();
    EXPECT_LT(errors.note, 1e-6) << errors.Describe();
}

// Edits made while the song plays: a marker changes no time; a tempo scale further on makes its bars faster from
// where it starts. The pulses keep to the tempo map with the scale.
TEST_P(TempoChanges, PulsesKeepToTheTempoMapAcrossEditsDuringPlayback) {
    const uint16_t tpq = GetParam();
    const uint32_t bar = 4u * tpq;
    ridu::Pallado2Interface& iface = OpenFile(ThreeHundredBars(tpq));
    const ScaleSpan scale{40 * bar, 70 * bar, 1.25};
    const Errors errors = PlayToTheEnd({scale}, [&](uint64_t pulse) {
        if (pulse == 5 * 96 + 7) {
            CL::Editor& editor = *iface.GetChangeLogEditor();
            editor.SelectSongLogForEditing("1");
            ASSERT_NE(editor.AddEvent(CL::Marker(6 * bar, "A", "")), nullptr);
            iface.LoadNewChangeLog();
        } else if (pulse == 20 * 96 + 30) {
            CL::Editor& editor = *iface.GetChangeLogEditor();
            editor.SelectSongLogForEditing("1");
            ASSERT_NE(editor.AddEvent(CL::TempoScale(scale.start, scale.end, "", scale.factor)), nullptr);
            iface.LoadNewChangeLog();
        }
    });
    EXPECT_GE(errors.pulses, size_t(300 * 96));
    EXPECT_LT(errors.pulse, 1e-6) << errors.Describe();
    EXPECT_LT(errors.note, 1e-6) << errors.Describe();
}

// The user changes the tempo scale two clocks before the tempo changes at bar 11 (the buffers filled ahead
// already hold the change), and back to 1 inside the next bar: from each change on, every clock lasts its own
// tempo map time divided by the scale.
TEST_P(TempoChanges, AUserTempoScaleChangeKeepsEveryClocksOwnTempo) {
    const uint16_t tpq = GetParam();
    ridu::Pallado2Interface& iface = OpenFile(ThreeHundredBars(tpq));
    const uint64_t change = 10 * 4 * 24;  // the pulse of bar 11's first clock
    const std::vector<std::pair<uint64_t, double>> scales = {{change - 2, 1.25}, {change + 30, 1.0}};
    const double origin = Clock().Now();
    iface.Play();
    double worst = 0;
    uint64_t worstPulse = 0;
    double anchor = origin;       // time of the pulse where the scale last changed
    double anchorMap = 0;         // its tempo map time
    double scale = 1.0;
    size_t next = 0;
    for (uint64_t k = 0; k < change + 4 * 96; ++k) {
        ASSERT_EQ(Clock().Pulse(1), 1) << k;
        const double map = MapSeconds(reading_, double(k) * tpq / 24.0);
        const double expected = anchor + (map - anchorMap) / scale;
        if (std::fabs(Clock().GetLastPulseTime() - expected) > worst) {
            worst = std::fabs(Clock().GetLastPulseTime() - expected);
            worstPulse = k;
        }
        if (next < scales.size() && scales[next].first == k) {
            iface.SetTempoScale(scales[next].second);
            anchor = expected;
            anchorMap = map;
            scale = scales[next].second;
            ++next;
        }
    }
    iface.Stop();
    EXPECT_LT(worst, 1e-6) << "pulse " << worstPulse;
}

INSTANTIATE_TEST_SUITE_P(TicksPerQuarter, TempoChanges, kTicksPerQuarter, TpqName);

// The MIDI files of the folder RIDU_TEMPO_MAP_FILES names (for instance the test files MIDI-file libraries ship):
// each plays exactly against this test's own reading of its tempo map. The errors are written to the test's
// record and to standard output.
TEST_F(TempoMap, FilesOfAFolderPlayAtTheirTempoMapTimes) {
    const char* folder = std::getenv("RIDU_TEMPO_MAP_FILES");
    if (folder == nullptr || *folder == '\0') {
        GTEST_SKIP() << "RIDU_TEMPO_MAP_FILES does not name a folder of MIDI files";
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && (extension == ".mid" || extension == ".midi")) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no .mid file in " << folder;
    for (const std::filesystem::path& path : files) {
        SCOPED_TRACE(path.string());
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FileReading reading;
        try {
            reading = ReadMidiBytes(bytes);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cannot read: " << e.what();
            continue;
        }
        if (reading.notesOnChannel16) {
            std::cout << path.string() << ": not played, it has notes on channel 16 (the click's)" << std::endl;
            continue;
        }
        OpenFile(bytes);
        const Errors errors = PlayToTheEnd();
        std::cout << path.string() << ": " << reading.tpq << " ticks per quarter, " << reading.tempos.size()
                  << " tempo points: " << errors.Describe() << std::endl;
        EXPECT_LT(errors.pulse, 1e-6) << errors.Describe();
        EXPECT_LT(errors.note, 1e-6) << errors.Describe();
    }
}

}  // namespace
}  // namespace pallado_test
