/*
 * Plays a tick-sorted list of channel and system exclusive messages into a MidiBuffer, range by
 * range. Seek places the cursor (tick_ and next_), EnqueueInitialEvents sends the state reached
 * before it, and later Enqueue calls push events through EnqueueEvent_, which applies mutes,
 * transposition and user programs. sounding_ records, by channel and written note, what was really
 * sent, so that note-offs still match after a change of transposition or mute. mutex_ guards this
 * state; helpers such as FindTrack_ and EnqueueRange_ do not take it and rely on their caller.
 */
#include "ridu_midi/midi_stream.h"

#include "ridu_midi/midi_error.h"

#include <algorithm>
#include <optional>
#include <set>

namespace ridu_midi {
namespace {

// Counted from 0: the channel General MIDI calls 10.
constexpr uint8_t kDrumChannel = 9;

// Controllers chased at a seek: all but data entry and (N)RPN selection, whose meaning depends on the
// order they came in, and the channel-mode messages.
bool IsChasedController(uint8_t controller) {
    if (controller == 6 || controller == 38 || (controller >= 96 && controller <= 101)) {
        return false;
    }
    return controller < 120;
}

}  // namespace

// The shortest accepted message is F0 F7, with no data between. F0 41 10 F7 passes; F0 41 90 F7
// fails, because 90 is not below 0x80.
bool MidiStream::IsSysExMessage(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2 || bytes.front() != 0xF0 || bytes.back() != 0xF7) {
        return false;
    }
    return std::all_of(bytes.begin() + 1, bytes.end() - 1, [](uint8_t byte) { return byte < 0x80; });
}

MidiStream::MidiStream(std::vector<MidiTrackInfo> tracks, std::vector<MidiStreamEvent> events,
                       std::vector<MidiStreamSysEx> sysEx) {
    std::set<uint16_t> ids;
    for (MidiTrackInfo& track : tracks) {
        // Events made from sysEx below carry this id, so a real track must not use it.
        if (track.trackId == kSysExTrackId) {
            throw MidiError("track id " + std::to_string(kSysExTrackId) + " is kept for system exclusive messages");
        }
        if (!ids.insert(track.trackId).second) {
            throw MidiError("two tracks have the id " + std::to_string(track.trackId));
        }
        if (track.channel > 15) {
            throw MidiError("track " + std::to_string(track.trackId) + " has channel " +
                            std::to_string(track.channel));
        }
        // Starts unmuted, and -1 means no user program, so the song's own program changes apply.
        tracks_.push_back({std::move(track), false, -1});
    }
    // Needs tracks_ filled, since it looks up the track of every event.
    CheckEvents_(events);
    for (const MidiStreamSysEx& message : sysEx) {
        if (!IsSysExMessage(message.bytes)) {
            throw MidiError("the system exclusive message at tick " + std::to_string(message.tick) +
                            " does not run from F0 over data bytes to F7");
        }
    }
    events_ = std::move(events);
    events_.reserve(events_.size() + sysEx.size());
    for (MidiStreamSysEx& message : sysEx) {
        // The index is read before the bytes are appended, so the first message gets 0 and finds
        // itself at sysEx_[0]. Channel events keep a negative index, which is how the two kinds
        // are told apart.
        events_.push_back({message.tick, kSysExTrackId, MidiMessage(), static_cast<int32_t>(sysEx_.size())});
        sysEx_.push_back(std::move(message.bytes));
    }
    SortEvents_();
}

MidiStream::~MidiStream() = default;

// Regroups the file by channel: the track id is the channel number, and file tracks that share a
// channel become one stream track. Events are gathered file track by file track; the constructor's
// sort puts them in time order.
std::unique_ptr<MidiStream> MidiStream::FromSmf(const SmfFile& file) {
    std::array<bool, 16> used{};
    std::array<std::string, 16> names;
    std::vector<MidiStreamEvent> events;
    std::vector<MidiStreamSysEx> sysEx;
    for (const SmfTrack& track : file.tracks) {
        std::string trackName;
        for (const SmfEvent& event : track.events) {
            // Searched in a pass of its own, so that a name standing after the first channel
            // message still counts. The first non-empty name wins.
            if (event.kind == SmfEvent::Kind::Meta && event.metaType == smf_meta::kTrackName && trackName.empty()) {
                trackName.assign(event.data.begin(), event.data.end());
            }
        }
        // A system exclusive message being assembled from an F0 event and the F7 packets that continue it.
        std::optional<MidiStreamSysEx> pending;
        for (const SmfEvent& event : track.events) {
            if (event.kind == SmfEvent::Kind::SysEx) {
                if (!event.escape) {
                    // The F0 is put back in front of the event's data, and the message keeps this
                    // tick even if later packets complete it. An unfinished message before it is
                    // dropped.
                    pending = MidiStreamSysEx{event.tick, {0xF0}};
                } else if (!pending) {
                    continue;  // escaped bytes of their own (not a continuation): not sent
                }
                // An F0 event with 43 12 followed by an F7 packet with 00 F7 becomes F0 43 12 00
                // F7.
                pending->bytes.insert(pending->bytes.end(), event.data.begin(), event.data.end());
                if (!pending->bytes.empty() && pending->bytes.back() == 0xF7) {
                    // A malformed message is left out here, because the constructor would throw
                    // and refuse the whole file.
                    if (IsSysExMessage(pending->bytes)) {
                        sysEx.push_back(std::move(*pending));
                    }
                    // Ends the assembly, so that the next F7 packet counts as an escape and not as
                    // a continuation.
                    pending.reset();
                }
                continue;
            }
            if (event.kind != SmfEvent::Kind::Channel) {
                continue;
            }
            const uint8_t channel = event.message.Channel();
            // The first file track that uses a channel gives it its name; later ones only add
            // events.
            if (!used[channel]) {
                used[channel] = true;
                names[channel] = trackName;
            }
            events.push_back({event.tick, channel, event.message});
        }
    }
    std::vector<MidiTrackInfo> tracks;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        if (used[channel]) {
            // Drum notes select sounds rather than pitches, so the drum channel is not
            // transposable.
            tracks.push_back({channel, names[channel], channel, channel != kDrumChannel});
        }
    }
    return std::make_unique<MidiStream>(std::move(tracks), std::move(events), std::move(sysEx));
}

// Runs before the system exclusive events are added to events_; those hold an empty message and an
// id without a track.
void MidiStream::CheckEvents_(const std::vector<MidiStreamEvent>& events) const {
    for (const MidiStreamEvent& event : events) {
        if (!event.message.IsChannelMessage()) {
            throw MidiError("stream event at tick " + std::to_string(event.tick) +
                            " is not a channel message: " + event.message.ToString());
        }
        if (FindTrack_(event.trackId) == nullptr) {
            throw MidiError("stream event at tick " + std::to_string(event.tick) + " belongs to unknown track " +
                            std::to_string(event.trackId));
        }
    }
}

// Note-offs go before note-ons because sounding_ counts notes. If note 60 ends and starts again at
// tick 480, the count goes 1, 0, 1; the other way round it would reach 2, and the off meant for
// the old note would follow the new one's start.
void MidiStream::SortEvents_() {
    // Within a tick: system exclusive messages, note-offs, the rest.
    auto rank = [](const MidiStreamEvent& event) {
        return event.sysExIndex >= 0 ? 0 : event.message.IsNoteOff() ? 1 : 2;
    };
    // Must be stable: a bank select and the program change after it share a tick and a rank, and
    // their order matters.
    std::stable_sort(events_.begin(), events_.end(), [&](const MidiStreamEvent& a, const MidiStreamEvent& b) {
        if (a.tick != b.tick) {
            return a.tick < b.tick;
        }
        return rank(a) < rank(b);
    });
}

// Returns null for an unknown id. The pointer is good only until tracks_ grows, as ReplaceTrack
// can make it do.
MidiStream::TrackState* MidiStream::FindTrack_(uint16_t trackId) {
    for (TrackState& track : tracks_) {
        if (track.info.trackId == trackId) {
            return &track;
        }
    }
    return nullptr;
}

const MidiStream::TrackState* MidiStream::FindTrack_(uint16_t trackId) const {
    return const_cast<MidiStream*>(this)->FindTrack_(trackId);
}

// Index of the first event at or after tick, or events_.size() if there is none. With events at 0,
// 480, 480 and 960, tick 480 gives 1, 481 gives 3 and 961 gives 4. Relies on events_ being sorted.
size_t MidiStream::LowerBound_(uint32_t tick) const {
    return size_t(std::lower_bound(events_.begin(), events_.end(), tick,
                                   [](const MidiStreamEvent& event, uint32_t t) { return event.tick < t; }) -
                  events_.begin());
}

std::vector<MidiTrackInfo> MidiStream::GetTracks() const {
    std::lock_guard lock(mutex_);
    std::vector<MidiTrackInfo> tracks;
    for (const TrackState& track : tracks_) {
        tracks.push_back(track.info);
    }
    return tracks;
}

std::map<uint16_t, std::string> MidiStream::GetTrackNamesByTrackId() const {
    std::lock_guard lock(mutex_);
    std::map<uint16_t, std::string> names;
    for (const TrackState& track : tracks_) {
        names[track.info.trackId] = track.info.name;
    }
    return names;
}

uint32_t MidiStream::GetLastEventTick() const {
    std::lock_guard lock(mutex_);
    // The list is sorted, so the last entry has the highest tick; an empty stream gives 0.
    return events_.empty() ? 0 : events_.back().tick;
}

uint32_t MidiStream::GetTickIndex() const {
    std::lock_guard lock(mutex_);
    return tick_;
}

// Moves the cursor and sends nothing. Events exactly at tick are still to be played; those before
// it count as past, and Chase_ reads them.
void MidiStream::Seek(uint32_t tick) {
    std::lock_guard lock(mutex_);
    tick_ = tick;
    next_ = LowerBound_(tick);
}

// Returns an int so that callers can see a result outside 0-127: note 2 transposed by -5 gives -3,
// where a uint8_t would wrap to 253.
int MidiStream::SentNote_(const TrackState* track, uint8_t note, int transposition) const {
    return (track != nullptr && track->info.transposable) ? int(note) + transposition : int(note);
}

void MidiStream::EnqueueEvent_(const MidiStreamEvent& event, uint32_t offset, int transposition,
                               MidiBuffer& buffer) {
    if (event.sysExIndex >= 0) {
        buffer.AddSysEx(offset, sysEx_[static_cast<size_t>(event.sysExIndex)]);
        return;
    }
    const MidiMessage& message = event.message;
    const uint8_t channel = message.Channel();
    TrackState* track = FindTrack_(event.trackId);
    if (message.IsNoteOn()) {
        // A mute stops only note-ons. Programs and controllers still go out, so the channel has
        // the right state when the track is unmuted.
        if (track == nullptr || track->muted) {
            return;
        }
        const int sent = SentNote_(track, message.Data1(), transposition);
        // A note transposed out of range is not counted either, so its note-off finds nothing to
        // end.
        if (sent < 0 || sent > 127) {
            return;
        }
        Sounding& entry = sounding_[channel][message.Data1()];
        // An entry holds one sent note for all its overlapping note-ons. If this one goes out at
        // another pitch, the earlier ones must end first, or their pitch would be lost and they
        // would hang.
        if (entry.count > 0 && entry.sentNote != sent) {
            for (; entry.count > 0; --entry.count, --soundingCount_) {
                buffer.Add(offset, entry.trackId, MidiMessage::NoteOff(channel, entry.sentNote));
            }
        }
        // Sent with the new pitch but stored under the written one, which is what the matching
        // note-off will carry.
        buffer.Add(offset, event.trackId, message.WithNote(uint8_t(sent)));
        entry.sentNote = uint8_t(sent);
        entry.velocity = message.Data2();
        entry.trackId = event.trackId;
        ++entry.count;
        ++soundingCount_;
        return;
    }
    // The pitch comes from the entry, not from the current transposition: note 60 sent as 62 ends
    // as 62 whatever the transposition is now. Mutes are not checked, so a note begun before a
    // mute still ends.
    if (message.IsNoteOff()) {
        Sounding& entry = sounding_[channel][message.Data1()];
        if (entry.count == 0) {
            return;
        }
        // A note-off that is written as a note-on has no release velocity of its own, so 0 is
        // sent.
        const uint8_t velocity = message.Type() == MidiMessage::kNoteOff ? message.Data2() : 0;
        buffer.Add(offset, entry.trackId, MidiMessage::NoteOff(channel, entry.sentNote, velocity));
        --entry.count;
        --soundingCount_;
        return;
    }
    if (message.Type() == MidiMessage::kPolyPressure) {
        // Pressure follows the pitch that was sent, and is dropped when the note is not sounding,
        // for instance on a muted track.
        const Sounding& entry = sounding_[channel][message.Data1()];
        if (entry.count > 0) {
            buffer.Add(offset, event.trackId, message.WithNote(entry.sentNote));
        }
        return;
    }
    if (message.IsProgramChange()) {
        // Recorded even when a user program hides it, so that the report shows the song's choice
        // and FollowMidiProgramChanges can return to it.
        songPrograms_[event.trackId] = message.Data1();
        reportPending_ = true;
        if (track != nullptr && track->userProgram >= 0) {
            return;
        }
        buffer.Add(offset, event.trackId, message);
        return;
    }
    if (message.IsControlChange() && message.Data1() == MidiMessage::kControllerSustain) {
        // Values from 64 up mean pedal down. AllNotesOff uses this to release only the pedals that
        // are held.
        sustainHeld_[channel] = message.Data2() >= 64;
    }
    buffer.Add(offset, event.trackId, message);
}

// Sends the events from tick_ up to but not including tick, then moves the cursor there. The
// pending work comes first, before the early return, so it goes out even when the cursor does not
// move.
void MidiStream::EnqueueRange_(uint32_t tick, int transposition, MidiBuffer& buffer) {
    if (endMutedPending_) {
        EndMuted_(buffer, 0);
        endMutedPending_ = false;
    }
    // Tracks that have a user program again by now are passed over; the others get the last
    // program the song set.
    if (rechasePrograms_) {
        for (const auto& [trackId, program] : songPrograms_) {
            const TrackState* track = FindTrack_(trackId);
            if (track != nullptr && track->userProgram < 0) {
                buffer.Add(0, trackId, MidiMessage::ProgramChange(track->info.channel, program));
            }
        }
        rechasePrograms_ = false;
    }
    if (tick <= tick_) {
        return;
    }
    const uint32_t start = tick_;
    while (next_ < events_.size() && events_[next_].tick < tick) {
        const MidiStreamEvent& event = events_[next_];
        // Offsets count from the old cursor: from 480 to 960, an event at 720 gets offset 240, and
        // one at 960 waits for the next call.
        EnqueueEvent_(event, event.tick >= start ? event.tick - start : 0, transposition, buffer);
        ++next_;
    }
    tick_ = tick;
}

void MidiStream::EndAll_(MidiBuffer& buffer, uint32_t offset) {
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (Sounding& entry : sounding_[channel]) {
            for (; entry.count > 0; --entry.count) {
                buffer.Add(offset, entry.trackId, MidiMessage::NoteOff(channel, entry.sentNote));
            }
        }
    }
    // Reset once here because the loops above emptied every entry without counting down.
    soundingCount_ = 0;
}

void MidiStream::EndMuted_(MidiBuffer& buffer, uint32_t offset) {
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (Sounding& entry : sounding_[channel]) {
            if (entry.count == 0) {
                continue;
            }
            // Notes are judged by the track of the last note-on for that key, the one stored in
            // the entry.
            const TrackState* track = FindTrack_(entry.trackId);
            if (track == nullptr || !track->muted) {
                continue;
            }
            for (; entry.count > 0; --entry.count, --soundingCount_) {
                buffer.Add(offset, entry.trackId, MidiMessage::NoteOff(channel, entry.sentNote));
            }
        }
    }
}

// Moves sounding notes to the new pitch by ending and restarting them. Written note 60 sounding as
// 62 under +2 gets, for -1, an off for 62 and an on for 59 with its old velocity.
void MidiStream::Retranspose_(int transposition, MidiBuffer& buffer, uint32_t offset) {
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t note = 0; note < 128; ++note) {
            Sounding& entry = sounding_[channel][note];
            if (entry.count == 0) {
                continue;
            }
            const TrackState* track = FindTrack_(entry.trackId);
            const int sent = SentNote_(track, note, transposition);
            // Unchanged notes, such as those of tracks that are not transposable, go on without a
            // break.
            if (sent == entry.sentNote) {
                continue;
            }
            // Saved because the loop below runs entry.count down to 0; as many note-ons must
            // follow as there are note-offs still to come.
            const uint8_t count = entry.count;
            for (; entry.count > 0; --entry.count, --soundingCount_) {
                buffer.Add(offset, entry.trackId, MidiMessage::NoteOff(channel, entry.sentNote));
            }
            // The note stays ended if its track is muted or the new pitch is out of range, and its
            // later note-off is ignored.
            if (track == nullptr || track->muted || sent < 0 || sent > 127) {
                continue;
            }
            for (uint8_t i = 0; i < count; ++i) {
                buffer.Add(offset, entry.trackId, MidiMessage::NoteOn(channel, uint8_t(sent), entry.velocity));
            }
            entry.sentNote = uint8_t(sent);
            entry.count = count;
            soundingCount_ += count;
        }
    }
}

// Clears the bookkeeping without sending note-offs. A note still sounding can no longer be ended
// from here, so AllNotesOff has to come before this when notes are on.
void MidiStream::ForgetSounding_() {
    for (auto& channel : sounding_) {
        channel.fill(Sounding{});
    }
    sustainHeld_.fill(false);
    soundingCount_ = 0;
}

void MidiStream::Chase_(MidiBuffer& buffer) {
    // The state each channel reached before the cursor, with the track of the event that set it.
    struct ChannelState {
        int16_t program = -1;
        uint16_t programTrack = 0;
        std::array<int16_t, 128> controllers;
        uint16_t controllerTrack = 0;
        int32_t pitchBend = -1;
        int16_t pressure = -1;
    };
    std::array<ChannelState, 16> state;
    for (ChannelState& channel : state) {
        // -1 means never set; 0 would not do, as it is a valid controller value.
        channel.controllers.fill(-1);
    }
    // Goes over everything before the cursor and lets later values overwrite earlier ones. Notes
    // are skipped, so one that began before the cursor stays silent.
    for (size_t i = 0; i < next_; ++i) {
        const MidiStreamEvent& event = events_[i];
        if (event.sysExIndex >= 0) {
            // Before everything the chase sends: a reset among them must not undo the chased state.
            buffer.AddSysEx(0, sysEx_[static_cast<size_t>(event.sysExIndex)]);
            continue;
        }
        const MidiMessage& message = event.message;
        ChannelState& channel = state[message.Channel()];
        switch (message.Type()) {
            case MidiMessage::kProgramChange:
                channel.program = message.Data1();
                channel.programTrack = event.trackId;
                break;
            case MidiMessage::kControlChange:
                if (IsChasedController(message.Data1())) {
                    channel.controllers[message.Data1()] = message.Data2();
                    channel.controllerTrack = event.trackId;
                }
                break;
            case MidiMessage::kPitchBend:
                // Low seven bits first: data bytes 0 and 64 give 8192, the centre position.
                channel.pitchBend = message.Data1() | (message.Data2() << 7);
                channel.controllerTrack = event.trackId;
                break;
            case MidiMessage::kChannelPressure:
                channel.pressure = message.Data1();
                channel.controllerTrack = event.trackId;
                break;
            default:
                break;
        }
    }
    for (uint8_t number = 0; number < 16; ++number) {
        const ChannelState& channel = state[number];
        // Bank select has to precede the program change, because a device applies the bank when
        // the program arrives.
        for (uint8_t bank : {uint8_t(0), uint8_t(32)}) {
            if (channel.controllers[bank] >= 0) {
                buffer.Add(0, channel.controllerTrack,
                           MidiMessage::ControlChange(number, bank, uint8_t(channel.controllers[bank])));
            }
        }
        if (channel.program >= 0) {
            // Keeps the song's program, even where the user's is sent in its place below.
            songPrograms_[channel.programTrack] = uint8_t(channel.program);
            reportPending_ = true;
            const TrackState* track = FindTrack_(channel.programTrack);
            const int program = (track != nullptr && track->userProgram >= 0) ? track->userProgram : channel.program;
            buffer.Add(0, channel.programTrack, MidiMessage::ProgramChange(number, uint8_t(program)));
        }
        for (uint8_t controller = 0; controller < 128; ++controller) {
            if (controller == 0 || controller == 32 || channel.controllers[controller] < 0) {
                continue;
            }
            buffer.Add(0, channel.controllerTrack,
                       MidiMessage::ControlChange(number, controller, uint8_t(channel.controllers[controller])));
            if (controller == MidiMessage::kControllerSustain) {
                // Holds only because EnqueueInitialEvents clears the flags before the chase, not
                // after it.
                sustainHeld_[number] = channel.controllers[controller] >= 64;
            }
        }
        if (channel.pitchBend >= 0) {
            buffer.Add(0, channel.controllerTrack, MidiMessage::PitchBend(number, uint16_t(channel.pitchBend)));
        }
        if (channel.pressure >= 0) {
            buffer.Add(0, channel.controllerTrack, MidiMessage::ChannelPressure(number, uint8_t(channel.pressure)));
        }
    }
    // Tracks with a user program get it even when the song has not set one yet.
    for (const TrackState& track : tracks_) {
        // Channels with a song program had their program change above; this covers those where
        // none came before the cursor.
        if (track.userProgram >= 0 && state[track.info.channel].program < 0) {
            buffer.Add(0, track.info.trackId, MidiMessage::ProgramChange(track.info.channel, uint8_t(track.userProgram)));
        }
    }
}

template <class Body>
void MidiStream::LockedWithReport_(Body&& body) {
    ProgramReport report;
    std::map<uint16_t, uint8_t> programs;
    {
        std::lock_guard lock(mutex_);
        body();
        if (reportPending_ && report_) {
            report = report_;
            programs = songPrograms_;
        }
        // Cleared even without a callback, so one that is set later is first called at the next
        // program change.
        reportPending_ = false;
    }
    if (report) {
        report(programs);
    }
}

// Begins playback at the cursor, normally after Seek: forget, chase, then play on to tick. The two
// pending flags can go because no notes are left to end and the chase sends the programs itself.
void MidiStream::EnqueueInitialEvents(uint32_t tick, int transposition, MidiBuffer& buffer) {
    LockedWithReport_([&] {
        ForgetSounding_();
        endMutedPending_ = false;
        rechasePrograms_ = false;
        Chase_(buffer);
        EnqueueRange_(tick, transposition, buffer);
    });
}

void MidiStream::EnqueueEvents(uint32_t tick, int transposition, MidiBuffer& buffer, bool transpositionChanged) {
    LockedWithReport_([&] {
        if (transpositionChanged) {
            // Before the range, so that held notes have moved to the new pitch when new events
            // arrive at the same offset.
            Retranspose_(transposition, buffer, 0);
        }
        EnqueueRange_(tick, transposition, buffer);
    });
}

// Continues without a chase, so programs and controllers keep the values the device already has.
void MidiStream::EnqueueEventsWithPersistence(uint32_t tick, int previousTransposition, int transposition,
                                              MidiBuffer& buffer, bool jump) {
    LockedWithReport_([&] {
        if (jump) {
            // After a jump the note-offs of held notes may lie in the part passed over, so the
            // notes end here. With none left, there is nothing to transpose.
            EndAll_(buffer, 0);
        } else if (previousTransposition != transposition) {
            Retranspose_(transposition, buffer, 0);
        }
        EnqueueRange_(tick, transposition, buffer);
    });
}

// Like any fresh start, this forgets sounding notes without ending them.
void MidiStream::EnqueueAttacca(uint32_t tick, int transposition, MidiBuffer& buffer) {
    EnqueueInitialEvents(tick, transposition, buffer);
}

// The transposition is not needed, as sounding_ holds the pitches that were sent. Everything goes
// at the buffer's last offset, so as not to come before what is already queued.
void MidiStream::AllNotesOff(int /*transposition*/, MidiBuffer& buffer) {
    std::lock_guard lock(mutex_);
    const uint32_t offset = buffer.GetLastOffset();
    EndAll_(buffer, offset);
    for (uint8_t channel = 0; channel < 16; ++channel) {
        // With the pedal still down, the notes just ended would ring on.
        if (sustainHeld_[channel]) {
            buffer.Add(offset, 0, MidiMessage::ControlChange(channel, MidiMessage::kControllerSustain, 0));
            sustainHeld_[channel] = false;
        }
    }
}

void MidiStream::SetMutedTracks(const std::map<uint16_t, bool>& mutedByTrack) {
    std::lock_guard lock(mutex_);
    // Unknown ids are ignored, and tracks not in the map keep their state.
    for (const auto& [trackId, muted] : mutedByTrack) {
        if (TrackState* track = FindTrack_(trackId)) {
            track->muted = muted;
        }
    }
}

// Holds back note-ons from now on; notes already sounding run to their note-offs unless
// SendAllNotesOffForMutedTracks is called too.
void MidiStream::MuteTrack(uint16_t trackId) {
    std::lock_guard lock(mutex_);
    if (TrackState* track = FindTrack_(trackId)) {
        track->muted = true;
    }
}

void MidiStream::UnmuteTrack(uint16_t trackId) {
    std::lock_guard lock(mutex_);
    if (TrackState* track = FindTrack_(trackId)) {
        track->muted = false;
    }
}

bool MidiStream::IsTrackMuted(uint16_t trackId) const {
    std::lock_guard lock(mutex_);
    const TrackState* track = FindTrack_(trackId);
    return track != nullptr && track->muted;
}

void MidiStream::SendAllNotesOffForMutedTracks() {
    std::lock_guard lock(mutex_);
    // There is no buffer to write to here, so the note-offs go out at the start of the next range.
    endMutedPending_ = true;
}

// Sends nothing itself. From here on the song's program changes for this track are held back, and
// the next chase sends the user's program.
void MidiStream::SetUserProgramChange(uint16_t trackId, uint8_t program) {
    if (program > 127) {
        throw MidiError("program " + std::to_string(program) + " is out of range 0-127");
    }
    std::lock_guard lock(mutex_);
    if (TrackState* track = FindTrack_(trackId)) {
        track->userProgram = program;
    }
}

void MidiStream::SetUserProgramChanges(const std::map<uint16_t, uint8_t>& programsByTrack) {
    for (const auto& [trackId, program] : programsByTrack) {
        // Takes the lock for each entry, so it must not be held here. If a program is out of
        // range, the entries before it stay set.
        SetUserProgramChange(trackId, program);
    }
}

void MidiStream::FollowMidiProgramChanges() {
    std::lock_guard lock(mutex_);
    bool any = false;
    for (TrackState& track : tracks_) {
        any = any || track.userProgram >= 0;
        track.userProgram = -1;
    }
    // The song's programs need sending again only if a user program was in force; a request still
    // pending is kept.
    rechasePrograms_ = rechasePrograms_ || any;
}

void MidiStream::SetProgramReportCallback(ProgramReport report) {
    std::lock_guard lock(mutex_);
    report_ = std::move(report);
}

// The checks come before any change, so a throw leaves the stream as it was.
void MidiStream::ReplaceTrack(const MidiTrackInfo& info, std::vector<MidiStreamEvent> events) {
    if (info.channel > 15) {
        throw MidiError("track " + std::to_string(info.trackId) + " has channel " + std::to_string(info.channel));
    }
    for (const MidiStreamEvent& event : events) {
        if (event.trackId != info.trackId || !event.message.IsChannelMessage()) {
            throw MidiError("replacement events of track " + std::to_string(info.trackId) +
                            " must be its own channel messages");
        }
    }
    std::lock_guard lock(mutex_);
    TrackState* track = FindTrack_(info.trackId);
    if (track == nullptr) {
        tracks_.push_back({info, false, -1});
    } else {
        // Only the info is replaced: the mute and the user program survive.
        track->info = info;
    }
    std::erase_if(events_, [&](const MidiStreamEvent& event) { return event.trackId == info.trackId; });
    events_.insert(events_.end(), events.begin(), events.end());
    SortEvents_();
    // Erasing and inserting shift the indices, so the cursor is found again from tick_; new events
    // before it are not played.
    next_ = LowerBound_(tick_);
}

size_t MidiStream::GetSoundingNoteCount() const {
    std::lock_guard lock(mutex_);
    return soundingCount_;
}

}  // namespace ridu_midi
