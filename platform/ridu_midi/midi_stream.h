#pragma once

#include "ridu_midi/midi_buffer.h"
#include "ridu_midi/midi_message.h"
#include "ridu_midi/smf_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace ridu_midi {

struct MidiTrackInfo {
    uint16_t trackId = 0;
    std::string name;
    // The channel the track plays on (0-15); its events carry their own channel, this is the default for
    // messages the player makes for the track (mixer volume, pan, program).
    uint8_t channel = 0;
    // False for tracks whose note numbers are not pitches (drum kits, the click): never transposed.
    bool transposable = true;
};

// One channel message of a song at a tick, belonging to a track.
struct MidiStreamEvent {
    uint32_t tick = 0;
    uint16_t trackId = 0;
    MidiMessage message;
    // Inside the stream only: the index of one of its system exclusive messages (-1: the event is message).
    int32_t sysExIndex = -1;
};

// One system exclusive message of a song: its complete bytes, F0, data bytes below 0x80, F7.
struct MidiStreamSysEx {
    uint32_t tick = 0;
    std::vector<uint8_t> bytes;
};

// The events of one song and a play cursor over them. The show control moves the cursor (Seek) and has the
// stream enqueue the stretch up to a tick into a MidiBuffer, one clock step at a time.
//
// Notes: the stream keeps a table of the notes it has enqueued and not yet ended (channel, note as written,
// note as sent, velocity, track), so that every note-on it sends gets its note-off with the same sent note
// number, also when the transposition changed in between, across jumps (all ended), at AllNotesOff, and for
// a muted track (its sounding notes still end; new ones are not sent). A note-off without a sounding note is
// not sent. Transposition adds semitones to the notes of transposable tracks; a note moved outside 0-127 is
// not sent (nor its note-off).
//
// Programs: the stream reports the programs of the song by track id (what the song asks, after user
// programs are taken out) through the report callback whenever it sends or chases a program change; a user
// program set for a track replaces the song's program changes on that track.
//
// Threads: every member may be called from any thread; a stream lock (a leaf: no callback runs under it)
// guards all state. The report callback runs on the thread that enqueued, with no lock held. Offsets of
// enqueued events count ticks from the cursor's position at the call.
class MidiStream {
public:
    using ProgramReport = std::function<void(const std::map<uint16_t, uint8_t>& programsByTrack)>;

    // Events are ordered by tick (stable; at equal ticks note-offs come first so a note struck again on the
    // same tick is not cut; system exclusive messages, in the order given, come before the channel messages of
    // their tick, so that a reset never undoes what the song sets at the same tick).
    // Throws MidiError for an event of a track not listed, a message that is not a channel message, two tracks
    // with the same id, a track with the id kSysExTrackId or a system exclusive message that is not one
    // (IsSysExMessage).
    MidiStream(std::vector<MidiTrackInfo> tracks, std::vector<MidiStreamEvent> events,
               std::vector<MidiStreamSysEx> sysEx = {});
    MidiStream(const MidiStream&) = delete;
    MidiStream& operator=(const MidiStream&) = delete;
    ~MidiStream();

    // The track id of system exclusive events in buffers (they belong to no track).
    static constexpr uint16_t kSysExTrackId = 0xFFFF;
    // F0, data bytes below 0x80, F7.
    static bool IsSysExMessage(std::span<const uint8_t> bytes);

    // A stream of every channel message of the file with track id = channel (the show format's rule), one
    // track per channel used, named by the track-name event of the first file track that plays on it; channel
    // 9 (General MIDI drums) is not transposable. With the file's system exclusive messages: an F0 event, with
    // the F7 packets that continue it in its track, is one message at the F0 event's tick; one that does not
    // come out as F0, data bytes, F7 is left out, and so is an F7 packet that continues nothing.
    static std::unique_ptr<MidiStream> FromSmf(const SmfFile& file);

    std::vector<MidiTrackInfo> GetTracks() const;
    std::map<uint16_t, std::string> GetTrackNamesByTrackId() const;
    // The tick of the last event (0 for an empty stream).
    uint32_t GetLastEventTick() const;
    // The cursor: events before it have been enqueued or skipped.
    uint32_t GetTickIndex() const;

    // Moves the cursor; nothing is sent. The sounding-note table is kept (a jump ends those notes in the next
    // enqueue).
    void Seek(uint32_t tick);

    // The first stretch after a seek: forgets notes it had sounding (the output silenced them), then, at offset
    // 0, the song's system exclusive messages before the cursor in file order, and the chased state at the
    // cursor for each channel (bank, program — the user program where one is set —, controllers, pitch bend,
    // pressure), then the events up to tick. System exclusive messages reached while playing are enqueued at
    // their tick like the channel messages.
    void EnqueueInitialEvents(uint32_t tick, int transposition, MidiBuffer& buffer);
    // Events from the cursor up to tick (exclusive). transpositionChanged: sounding notes not at the new
    // transposition are ended and struck again at it (muted tracks' are only ended) before the events.
    void EnqueueEvents(uint32_t tick, int transposition, MidiBuffer& buffer, bool transpositionChanged);
    // As EnqueueEvents after a jump or a transposition change. jump: every sounding note is ended (the music
    // continues elsewhere). Otherwise sounding notes move from previousTransposition to transposition as
    // EnqueueEvents does.
    void EnqueueEventsWithPersistence(uint32_t tick, int previousTransposition, int transposition,
                                      MidiBuffer& buffer, bool jump);
    // The first stretch of a song that follows the previous one without a stop: as EnqueueInitialEvents.
    void EnqueueAttacca(uint32_t tick, int transposition, MidiBuffer& buffer);
    // Ends every sounding note and releases held sustain pedals, at the buffer's last offset.
    void AllNotesOff(int transposition, MidiBuffer& buffer);

    // Mixer. Muted tracks send no note-ons; their controllers and programs still go out.
    void SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack);
    void MuteTrack(uint16_t trackId);
    void UnmuteTrack(uint16_t trackId);
    bool IsTrackMuted(uint16_t trackId) const;
    // The next enqueue first ends the sounding notes of muted tracks.
    void SendAllNotesOffForMutedTracks();
    void SetUserProgramChange(uint16_t trackId, uint8_t program);
    void SetUserProgramChanges(const std::map<uint16_t, uint8_t>& programsByTrack);
    // Forgets the user programs; the next enqueue sends the song's program (chased) on those tracks.
    void FollowMidiProgramChanges();
    void SetProgramReportCallback(ProgramReport report);

    // Replaces the events of one track (adds the track when new): a generated click track, for example.
    // The cursor stays at its tick.
    void ReplaceTrack(const MidiTrackInfo& track, std::vector<MidiStreamEvent> events);

    // Notes enqueued and not yet ended.
    size_t GetSoundingNoteCount() const;

private:
    struct Sounding {
        uint8_t sentNote = 0;
        uint8_t count = 0;
        uint8_t velocity = 0;
        uint16_t trackId = 0;
    };
    struct TrackState {
        MidiTrackInfo info;
        bool muted = false;
        int userProgram = -1;
    };

    void SortEvents_();
    void CheckEvents_(const std::vector<MidiStreamEvent>& events) const;
    TrackState* FindTrack_(uint16_t trackId);
    const TrackState* FindTrack_(uint16_t trackId) const;
    size_t LowerBound_(uint32_t tick) const;
    void EnqueueRange_(uint32_t tick, int transposition, MidiBuffer& buffer);
    void EnqueueEvent_(const MidiStreamEvent& event, uint32_t offset, int transposition, MidiBuffer& buffer);
    void EndAll_(MidiBuffer& buffer, uint32_t offset);
    void EndMuted_(MidiBuffer& buffer, uint32_t offset);
    void Retranspose_(int transposition, MidiBuffer& buffer, uint32_t offset);
    void Chase_(MidiBuffer& buffer);
    void ForgetSounding_();
    int SentNote_(const TrackState* track, uint8_t note, int transposition) const;
    // Runs body under the stream lock, then the program report (when one became due) with it released.
    template <class Body>
    void LockedWithReport_(Body&& body);

    mutable std::mutex mutex_;
    std::vector<TrackState> tracks_;
    std::vector<MidiStreamEvent> events_;
    std::vector<std::vector<uint8_t>> sysEx_;
    size_t next_ = 0;
    uint32_t tick_ = 0;
    std::array<std::array<Sounding, 128>, 16> sounding_{};
    std::array<bool, 16> sustainHeld_{};
    size_t soundingCount_ = 0;
    bool endMutedPending_ = false;
    bool rechasePrograms_ = false;
    std::map<uint16_t, uint8_t> songPrograms_;
    bool reportPending_ = false;
    ProgramReport report_;
};

}  // namespace ridu_midi
