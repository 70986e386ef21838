/*
 * Adds a generated click track to the loaded song's MIDI stream. Loading a song, a new changelog
 * and a new click volume all lead to UpdateClickTrack_, which rebuilds the whole track from the
 * song's beats and the stored velocity. The show control lock covers reading those two inputs, not
 * building the events.
 */
#include "ridu_pallado/pallado_show_control.h"

#include <algorithm>
#include <vector>

#include "ridu_midi/midi_message.h"

PalladoShowControl::PalladoShowControl(ActiveSongNumber& activeSongNumber, ridu_midi::ShowData& showData,
                                       ridu_midi::UserControls& userControls, ridu_midi::MidiClock& midiClock,
                                       ridu_midi::MidiStreamCollection& streams, HowToPlayWithMidiClock& howToPlay,
                                       std::function<bool()> attaccaCallback, std::function<bool()> seekCaesuraCallback,
                                       std::function<void()> conductorCaesuraCallback)
    : MidiShowControl(activeSongNumber, showData, userControls, midiClock, std::move(attaccaCallback),
                      std::move(seekCaesuraCallback), std::move(conductorCaesuraCallback)),
      streams_(streams),
      howToPlay_(howToPlay) {}

PalladoShowControl::~PalladoShowControl() { StopListening(); }

void PalladoShowControl::LoadSong() {
    // The base call goes first because the click is built from the timing of the song it loads.
    MidiShowControl::LoadSong();
    UpdateClickTrack_();
}

void PalladoShowControl::NotifyNewChangeLog() {
    MidiShowControl::NotifyNewChangeLog();
    UpdateClickTrack_();
}

void PalladoShowControl::SetClickVolume(uint8_t velocity) {
    {
        std::lock_guard lock(GetShowControlLock());
        clickVelocity_ = std::min<uint8_t>(velocity, 127);
    }
    // The block above has released the lock, which UpdateClickTrack_ takes again. Without a song
    // the velocity is just stored, and the next LoadSong applies it.
    if (HasSong()) {
        UpdateClickTrack_();
    }
}

uint8_t PalladoShowControl::GetClickVolume() {
    std::lock_guard lock(GetShowControlLock());
    return clickVelocity_;
}

void PalladoShowControl::UpdateClickTrack_() {
    std::shared_ptr<const ridu_engine::SongTiming> timing;
    ridu_midi::MidiStream* stream = nullptr;
    uint8_t velocity = 0;
    {
        std::lock_guard lock(GetShowControlLock());
        // The shared pointer keeps this timing alive while the beats are read after the lock is
        // released.
        timing = GetSongTiming();
        velocity = clickVelocity_;
    }
    if (!timing) {
        return;
    }
    stream = &GetCurrentMidiStream();
    const auto tracks = stream->GetTracks();
    const bool hasClick = std::any_of(tracks.begin(), tracks.end(),
                                      [](const ridu_midi::MidiTrackInfo& t) { return t.trackId == kClickTrackId; });
    // A silent click needs no track, but one already present must go on to be replaced by an empty
    // event list.
    if (velocity == 0 && !hasClick) {
        return;
    }
    std::vector<ridu_midi::MidiStreamEvent> events;
    if (velocity > 0) {
        const std::vector<TL::BarsBeats>& beats = timing->GetBeats(true);
        // A 32nd note: 60 ticks at 480 per quarter. The minimum of 1 covers resolutions below 8.
        const uint32_t length = std::max<uint32_t>(1, timing->GetTicksPerQuarter() / 8);
        for (size_t i = 0; i < beats.size(); ++i) {
            const uint32_t tick = beats[i].tick();
            uint32_t off = tick + length;
            if (i + 1 < beats.size() && beats[i + 1].tick() > tick) {
                // Ends the click before the next beat: with beats at 0 and 40 and a length of 60,
                // the note-off falls at 39.
                off = std::min(off, beats[i + 1].tick() - 1);
            }
            // Keeps the note-off after its note-on: if the next beat is one tick later, the limit
            // above gives tick itself, and this restores tick + 1.
            off = std::max(off, tick + 1);
            const uint8_t note = beats[i].beat() == 1 ? kAccentNote : kBeatNote;
            events.push_back({tick, kClickTrackId, ridu_midi::MidiMessage::NoteOn(kClickChannel, note, velocity)});
            events.push_back({off, kClickTrackId, ridu_midi::MidiMessage::NoteOff(kClickChannel, note)});
        }
    }
    stream->ReplaceTrack(ridu_midi::MidiTrackInfo{kClickTrackId, "Click", kClickChannel, false}, std::move(events));
}
