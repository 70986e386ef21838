/*
 * Builds a benchmark show by letting the demo show create the folder and record, then writing a
 * generated MIDI file and a manifest over it. One pass over the channels fills the MIDI tracks and
 * the song's track list together, so both hold the same channels in the same order. The returned
 * record is the demo's own, and it points at the rewritten folder.
 */
#include "dense_show.h"

#include <filesystem>
#include <fstream>

#include "demo_show/demo_show.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_player_core/show_manifest.h"
#include "utilo/path.h"

namespace midi_timing {

ShowRecord CreateDenseShow(const std::string& dataFolder, double bpm, int bars) {
    const ShowRecord record = ridu_demo::CreateDemoShow(dataFolder);
    const std::string folder = record.GetShowFolder();
    std::filesystem::remove(utilo::path::Join(folder, ridu_demo::kDemoChangelogFileName));

    const uint32_t endTick = uint32_t(bars) * 4u * kTicksPerQuarter;
    ridu_midi::SmfFile smf;
    smf.format = 1;
    smf.ticksPerQuarterNote = kTicksPerQuarter;
    ridu_midi::SmfTrack conductor;
    // Microseconds per quarter, rounded to nearest: 110 bpm gives 545454.5, stored as 545455. bpm
    // must not be zero.
    conductor.events.push_back(ridu_midi::SmfEvent::Tempo(0, uint32_t(60000000.0 / bpm + 0.5)));
    conductor.events.push_back(ridu_midi::SmfEvent::TimeSignature(0, 4, 4));
    conductor.endTick = endTick;
    smf.tracks.push_back(conductor);

    ridu_engine::ManifestSong song;
    song.number = "1";
    song.title = "Dense";
    song.midiFile = "dense.mid";
    song.startTick = 0;
    song.endTick = endTick;
    for (int channel = 0; channel < kChannels; ++channel) {
        const uint8_t ch = uint8_t(channel);
        const bool drums = channel == 9;
        ridu_midi::SmfTrack track;
        track.events.push_back(ridu_midi::SmfEvent::MetaText(0, ridu_midi::smf_meta::kTrackName, drums ? "Drum Kit" : "Piano"));
        track.events.push_back(ridu_midi::SmfEvent::Channel(0, ridu_midi::MidiMessage::ProgramChange(ch, 0)));
        // A note is written only if its note-off falls before endTick. With one bar (1920 ticks),
        // channel 14 stops after index 31, whose note-off is at 14 + 1860 + 30 = 1904, so each
        // channel gets 32 notes.
        for (uint32_t index = 0; NoteOnTick(channel, index) + kNoteLength < endTick; ++index) {
            const uint32_t tick = NoteOnTick(channel, index);
            const uint8_t note = uint8_t(drums ? 35 + index % 20 : 48 + (index + uint32_t(channel)) % 24);
            track.events.push_back(ridu_midi::SmfEvent::Channel(tick, ridu_midi::MidiMessage::NoteOn(ch, note, 90)));
            // kNoteLength is below kNoteSpacing, so this note-off precedes the next note-on and
            // the track stays in tick order.
            track.events.push_back(
                ridu_midi::SmfEvent::Channel(tick + kNoteLength, ridu_midi::MidiMessage::NoteOff(ch, note)));
        }
        track.endTick = endTick;
        smf.tracks.push_back(std::move(track));
        song.tracks.push_back(ridu_engine::ManifestTrack{uint16_t(channel), drums ? "Drum Kit" : "Piano", 0});
    }
    for (int bar = 0; bar < bars; ++bar) {
        song.bars.push_back(ridu_midi::BarLine{uint32_t(bar) * 4u * kTicksPerQuarter, std::to_string(bar + 1), 1});
    }
    song.pages.push_back(ridu_midi::PageStart{1, 0});
    ridu_midi::WriteSmfFile(utilo::path::Join(folder, song.midiFile), smf);

    ridu_engine::ShowManifest manifest = ridu_demo::DemoManifest();
    manifest.songs = {song};
    // The temporary stream closes at the end of this statement, so the manifest is flushed before
    // the record is returned.
    std::ofstream(utilo::path::Join(folder, ridu_engine::kManifestFileName), std::ios::binary | std::ios::trunc)
        << ridu_engine::WriteShowManifest(manifest);
    return record;
}

}  // namespace midi_timing
