/*
 * Builds a small made-up show from one table of song plans and writes it to disk. Plans gives
 * bars, tempos, keys and pages by bar index, and BarTicks turns these into ticks for the chosen
 * resolution. The MIDI files, the manifest and the changelog all take their positions from there,
 * so they agree as long as they are given the same ticks per quarter. CreateDemoShow first stores
 * the show's record, then hands its folder and keys to WriteDemoShowFiles.
 */
#include "demo_show/demo_show.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <stdexcept>

#include "ridu_core/cl_editor.h"
#include "ridu_core/core_helpers.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_player_core/score_archive.h"
#include "utilo/path.h"

namespace ridu_demo {

namespace {

// One written bar. A one-beat pickup in 4/4 has beats 1 and firstBeat 4: its length comes from
// beats, while numerator and denominator keep the full meter. Labels are text and may repeat
// within a song.
struct BarPlan {
    std::string label;
    uint8_t numerator = 4;
    uint8_t denominator = 4;
    uint32_t beats = 4;       // beats written in this bar (a pickup has fewer)
    uint32_t firstBeat = 1;
};

// The musical outline of one song, free of ticks. Bar numbers in here are 0-based indices into
// bars, not labels: in a song without a pickup, index 8 is the bar labelled "9". Keys must hold at
// least one entry and be in rising bar order, because BuildSmf starts from the first and steps
// forward.
struct SongPlan {
    std::string number;
    std::string title;
    uint8_t attacca = 0;
    size_t startBar = 0;                                   // playback starts at this bar
    std::vector<BarPlan> bars;
    std::vector<std::pair<size_t, uint32_t>> tempos;       // bar index, microseconds per quarter
    std::vector<std::pair<size_t, std::pair<int8_t, bool>>> keys;  // bar index, (sharps/flats, minor)
    std::vector<size_t> pageBars;                          // bar index where each of the song's pages starts
    // A ritardando in one bar: from the beat fromBeat (0-based) to the bar's end the tempo falls evenly from
    // fromBpm to toBpm in steps of a few ticks that fall between MIDI clocks (as sequencers export them),
    // and the piano rolls its chords with the same step. barIndex past the bars means none.
    struct Ritardando {
        size_t barIndex = SIZE_MAX;
        uint32_t fromBeat = 0;
        double fromBpm = 120;
        double toBpm = 120;
    } ritardando;
};

// Adds full bars from first to last, both included, each labelled with its number.
void AddBars(SongPlan& song, int first, int last, uint8_t numerator, uint8_t denominator) {
    for (int bar = first; bar <= last; ++bar) {
        song.bars.push_back(BarPlan{std::to_string(bar), numerator, denominator, numerator, 1});
    }
}

// Adding 0.5 before the cast rounds to the nearest microsecond: 90 per minute gives 666666.67 and
// so 666667.
uint32_t MicrosecondsPerQuarter(double quarterBpm) { return static_cast<uint32_t>(60000000.0 / quarterBpm + 0.5); }

// The order of the songs here is their order in the manifest and decides their page numbers.
std::vector<SongPlan> Plans() {
    std::vector<SongPlan> songs;

    SongPlan overture{"1", "Overture", 1, 0, {}, {}, {}, {}, {}};
    overture.bars.push_back(BarPlan{"0", 4, 4, 1, 4});
    AddBars(overture, 1, 16, 4, 4);
    // The pickup takes index 0, so index and label agree in this song: index 9 is bar "9". At 480
    // ticks per quarter it starts at 480 + 8 * 1920 = 15840.
    overture.tempos = {{0, MicrosecondsPerQuarter(120)}, {9, MicrosecondsPerQuarter(140)}};
    overture.keys = {{0, {0, false}}, {9, {1, false}}};
    overture.pageBars = {0, 9};
    songs.push_back(overture);

    SongPlan opening{"2", "Opening Number", 0, 0, {}, {}, {}, {}, {}};
    AddBars(opening, 1, 8, 4, 4);
    AddBars(opening, 9, 16, 3, 4);
    // There is no pickup here, so index 8 is bar "9", where the meter also changes to 3/4.
    opening.tempos = {{0, MicrosecondsPerQuarter(100)}, {8, MicrosecondsPerQuarter(120)}};
    opening.keys = {{0, {-2, false}}};
    opening.pageBars = {0, 8};
    songs.push_back(opening);

    SongPlan ballad{"3", "Ballad", 0, 1, {}, {}, {}, {}, {}};
    // Unlike the overture's pickup this is a whole bar with firstBeat 1, and startBar 1 skips it.
    // At 480 ticks per quarter an eighth is 240 ticks, so the song starts at tick 1440.
    ballad.bars.push_back(BarPlan{"0", 6, 8, 6, 1});  // lead-in before the start tick
    AddBars(ballad, 1, 12, 6, 8);
    ballad.tempos = {{0, MicrosecondsPerQuarter(90)}};
    ballad.keys = {{0, {1, true}}};
    ballad.pageBars = {0, 7};
    songs.push_back(ballad);

    SongPlan bows{"4", "Bows", 0, 0, {}, {}, {}, {}, {}};
    // The label "3" occurs twice. A search by label finds the first one, so BuildChangelog has to
    // work out the second from bar "4".
    for (const char* label : {"1", "2", "3", "3", "4"}) {
        bows.bars.push_back(BarPlan{label, 4, 4, 4, 1});
    }
    bows.tempos = {{0, MicrosecondsPerQuarter(120)}};
    bows.keys = {{0, {0, false}}};
    bows.pageBars = {0};
    // Index 4 is bar "4" and beat 2 is its third beat. At 480 ticks per quarter the slowing runs
    // from 7680 + 960 = 8640 to the song's end at 9600.
    bows.ritardando = {4, 2, 120, 60};  // the last two beats of the show
    songs.push_back(bows);
    return songs;
}

// A beat is one denominator note, not always a quarter: at 480 ticks per quarter it is 480 in 4/4
// and 240 in 6/8.
uint32_t BeatTicks(const BarPlan& bar, uint16_t tpq) { return uint32_t(tpq) * 4u / bar.denominator; }

// The ritardando's step: two fifths of a MIDI clock (8 ticks at 480 per quarter), so most steps fall inside
// a clock.
uint32_t RitardandoStep(uint16_t tpq) { return std::max<uint32_t>(1, uint32_t(tpq) / 24u * 2u / 5u); }

// Returns one entry more than there are bars. Entry i + 1 is therefore the end of bar i, also for
// the last bar, and back() is the song's length.
std::vector<uint32_t> BarTicks(const SongPlan& song, uint16_t tpq) {
    std::vector<uint32_t> ticks;
    uint32_t tick = 0;
    for (const BarPlan& bar : song.bars) {
        ticks.push_back(tick);
        tick += bar.beats * BeatTicks(bar, tpq);
    }
    ticks.push_back(tick);  // the song's end
    return ticks;
}

void CheckTicksPerQuarter(uint16_t tpq) {
    // A MIDI file keeps the ticks per quarter in 15 bits, since the top bit selects time-code
    // division. A multiple of 24 makes each MIDI clock a whole number of ticks and lets the beats
    // used here divide evenly.
    if (tpq < 24 || tpq > 32767 || tpq % 24 != 0) {
        throw std::invalid_argument("The demo show needs a multiple of 24 ticks per quarter note up to 32767.");
    }
}

// The result points into plans, so the caller must keep that vector alive while using it.
const SongPlan& FindPlan(const std::vector<SongPlan>& plans, const std::string& number) {
    for (const SongPlan& plan : plans) {
        if (plan.number == number) {
            return plan;
        }
    }
    throw std::out_of_range("The demo show has no song " + number + ".");
}

struct TrackPlan {
    uint8_t channel;
    const char* name;
    uint8_t program;
};

// Channels count from 0. BuildSmf picks what to play by channel, so an entry with a new channel
// gets only a track name and a program change until a part is added there. ManifestSongOf lists
// the same table.
constexpr TrackPlan kTracks[] = {
    {0, "Piano", 0}, {1, "Guitar", 24}, {2, "Bass", 33}, {3, "Lead Vocal", 52}, {9, "Drum Kit", 0},
};

// Each sharp raises the major tonic by a fifth, 7 semitones, and each flat lowers it by as much.
// The second remainder lifts negative values: two flats give -14, then -2, then 10, which is B
// flat. A minor tonic lies 9 semitones above the major one: one sharp gives 7 and then 4, E minor.
int TonicPitchClass(int8_t sharpsFlats, bool minor) {
    int pc = ((sharpsFlats * 7) % 12 + 12) % 12;
    return minor ? (pc + 9) % 12 : pc;
}

// Adds the start and the end of the note together, so a track's events are out of tick order until
// BuildSmf sorts them. A note outside 0 to 127 is moved to the nearest limit.
void Note(ridu_midi::SmfTrack& track, uint8_t channel, uint32_t tick, uint32_t length, int note, uint8_t velocity) {
    const uint8_t n = static_cast<uint8_t>(std::clamp(note, 0, 127));
    track.events.push_back(ridu_midi::SmfEvent::Channel(tick, ridu_midi::MidiMessage::NoteOn(channel, n, velocity)));
    track.events.push_back(ridu_midi::SmfEvent::Channel(tick + length, ridu_midi::MidiMessage::NoteOff(channel, n)));
}

// Makes a format 1 file: a first track with tempos, keys and meters only, then one track for each
// entry of kTracks. All tracks end at the same tick, whatever their last note.
ridu_midi::SmfFile BuildSmf(const SongPlan& song, uint16_t tpq) {
    const std::vector<uint32_t> barTicks = BarTicks(song, tpq);
    const uint32_t endTick = barTicks.back();
    ridu_midi::SmfFile smf;
    smf.format = 1;
    smf.ticksPerQuarterNote = tpq;

    ridu_midi::SmfTrack conductor;
    conductor.events.push_back(ridu_midi::SmfEvent::MetaText(0, ridu_midi::smf_meta::kTrackName, "Conductor"));
    for (const auto& [bar, microseconds] : song.tempos) {
        conductor.events.push_back(ridu_midi::SmfEvent::Tempo(barTicks[bar], microseconds));
    }
    if (song.ritardando.barIndex < song.bars.size()) {
        const SongPlan::Ritardando& rit = song.ritardando;
        const BarPlan& bar = song.bars[rit.barIndex];
        const uint32_t from = barTicks[rit.barIndex] + rit.fromBeat * BeatTicks(bar, tpq);
        const uint32_t to = barTicks[rit.barIndex + 1];
        const uint32_t step = RitardandoStep(tpq);
        // Begins one step in, so the starting tempo gets no event of its own, and stops before the
        // bar's end. In song 4 at 480 ticks per quarter the first event is at 8648 with 119.5
        // beats per minute and the last at 9592 with 60.5, so toBpm itself is not reached.
        for (uint32_t tick = from + step; tick < to; tick += step) {
            const double bpm = rit.fromBpm + (rit.toBpm - rit.fromBpm) * double(tick - from) / double(to - from);
            conductor.events.push_back(ridu_midi::SmfEvent::Tempo(tick, MicrosecondsPerQuarter(bpm)));
        }
    }
    for (const auto& [bar, key] : song.keys) {
        conductor.events.push_back(ridu_midi::SmfEvent::KeySignature(barTicks[bar], key.first, key.second));
    }
    // A pickup bar shares the meter of the bar after it, so the first meter is written at tick 0.
    const BarPlan* previous = nullptr;
    for (size_t i = 0; i < song.bars.size(); ++i) {
        const BarPlan& bar = song.bars[i];
        if (bar.firstBeat != 1) {
            continue;
        }
        // Writes a meter only where it differs from the last full bar's. With no previous bar the
        // tick is 0 instead of the bar's own start: the overture's bar "1" starts at 480, yet its
        // 4/4 is written at 0 and covers the pickup. The last number is MIDI clocks per metronome
        // click: 36 is a dotted quarter, 24 a quarter.
        if (!previous || bar.numerator != previous->numerator || bar.denominator != previous->denominator) {
            conductor.events.push_back(ridu_midi::SmfEvent::TimeSignature(
                previous ? barTicks[i] : 0, bar.numerator, bar.denominator, bar.denominator == 8 ? 36 : 24));
        }
        previous = &bar;
    }
    conductor.endTick = endTick;
    // The events were added kind by kind, so they must be sorted by tick. The stable sort keeps
    // the order of adding where ticks are equal: at tick 0 the name, then tempo, key and meter.
    std::stable_sort(conductor.events.begin(), conductor.events.end(),
                     [](const ridu_midi::SmfEvent& a, const ridu_midi::SmfEvent& b) { return a.tick < b.tick; });
    smf.tracks.push_back(std::move(conductor));

    for (const TrackPlan& plan : kTracks) {
        ridu_midi::SmfTrack track;
        track.events.push_back(ridu_midi::SmfEvent::MetaText(0, ridu_midi::smf_meta::kTrackName, plan.name));
        track.events.push_back(
            ridu_midi::SmfEvent::Channel(0, ridu_midi::MidiMessage::ProgramChange(plan.channel, plan.program)));
        size_t keyIndex = 0;
        for (size_t i = 0; i < song.bars.size(); ++i) {
            // Moves on to the last key that starts at or before this bar. In the overture, bars 0
            // to 8 use the first entry and bars from 9 on the second.
            while (keyIndex + 1 < song.keys.size() && song.keys[keyIndex + 1].first <= i) {
                ++keyIndex;
            }
            const auto [sf, minor] = song.keys[keyIndex].second;
            const int tonic = TonicPitchClass(sf, minor);
            const BarPlan& bar = song.bars[i];
            const uint32_t beat = BeatTicks(bar, tpq);
            const uint32_t start = barTicks[i];
            if (i < song.startBar) {
                continue;  // the lead-in is silent
            }
            for (uint32_t b = 0; b < bar.beats; ++b) {
                const uint32_t t = start + b * beat;
                // A pickup's first beat is no downbeat, so the overture's single pickup beat gets
                // the softer chord and the snare.
                const bool downbeat = b == 0 && bar.firstBeat == 1;
                switch (plan.channel) {
                    case 0: {  // piano: a triad on every beat, rolled in the ritardando
                        const bool rolled = i == song.ritardando.barIndex && b >= song.ritardando.fromBeat;
                        const uint32_t roll = rolled ? RitardandoStep(tpq) : 0;
                        uint32_t delay = 0;
                        for (int interval : {0, minor ? 3 : 4, 7}) {
                            // Each later note of a rolled chord is shortened by its own delay, so
                            // all three end together. At 480 ticks per quarter the delays are 0, 8
                            // and 16 and the lengths 360, 352 and 344, each ending at t + 360.
                            // Without a roll, the delay stays 0.
                            Note(track, 0, t + delay, beat * 3 / 4 - delay, 60 + tonic + interval, downbeat ? 90 : 70);
                            delay += roll;
                        }
                        break;
                    }
                    case 1:  // guitar: off-beat fifths
                        Note(track, 1, t + beat / 2, beat / 4, 55 + tonic + 7, 64);
                        break;
                    case 2:  // bass: root on every beat
                        // b counts from 0: beats 0 and 2 take the root, beats 1 and 3 the fifth
                        // above it.
                        Note(track, 2, t, beat - beat / 8, 36 + tonic + (b % 2 ? 7 : 0), 96);
                        break;
                    case 9:  // drums: kick on the downbeat, snare on the others, hi-hat on every half beat
                        Note(track, 9, t, beat / 4, downbeat ? 36 : 38, downbeat ? 110 : 80);
                        Note(track, 9, t, beat / 4, 42, 60);
                        Note(track, 9, t + beat / 2, beat / 4, 42, 50);
                        break;
                    default:
                        break;
                }
            }
            if (plan.channel == 3) {  // vocal: one long note per bar on a scale step
                static constexpr int kSteps[] = {0, 2, 4, 5, 7, 5, 4, 2};
                const uint32_t length = bar.beats * beat;
                // The note stops half a beat before the bar ends, which leaves a gap before the
                // next one. The step follows the bar index, pickup included: the overture's bar
                // "1" has index 1, so its note is 67 + 0 + 2 - 12 = 57.
                Note(track, 3, start, length - beat / 2, 67 + tonic + kSteps[i % 8] - 12, 80);
            }
        }
        track.endTick = endTick;
        // Note adds starts and ends in pairs, so the sort has to interleave them. Being stable, it
        // keeps the track name and the program change ahead of notes at tick 0.
        std::stable_sort(track.events.begin(), track.events.end(),
                         [](const ridu_midi::SmfEvent& a, const ridu_midi::SmfEvent& b) { return a.tick < b.tick; });
        smf.tracks.push_back(std::move(track));
    }
    return smf;
}

// Both the manifest and the writing of the files take the name from here, so the two match.
std::string MidiFileName(const SongPlan& song) { return "song-" + song.number + ".mid"; }

// Describes one song with the same ticks that BuildSmf uses. nextPage is carried from song to song
// and raised for each page, so page numbers run through the whole show: 1 and 2 for the overture,
// 3 and 4 for song 2, up to 7 for song 4.
ridu_engine::ManifestSong ManifestSongOf(const SongPlan& song, uint16_t tpq, int& nextPage, bool startBetweenBeats) {
    const std::vector<uint32_t> barTicks = BarTicks(song, tpq);
    ridu_engine::ManifestSong m;
    m.number = song.number;
    m.title = song.title;
    m.attacca = song.attacca;
    m.midiFile = MidiFileName(song);
    m.startTick = barTicks[song.startBar];
    if (startBetweenBeats) {
        // Half of a denominator note: in song 3 at 480 ticks per quarter this is 120, so the start
        // moves from 1440 to 1560. Only startTick moves; bars and pages stay where they are.
        m.startTick += BeatTicks(song.bars[song.startBar], tpq) / 2;
    }
    m.endTick = barTicks.back();
    for (const TrackPlan& t : kTracks) {
        m.tracks.push_back(ridu_engine::ManifestTrack{t.channel, t.name, t.program});
    }
    for (size_t i = 0; i < song.bars.size(); ++i) {
        m.bars.push_back(ridu_midi::BarLine{barTicks[i], song.bars[i].label, song.bars[i].firstBeat});
    }
    for (size_t bar : song.pageBars) {
        m.pages.push_back(ridu_midi::PageStart{nextPage++, barTicks[bar]});
    }
    return m;
}

// The editor's view of the demo's songs, so that the changelog is built with the editor's own checks and ids.
std::shared_ptr<CL::SongGeometryTable> GeometryOf(const ridu_engine::ShowManifest& manifest) {
    auto table = std::make_shared<CL::SongGeometryTable>();
    for (const ridu_engine::ManifestSong& song : manifest.songs) {
        std::vector<CL::SongGeometryTable::Beat> beats;
        for (const ridu_midi::BarLine& bar : song.bars) {
            beats.push_back(CL::SongGeometryTable::Beat{bar.tick, bar.label, bar.firstBeat});
        }
        // The bounds begin at 0 and not at the song's startTick, so they include song 3's silent
        // lead-in, where BuildChangelog places a cue at tick 0.
        table->SetSong(song.number, CL::SongBounds{0, song.endTick}, std::move(beats));
    }
    return table;
}

// Fills an editor with the networks, output paths, effects and events of the demo and returns its
// log. Every position except tick 0 comes from DemoBarTick, so tpq must be the one the manifest
// was made with, or the events miss the bar lines.
CL::ChangeLog BuildChangelog(const ridu_engine::ShowManifest& manifest, uint16_t tpq) {
    CL::Editor editor;
    editor.SetSongGeometry(GeometryOf(manifest));
    editor.UpdateNetworks({CL::NetworkPath("Lighting desk", kDemoNetworkId, "127.0.0.1", 53000)});
    // A label that the song lacks throws out_of_range here. The song number given to bar has to be
    // that of the song selected for editing, since nothing in this function ties the two together.
    auto bar = [tpq](const char* song, const char* label) { return DemoBarTick(song, label, tpq); };

    // Sound effects: two output paths (their devices are this machine's business: outputpathdevices.json), two
    // instances of the library's effects, a cue in song 1 and one in song 2's vamp, and rain over song 3.
    editor.SetOutputPath(CL::OutputPath(kDemoStageLeftPathId, kDemoStageLeftPathName, "", ""));
    editor.SetOutputPath(CL::OutputPath(kDemoLobbyPathId, kDemoLobbyPathName, "", ""));
    auto effect = [](const char* name, const char* effectId, int index, const char* path, float volume) {
        CL::SfxProperties properties;
        properties.name = name;
        properties.effectId = effectId;
        properties.effectIdIndex = index;
        properties.outputPath = path;
        properties.volume = volume;
        return properties;
    };
    // The cues in songs 1 and 2 repeat the effect ids and indices of these two instances, Knock
    // with 0 and Bell with 1, so change them together.
    editor.AddSoundEffect(CL::Sfx(0, "", effect("Knock", kDemoKnockEffectId, 0, kDemoStageLeftPathId, 0.7079458f)));
    editor.AddSoundEffect(CL::Sfx(0, "", effect("", kDemoBellEffectId, 1, "", 0.5011872f)));

    editor.SelectSongLogForEditing("1");
    editor.AddEvent(CL::Sfx(bar("1", "9"), "", effect("Bell", kDemoBellEffectId, 1, "", 0.5011872f)));
    editor.AddEvent(CL::Marker(bar("1", "1"), "A", ""));
    editor.AddEvent(CL::Marker(bar("1", "9"), "B", ""));
    // A region's end is given as the start of the bar after it: this one covers bars 5 to 8, from
    // 8160 to 15840 at 480 ticks per quarter.
    editor.AddEvent(CL::Repeat(bar("1", "5"), bar("1", "9"), "", 1));

    editor.SelectSongLogForEditing("2");
    editor.AddEvent(CL::Vamp(bar("2", "1"), bar("2", "3"), "", 0));
    editor.AddEvent(CL::Caesura(bar("2", "9"), "", 1));
    editor.AddEvent(CL::Cut(bar("2", "13"), bar("2", "15"), "", 0));
    editor.AddEvent(CL::Osc(bar("2", "2"), "", CL::OscProperties("/lights/cue 2", kDemoNetworkId)));
    editor.AddEvent(CL::Sfx(bar("2", "2"), "", effect("Knock", kDemoKnockEffectId, 0, kDemoStageLeftPathId, 0.7079458f)));

    editor.SelectSongLogForEditing("3");
    editor.AddEvent(CL::Fermata(bar("3", "9"), bar("3", "11"), "", 0));
    // Tick 0 is the start of the lead-in, ahead of the tick where the song's playback starts.
    editor.AddEvent(CL::Osc(0, "", CL::OscProperties("/lights/preset 3", kDemoNetworkId)));

    editor.SelectSongLogForEditing("3");
    editor.AddEvent(CL::Marker(bar("3", "1"), "Verse", ""));
    editor.AddEvent(CL::Marker(bar("3", "5"), "Chorus", ""));
    editor.AddEvent(CL::Marker(bar("3", "11"), "Coda", ""));
    editor.AddEvent(CL::SfxAmbient(bar("3", "1"), bar("3", "9"), "", effect("Rain", kDemoRainEffectId, 3, kDemoLobbyPathId, 0.5011872f)));

    // Song 4 shows the remaining kinds of region, in the bars the engine's tests leave alone: a tempo scale over
    // the first bar "3", and a transposition and a click span over the second.
    editor.SelectSongLogForEditing("4");
    // bar("4", "3") finds the first of the two bars, so the second is reached by going back four
    // quarters from bar "4": 7680 - 1920 = 5760 at 480 ticks per quarter. This holds only while
    // that bar is in 4/4.
    const uint32_t secondBar3 = bar("4", "4") - 4u * tpq;
    editor.AddEvent(CL::TempoScale(bar("4", "3"), secondBar3, "", 0.9));
    editor.AddEvent(CL::Transpose(secondBar3, bar("4", "4"), "", 2));
    editor.AddEvent(CL::Click(secondBar3, bar("4", "4"), "", 8));

    CL::ChangeLog log = editor.GetChangeLog();
    log.SetVersion(cmn::RIDUVersion{1, 0});
    // The current time goes into the log, so two runs with the same options can differ here.
    log.SetModificationTime(static_cast<int64_t>(std::time(nullptr)));
    return log;
}

}  // namespace

// Looks the label up from the front, so a repeated label gives its first bar. One number past the
// last label gives the song's end: "5" in song 4 is 9600 at 480 ticks per quarter. That lets a
// region reach to the end of the last bar. An unknown song or label throws out_of_range.
uint32_t DemoBarTick(const std::string& song, const std::string& barLabel, uint16_t ticksPerQuarter) {
    CheckTicksPerQuarter(ticksPerQuarter);
    const std::vector<SongPlan> plans = Plans();
    const SongPlan& plan = FindPlan(plans, song);
    const std::vector<uint32_t> ticks = BarTicks(plan, ticksPerQuarter);
    for (size_t i = 0; i < plan.bars.size(); ++i) {
        if (plan.bars[i].label == barLabel) {
            return ticks[i];
        }
    }
    // The bar after the last one: the song's end.
    try {
        // stoi throws invalid_argument or out_of_range for a last label that is no usable number.
        // Both are logic_error, so the catch below lets such a label end in the ordinary "has no
        // bar" error.
        if (barLabel == std::to_string(std::stoi(plan.bars.back().label) + 1)) {
            return ticks.back();
        }
    } catch (const std::logic_error&) {
    }
    throw std::out_of_range("The demo song " + song + " has no bar " + barLabel + ".");
}

// Computes the description of the show without writing anything. The counter starts at 1 and is
// shared by all songs; the half-beat start reaches song 3 alone.
ridu_engine::ShowManifest DemoManifest(const DemoOptions& options) {
    CheckTicksPerQuarter(options.ticksPerQuarter);
    ridu_engine::ShowManifest manifest;
    manifest.title = kDemoShowName;
    manifest.ticksPerQuarter = options.ticksPerQuarter;
    manifest.scoreArchive = kDemoScoreArchiveName;
    manifest.changelogBaseName = kDemoChangelogBaseName;
    int nextPage = 1;
    for (const SongPlan& plan : Plans()) {
        manifest.songs.push_back(ManifestSongOf(plan, options.ticksPerQuarter, nextPage,
                                                options.song3StartsBetweenBeats && plan.number == "3"));
    }
    return manifest;
}

// Writes the MIDI files, the score, the artwork, the optional changelog and the manifest into
// folder. The manifest comes last, so an exception on the way means that no new manifest is
// written.
void WriteDemoShowFiles(const std::string& folder, const ridu_sec::ShowKeyData& keys, const DemoOptions& options) {
    const ridu_engine::ShowManifest manifest = DemoManifest(options);
    const std::vector<SongPlan> plans = Plans();
    for (const SongPlan& plan : plans) {
        ridu_midi::WriteSmfFile(utilo::path::Join(folder, MidiFileName(plan)), BuildSmf(plan, options.ticksPerQuarter));
    }

    // Page files are named after the running page number, page1.png to page7.png, in the order of
    // the songs.
    std::vector<ridu_engine::ScorePage> pages;
    for (const ridu_engine::ManifestSong& song : manifest.songs) {
        for (const ridu_midi::PageStart& page : song.pages) {
            pages.push_back(ridu_engine::ScorePage{"page" + std::to_string(page.page) + ".png",
                                                   MakeScorePagePng(page.page, song.number, song.title)});
        }
    }
    ridu_engine::WriteScoreArchive(utilo::path::Join(folder, manifest.scoreArchive), pages, keys.first);
    ridu::WriteBinaryFile(utilo::path::Join(folder, "AlbumArtwork.jpg"), MakeAlbumArtworkJpeg(manifest.title));

    // The device list belongs to the output paths that the changelog defines, so both are written
    // or neither is.
    if (options.withChangelog) {
        BuildChangelog(manifest, options.ticksPerQuarter)
            .SaveToFile(utilo::path::Join(folder, kDemoChangelogFileName), keys.first, keys.third);
        // Kept in a variable because the call below takes a bare pointer and a size, which must
        // stay valid until the write is done.
        const std::string devices = DemoOutputPathDevicesJson();
        ridu::WriteBinaryFile(utilo::path::Join(folder, "outputpathdevices.json"),
                              reinterpret_cast<const uint8_t*>(devices.data()), devices.size());
    }

    const std::string text = ridu_engine::WriteShowManifest(manifest);
    ridu::WriteBinaryFile(utilo::path::Join(folder, ridu_engine::kManifestFileName),
                          reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Makes the demo the current show of the data folder and returns the record as stored. The record
// is saved before any show file is written, so an exception from WriteDemoShowFiles, such as one
// for a bad ticksPerQuarter, leaves it already saved.
ShowRecord CreateDemoShow(const std::string& dataFolder, const DemoOptions& options) {
    ShowRecordStore store(dataFolder);
    const std::string hash = "demo show credential";
    ShowRecord record(kDemoIdentifier, kDemoShowName, kDemoCustomerName, CredentialType::Pallado,
                      ShowCredentials(reinterpret_cast<const uint8_t*>(hash.data()), hash.size()),
                      static_cast<int64_t>(std::time(nullptr)));
    // The code has to be set before the record goes to the store, which is handed the finished
    // record.
    if (options.withDirectorCode) {
        const std::string code = kDemoDirectorCode;
        record.SetDirectorCode(ShowCredentials(reinterpret_cast<const uint8_t*>(code.data()), code.size()));
    }
    // The folder and the key file path are read from the record that the store returns, not from
    // the one built above.
    ShowRecord stored = store.SetCurrentRecord(record);
    store.Save();
    WriteDemoShowFiles(stored.GetShowFolder(), ridu_sec::read_show_key_file(stored.GetKeyFilePath()), options);
    return stored;
}

}  // namespace ridu_demo
