/*
 * Plays queued MIDI buffers on a sink at clock pulses. The control thread seeks, primes the ring
 * through the fill callback and arms; from then on OnMidiClockPulse, on the clock's thread, takes
 * the front buffer, runs the callbacks, sends what is due, refills the ring and sends the rest as
 * its times come. Events and immediate messages meet in Send_, which counts sounding notes and
 * decides between the song's and the mixer's settings, so that Silence_ and the replay methods can
 * later undo or restore what the device was told. Queue state belongs to bufferMutex_, sink and
 * channel state to sinkMutex_, and the atomic armed_ lets a disarm cut a running pulse short.
 */
#include "ridu_midi/midi_output.h"

#include "ridu_midi/midi_error.h"
#include "ridu_midi/midi_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <thread>

namespace ridu_midi {
namespace {

// Marks a channel volume, pan or program that nobody has set. It must lie outside 0-127, since 0
// is a real setting, and that is why these tables hold int16_t.
constexpr int16_t kUnset = -1;
// Sends this close after a wake's first one share its wake (seconds).
constexpr double kGroupWindow = 0.00025;
// General MIDI's channel volume at power-on, assumed for channels whose volume nobody set.
constexpr int kDefaultChannelVolume = 100;

uint8_t Clamp7(uint8_t value) { return std::min<uint8_t>(value, 127); }

}  // namespace

MidiOutput::MidiOutput(uint8_t portIndex, FillCallback fill, GuiTickCallback guiTick,
                       OutputStoppedCallback outputStopped, ConductorIdleOffCallback conductorIdleOff,
                       CheckCaesuraCallback checkCaesura, MidiClock& clock, std::recursive_mutex* playerLock,
                       MidiSinkFactory sinkFactory)
    : fill_(std::move(fill)),
      guiTick_(std::move(guiTick)),
      outputStopped_(std::move(outputStopped)),
      conductorIdleOff_(std::move(conductorIdleOff)),
      checkCaesura_(std::move(checkCaesura)),
      clock_(clock),
      link_(clock.GetLink()),
      playerLock_(playerLock != nullptr ? playerLock : &ownPlayerLock_),
      sinkFactory_(std::move(sinkFactory)),
      ring_(kDefaultPrefillBuffers),
      sink_(std::make_unique<NullMidiSink>()),
      portIndex_(portIndex) {
    // The header zero-fills these tables, and a zero in mixerVolume_ would read as a mixer volume
    // of 0 that blocks the song's own volume, so they are set to kUnset before the clock can reach
    // this object.
    mixerVolume_.fill(kUnset);
    songVolume_.fill(kUnset);
    sentVolume_.fill(kUnset);
    mixerPan_.fill(kUnset);
    program_.fill(kUnset);
    link_->Attach(this);
}

MidiOutput::~MidiOutput() {
    // Set first so that NowForImmediate_ stops asking the clock for the time; the final note-offs
    // below carry lastTime_ for the same reason.
    exiting_ = true;
    armed_ = false;
    // Waits for a pulse being played on the clock's thread; that pulse gives up at once (disarmed).
    link_->Detach(this);
    std::lock_guard lock(sinkMutex_);
    Silence_(lastTime_);
}

// Runs one callback and turns any exception into a false result, so that none unwinds into the
// clock's thread. The caller decides what a failure means.
template <class F>
bool MidiOutput::Guarded_(const char* what, F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MIDI output: the %s callback failed: %s\n", what, error.what());
    } catch (...) {
        std::fprintf(stderr, "MIDI output: the %s callback failed\n", what);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Sink

bool MidiOutput::Initialize(uint8_t portIndex) {
    std::unique_ptr<MidiSink> sink;
    std::string failure;
    std::string audioDevice;
    {
        std::lock_guard lock(sinkMutex_);
        audioDevice = audioDeviceUid_;
    }
    // The factory runs without sinkMutex_, so the old sink keeps playing while the new one opens.
    // An exception's text becomes the fallback reason; without one, the reason comes from the
    // sink, or is a general message when the factory gave none.
    try {
        if (sinkFactory_) {
            sink = sinkFactory_(MidiSinkRequest{portIndex, audioDevice});
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    bool available = sink != nullptr && sink->IsAvailable();
    if (!available) {
        if (failure.empty()) {
            failure = sink ? sink->GetUnavailableReason() : "no MIDI device for port " + std::to_string(portIndex);
        }
        sink = std::make_unique<NullMidiSink>();
    }
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    // The note-offs must go to the sink that received the note-ons, so the old one is silenced
    // before it is replaced. ReplaySetup_ then brings the new one to the same channel state.
    Silence_(time);
    sink_ = std::move(sink);
    portIndex_ = portIndex;
    fallback_ = !available;
    fallbackReason_ = available ? std::string() : failure;
    ReplaySetup_(time);
    return available;
}

bool MidiOutput::SetAudioDeviceUid(const std::string& uid) {
    uint8_t port = 0;
    {
        std::lock_guard lock(sinkMutex_);
        if (audioDeviceUid_ == uid) {
            return !fallback_;
        }
        audioDeviceUid_ = uid;
        port = portIndex_;
    }
    // The scope above has released sinkMutex_, which is not recursive and which Initialize takes
    // itself. For a port other than 0 the new uid is only stored, and the next Initialize passes
    // it to the factory.
    return port == 0 ? Initialize(0) : !GetSinkIsFallback();
}

std::string MidiOutput::GetAudioDeviceUid() const {
    std::lock_guard lock(sinkMutex_);
    return audioDeviceUid_;
}

uint8_t MidiOutput::GetPortIndex() const {
    std::lock_guard lock(sinkMutex_);
    return portIndex_;
}

bool MidiOutput::GetSinkIsFallback() const {
    std::lock_guard lock(sinkMutex_);
    return fallback_;
}

std::string MidiOutput::GetFallbackReason() const {
    std::lock_guard lock(sinkMutex_);
    return fallbackReason_;
}

std::string MidiOutput::GetSinkName() const {
    std::lock_guard lock(sinkMutex_);
    return sink_->GetName();
}

std::pair<std::string, std::string> MidiOutput::GetTrackManuAndSubType(uint16_t /*trackId*/) const {
    std::lock_guard lock(sinkMutex_);
    return {sink_->GetManufacturer(), sink_->GetName()};
}

// The time stamp for messages sent outside a pulse. Once exiting_ is set it is the time of the
// last pulse or send, and the clock is not touched.
double MidiOutput::NowForImmediate_() const {
    if (exiting_) {
        return lastTime_;
    }
    return clock_.Now();
}

// ---------------------------------------------------------------------------------------------------------
// Buffers

void MidiOutput::DropQueue_() {
    // The caller holds bufferMutex_. Only the count_ queued slots need clearing, and clearing
    // dropPending_ also settles a drop that DisarmPlayback left behind.
    for (size_t i = 0; i < count_; ++i) {
        ring_[(head_ + i) % ring_.size()].Clear();
    }
    head_ = 0;
    count_ = 0;
    dropPending_ = false;
}

void MidiOutput::FillOne_() {
    // The first free slot behind the queued ones: with head_ 3, count_ 2 and a ring of 4 it is (3
    // + 2) % 4 = 1. The caller must have checked that count_ is below prefill_, or this would
    // overwrite the front buffer.
    MidiBuffer& buffer = ring_[(head_ + count_) % ring_.size()];
    buffer.Clear();
    buffer.SetIsFirstBuffer(nextIsFirst_);
    nextIsFirst_ = false;
    // Counted before the callback runs, so a buffer whose fill throws still occupies its slot
    // until the queue is dropped.
    ++count_;
    if (fill_) {
        fill_(buffer);
    }
}

void MidiOutput::Seek(uint32_t tick) {
    std::lock_guard lock(bufferMutex_);
    DropQueue_();
    nextIsFirst_ = true;
    tick_ = tick;
    caesuraExpected_ = false;
    clock_.ClearSchedule();
}

void MidiOutput::PrimeBuffers(std::unique_lock<std::recursive_mutex>& bufferLock) {
    // Checks both that the lock is held and that it is a lock on this output's mutex; a held lock
    // on another mutex would leave the queue open to the output thread.
    if (!bufferLock.owns_lock() || bufferLock.mutex() != &bufferMutex_) {
        throw MidiError("PrimeBuffers needs the output's buffer lock");
    }
    priming_ = true;
    // Clears priming_ on every way out, including an exception from the fill callback.
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{priming_};
    DropQueue_();
    clock_.ClearSchedule();
    caesuraExpected_ = false;
    while (count_ < prefill_) {
        FillOne_();
    }
}

void MidiOutput::ArmPlayback() {
    if (exiting_) {
        return;
    }
    // The mutex is recursive, so FillOne_'s callback may use the output's buffer methods on this
    // thread while the lock is held.
    std::unique_lock lock(bufferMutex_);
    if (dropPending_) {
        DropQueue_();
    }
    if (count_ == 0) {
        PrimeBuffers(lock);
    }
    // Forgets the previous run, so the first buffer is not compared with an old expectedTick_ and
    // taken for a jump.
    havePlayed_ = false;
    caesuraExpected_ = false;
    // Set last: a pulse that sees armed_ finds the queue already primed.
    armed_ = true;
}

void MidiOutput::DisarmPlayback() {
    // Cleared before sinkMutex_ is taken. A pulse checks armed_ under that mutex before each group
    // of events, so a group either went out earlier and is ended by Silence_, or is not sent at
    // all.
    armed_ = false;
    {
        std::lock_guard lock(sinkMutex_);
        Silence_(NowForImmediate_());
    }
    // The queue is dropped by whoever takes the buffer mutex next (a prime, an arm): taking it here could wait
    // for the output thread, which may be waiting for the playerLock our caller holds.
    dropPending_ = true;
    if (!exiting_) {
        clock_.DisarmPlayback();
    }
}

void MidiOutput::ResetMidiOutput() {
    {
        std::lock_guard lock(bufferMutex_);
        DropQueue_();
        nextIsFirst_ = true;
        caesuraExpected_ = false;
        havePlayed_ = false;
    }
    clock_.ClearSchedule();
    std::lock_guard lock(sinkMutex_);
    Silence_(NowForImmediate_());
}

void MidiOutput::PrepareForExit() {
    // Disarming comes first because it leaves the clock alone once exiting_ is set.
    DisarmPlayback();
    exiting_ = true;
}

void MidiOutput::SetPrefillBufferCount(size_t count) {
    if (count == 0 || count > kMaxPrefillBuffers) {
        throw MidiError("the prefill must be 1 to " + std::to_string(kMaxPrefillBuffers) + " buffers");
    }
    // The ring's size and prefill_ must stay equal, since FillOne_ wraps by the one and its
    // callers stop at the other. The queue is dropped first so that head_ is 0 in the new ring,
    // and the next buffer filled counts as a first one.
    std::lock_guard lock(bufferMutex_);
    DropQueue_();
    nextIsFirst_ = true;
    ring_.assign(count, MidiBuffer());
    prefill_ = count;
}

size_t MidiOutput::GetPrefillBufferCount() const {
    std::lock_guard lock(bufferMutex_);
    return prefill_;
}

// ---------------------------------------------------------------------------------------------------------
// Playing

MidiOutput::PlayerLock MidiOutput::TakePlayerLock_() {
    // Polls instead of blocking because the thread that holds the lock may be the one disarming.
    // Returns a lock that owns nothing when the output is disarmed or exiting, so each caller must
    // test owns_lock() before going on.
    PlayerLock lock(*playerLock_, std::defer_lock);
    while (!lock.try_lock()) {
        if (!armed_ || exiting_) {
            return PlayerLock();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return lock;
}

// Called with the player lock held. armed_ goes first so that nothing more is sent, then the notes
// end and the clock is disarmed; the callback comes last and without sinkMutex_, so it can call
// the output's own methods.
void MidiOutput::StopOutput_(Stop reason) {
    armed_ = false;
    {
        std::lock_guard lock(sinkMutex_);
        Silence_(lastTime_);
    }
    clock_.DisarmPlayback();
    (void)reason;
    Guarded_("output stopped", [&] {
        if (outputStopped_) {
            outputStopped_();
        }
    });
}

void MidiOutput::OnMidiClockPulse(const MidiClockPulse& pulse, MidiClockTimer& timer) {
    if (!armed_ || exiting_) {
        return;
    }
    lastTime_ = pulse.time;
    bool discontinuous = false;
    bool stopAfter = false;
    {
        PlayerLock playerLock = TakePlayerLock_();
        if (!playerLock.owns_lock()) {
            return;
        }
        std::unique_lock lock(bufferMutex_);
        // The output may have been disarmed while this thread waited for the locks.
        if (!armed_) {
            return;
        }
        if (caesuraExpected_) {
            // The buffer before a caesura has played and the clock went on: stop at the caesura here.
            caesuraExpected_ = false;
            StopOutput_(Stop::Caesura);
            return;
        }
        if (dropPending_) {
            DropQueue_();
        }
        if (count_ == 0 || !ring_[head_].GetHasData()) {
            StopOutput_(Stop::NoData);
            return;
        }
        // Swapping hands the buffer over without copying its events. The output thread can then
        // read playing_ with no buffer lock, while the control thread drops or refills the ring.
        std::swap(playing_, ring_[head_]);
        ring_[head_].Clear();
        head_ = (head_ + 1) % ring_.size();
        --count_;

        const uint32_t tick = playing_.GetTickIndex();
        // A buffer should start one clock after the previous one. With 20 ticks per clock, a
        // buffer at 480 makes 500 the expected tick, so one at 960 is a jump and the sounding
        // notes are ended below.
        discontinuous = havePlayed_ && tick != expectedTick_;
        havePlayed_ = true;
        expectedTick_ = tick + pulse.ticksPerClock;
        tick_ = tick;
        // The callbacks run in this order under the player lock, and the first to fail keeps the
        // later ones from running. The last buffer needs no caesura check because it ends playback
        // anyway.
        bool ok = true;
        if (pulse.conducted && conductorIdleOff_) {
            ok = Guarded_("conductor idle off", conductorIdleOff_);
        }
        if (ok && guiTick_) {
            ok = Guarded_("GUI tick", [&] { guiTick_(tick); });
        }
        if (ok && !playing_.GetIsLastBuffer() && checkCaesura_) {
            ok = Guarded_("check caesura", [&] { stopAfter = checkCaesura_(tick); });
        }
        if (!ok) {
            StopOutput_(Stop::Failure);
            return;
        }
    }

    {
        // The time code goes out after the player and buffer locks are released, so a slow
        // receiver does not hold up the control thread on them.
        std::lock_guard lock(timeCodeMutex_);
        if (timeCode_) {
            const double seconds = playing_.GetTimeCodeSeconds();
            const double next = playing_.GetNextTimeCodeSeconds();
            Guarded_("time code", [&] { timeCode_(seconds, next, pulse.clockTime); });
        }
    }

    if (discontinuous) {
        std::lock_guard lock(sinkMutex_);
        Silence_(pulse.time);
    }

    // Events due at the pulse go out first, then the queue is refilled, then the rest of the clock is played.
    // Events less than kGroupWindow after the first one a wake is for go out with it: one wake instead of
    // several, none sent more than the window early.
    const auto events = playing_.GetEvents();
    // Keeps events that fall at the very end of a clock before the next pulse. At a clock time of
    // 0.020833 s, the latest send is about 0.00002 s ahead of it.
    const double lastEventTime = pulse.time + pulse.clockTime * 0.999;
    auto eventTime = [&](size_t index) {
        return std::min(pulse.time + playing_.ClockFractionAt(events[index].offsetTicks, pulse.ticksPerClock) *
                                         pulse.clockTime,
                        lastEventTime);
    };
    size_t next = 0;
    // Sends events from next onward and is called twice, sharing next. With onlyDueNow it stops at
    // the first event later than the pulse; without it, it sleeps to each remaining group. False
    // means the output was disarmed and the pulse must end.
    auto sendUntil = [&](bool onlyDueNow) {
        while (next < events.size()) {
            const double time = eventTime(next);
            if (onlyDueNow && time > pulse.time) {
                return true;
            }
            // Sleeps before taking sinkMutex_, so immediate messages and a disarm can get through
            // between groups.
            timer.SleepUntil(time);
            // For a wake at 1.00000 s the group ends at 1.00025 s: an event at 1.00020 goes along,
            // one at 1.00030 gets a wake of its own. In the first pass the group ends at the pulse
            // itself, so nothing goes early.
            const double groupEnd = onlyDueNow ? pulse.time : time + kGroupWindow;
            const double now = timer.Now();
            std::lock_guard lock(sinkMutex_);
            // Tested under the lock that DisarmPlayback silences under; a note-on sent after that
            // silence would have nothing to end it.
            if (!armed_) {
                return false;
            }
            lastTime_ = now;
            bool afterSysEx = false;
            do {
                const MidiBufferEvent& event = events[next];
                if (event.IsSysEx()) {
                    SendSysEx_(playing_.SysExBytes(event), now);
                    afterSysEx = true;
                } else {
                    // The mix is restored once per run of system exclusive messages, before the
                    // next ordinary message, so that a note following a reset already sounds at
                    // the right volume. A run that ends the group is handled after the loop.
                    if (afterSysEx) {
                        ReplayMix_(now);
                        afterSysEx = false;
                    }
                    Send_(event.message, event.trackId, now);
                }
                ++next;
            } while (next < events.size() && eventTime(next) <= groupEnd);
            if (afterSysEx) {
                ReplayMix_(now);
            }
        }
        return true;
    };
    if (!sendUntil(true)) {
        return;
    }

    const bool last = playing_.GetIsLastBuffer();
    // Nothing is filled past the song's last buffer or past a caesura, since playback ends there.
    // Both locks are taken afresh because the fill callback runs under them, in the same order as
    // above.
    if (!last && !stopAfter) {
        PlayerLock playerLock = TakePlayerLock_();
        if (!playerLock.owns_lock()) {
            return;
        }
        std::unique_lock lock(bufferMutex_);
        if (!armed_) {
            return;
        }
        if (dropPending_) {
            DropQueue_();
        }
        const bool filled = Guarded_("fill", [&] {
            while (count_ < prefill_) {
                FillOne_();
            }
        });
        if (!filled) {
            StopOutput_(Stop::Failure);
            return;
        }
    }

    if (!sendUntil(false)) {
        return;
    }

    // The stop waits until the buffer's last event has gone out. The player lock is needed for the
    // stopped callback, and armed_ is tested again because a disarm may have come first.
    if (last) {
        PlayerLock playerLock = TakePlayerLock_();
        if (playerLock.owns_lock() && armed_) {
            StopOutput_(Stop::LastBuffer);
        }
    } else if (stopAfter) {
        // The stop itself is left to whichever comes first: OnMidiClockCaesura when the clock
        // halts, or the next pulse when it runs on.
        std::lock_guard lock(bufferMutex_);
        caesuraExpected_ = true;
    }
}

void MidiOutput::OnMidiClockCaesura(uint32_t /*tick*/, bool waitsForConductor) {
    // When the clock waits for the conductor, the output stays armed and caesuraExpected_ is left
    // as it is.
    if (waitsForConductor || !armed_ || exiting_) {
        return;
    }
    PlayerLock playerLock = TakePlayerLock_();
    if (!playerLock.owns_lock() || !armed_) {
        return;
    }
    {
        std::lock_guard lock(bufferMutex_);
        // Cleared so that the same caesura does not stop the output a second time at a later
        // pulse.
        caesuraExpected_ = false;
    }
    StopOutput_(Stop::Caesura);
}

// ---------------------------------------------------------------------------------------------------------
// Notes and mix (under sinkMutex_)

uint8_t MidiOutput::ChannelOf_(uint16_t trackId) const {
    auto found = trackChannels_.find(trackId);
    if (found != trackChannels_.end()) {
        return found->second;
    }
    return trackId < 16 ? uint8_t(trackId) : uint8_t(0xFF);
}

void MidiOutput::Send_(const MidiMessage& message, uint16_t trackId, double time) {
    if (message.IsEmpty()) {
        return;
    }
    // System messages belong to no channel, so they bypass the note table and the mix.
    if (!message.IsChannelMessage()) {
        sink_->Send(message, time);
        return;
    }
    const uint8_t channel = message.Channel();
    if (message.IsNoteOn()) {
        uint8_t& count = noteCount_[channel][message.Data1()];
        // The counter is a byte. A further note-on is dropped, because wrapping to 0 would lose
        // 255 pending note-offs.
        if (count == 255) {
            return;
        }
        ++count;
        ++soundingCount_;
        // Holds only the latest track to strike this key; SilenceTrack_ goes by it.
        noteTrack_[channel][message.Data1()] = trackId;
    } else if (message.IsNoteOff()) {
        uint8_t& count = noteCount_[channel][message.Data1()];
        if (count == 0) {
            return;
        }
        --count;
        --soundingCount_;
    } else if (message.IsControlChange()) {
        switch (message.Data1()) {
            case MidiMessage::kControllerVolume:
                // Once the mixer has set a volume, the song's is discarded without being
                // remembered.
                if (mixerVolume_[channel] != kUnset) {
                    return;
                }
                songVolume_[channel] = message.Data2();
                channelUsed_[channel] = true;
                // The song's value never goes out raw: SendVolume_ applies the gain, and the
                // return keeps the original message from following it.
                SendVolume_(channel, time);
                return;
            case MidiMessage::kControllerPan:
                if (mixerPan_[channel] != kUnset) {
                    return;
                }
                break;
            case MidiMessage::kControllerSustain:
                // Remembered so that Silence_ can lift the pedal; 64 and above means held.
                sustainHeld_[channel] = message.Data2() >= 64;
                break;
            default:
                break;
        }
    } else if (message.IsProgramChange()) {
        program_[channel] = message.Data1();
    }
    // The first message on a channel that has had no volume. The device is assumed to stand at
    // 100, so with a gain of 0.5 a volume of 50 must go out ahead of the first note.
    if (!channelUsed_[channel]) {
        channelUsed_[channel] = true;
        if (gain_ != 1.0) {
            SendVolume_(channel, time);
        }
    }
    sink_->Send(message, time);
}

// The mixer's volume comes before the song's, and the song's before the default. The stored values
// stay unscaled, so a fade to 0 and back restores them exactly.
void MidiOutput::SendVolume_(uint8_t channel, double time) {
    int volume = mixerVolume_[channel] != kUnset  ? mixerVolume_[channel]
                 : songVolume_[channel] != kUnset ? songVolume_[channel]
                                                  : kDefaultChannelVolume;
    // 101 at a gain of 0.5 is 50.5 and rounds to 51; 100 at a gain of 2 is cut to 127.
    const int scaled = int(std::clamp(std::lround(volume * gain_), 0L, 127L));
    // Small fade steps often round to the same value, and these are not sent again. Code that
    // needs a resend must first reset sentVolume_, as ResendMix_ does.
    if (sentVolume_[channel] == scaled) {
        return;
    }
    sentVolume_[channel] = int16_t(scaled);
    sink_->Send(MidiMessage::ControlChange(channel, MidiMessage::kControllerVolume, uint8_t(scaled)), time);
}

// The caller holds sinkMutex_. A key struck twice gets two note-offs, one for each note-on sent.
// The pedal is lifted as well, since held notes would otherwise ring on after their note-offs.
void MidiOutput::Silence_(double time) {
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t note = 0; note < 128; ++note) {
            for (uint8_t& count = noteCount_[channel][note]; count > 0; --count) {
                sink_->Send(MidiMessage::NoteOff(channel, note), time);
            }
        }
        if (sustainHeld_[channel]) {
            sink_->Send(MidiMessage::ControlChange(channel, MidiMessage::kControllerSustain, 0), time);
            sustainHeld_[channel] = false;
        }
    }
    soundingCount_ = 0;
}

void MidiOutput::SilenceTrack_(uint16_t trackId, double time) {
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t note = 0; note < 128; ++note) {
            // Keys never played also carry track 0 here, but their count is 0, so silencing track
            // 0 sends nothing for them.
            if (noteTrack_[channel][note] != trackId) {
                continue;
            }
            for (uint8_t& count = noteCount_[channel][note]; count > 0; --count) {
                sink_->Send(MidiMessage::NoteOff(channel, note), time);
                --soundingCount_;
            }
        }
    }
}

void MidiOutput::SendSysEx_(std::span<const uint8_t> message, double time) {
    if (!MidiStream::IsSysExMessage(message)) {
        return;
    }
    sink_->SendSysEx(message, time);
}

void MidiOutput::ReplayMix_(double time) {
    // A system exclusive message may have reset the device (channel volumes, pans, drum channels): the mix is
    // the mixer's, so it goes out again.
    for (uint8_t channel = 0; channel < 16; ++channel) {
        if (drum_[channel]) {
            sink_->SetChannelIsDrum(channel, true);
        }
        ResendMix_(channel, time);
    }
}

void MidiOutput::ResendMix_(uint8_t channel, double time) {
    // Forgets what was sent, because the device may no longer hold it; otherwise SendVolume_ would
    // skip an unchanged volume.
    sentVolume_[channel] = kUnset;
    // Channels that neither the song nor the mixer has used are left alone.
    if (channelUsed_[channel] || mixerVolume_[channel] != kUnset) {
        SendVolume_(channel, time);
    }
    if (mixerPan_[channel] != kUnset) {
        sink_->Send(MidiMessage::ControlChange(channel, MidiMessage::kControllerPan, uint8_t(mixerPan_[channel])),
                    time);
    }
}

void MidiOutput::ReplaySetup_(double time) {
    // The drum settings of all channels go out before the first program change. Programs are
    // replayed here but not in ReplayMix_, where those the song sends remain the song's business.
    for (uint8_t channel = 0; channel < 16; ++channel) {
        if (drum_[channel]) {
            sink_->SetChannelIsDrum(channel, true);
        }
    }
    for (uint8_t channel = 0; channel < 16; ++channel) {
        if (program_[channel] != kUnset) {
            sink_->Send(MidiMessage::ProgramChange(channel, uint8_t(program_[channel])), time);
        }
        ResendMix_(channel, time);
    }
}

void MidiOutput::AllNotesOff() {
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    Silence_(time);
}

void MidiOutput::SendAllNotesOff(uint16_t trackId) {
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    SilenceTrack_(trackId, time);
}

void MidiOutput::SetTrackChannels(const std::map<uint16_t, uint8_t>& channelsByTrack) {
    // The whole map is checked before anything changes, so one bad entry leaves the previous
    // assignment intact.
    for (const auto& entry : channelsByTrack) {
        if (entry.second > 15) {
            throw MidiError("track " + std::to_string(entry.first) + " cannot play on channel " +
                            std::to_string(entry.second));
        }
    }
    std::lock_guard lock(sinkMutex_);
    trackChannels_ = channelsByTrack;
}

void MidiOutput::SetTrackVolume(uint16_t trackId, uint8_t volume) {
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    const uint8_t channel = ChannelOf_(trackId);
    if (channel > 15) {
        return;
    }
    // From here on the song's own volume messages on this channel are ignored. The setting belongs
    // to the channel, so tracks that share one share its volume, and the last call wins.
    mixerVolume_[channel] = Clamp7(volume);
    channelUsed_[channel] = true;
    SendVolume_(channel, time);
}

void MidiOutput::SetTrackPan(uint16_t trackId, uint8_t pan) {
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    const uint8_t channel = ChannelOf_(trackId);
    if (channel > 15) {
        return;
    }
    mixerPan_[channel] = Clamp7(pan);
    sink_->Send(MidiMessage::ControlChange(channel, MidiMessage::kControllerPan, Clamp7(pan)), time);
}

void MidiOutput::SetTrackProgramId(uint16_t trackId, uint8_t program) {
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    const uint8_t channel = ChannelOf_(trackId);
    if (channel > 15) {
        return;
    }
    // Goes through Send_ so that the program is recorded for the next sink. Unlike volume and pan,
    // it does not lock the song out: a later program change in the song replaces it.
    Send_(MidiMessage::ProgramChange(channel, Clamp7(program)), trackId, time);
}

void MidiOutput::SetAllTracksVolume(const std::map<uint16_t, uint8_t>& volumes) {
    for (const auto& [trackId, volume] : volumes) {
        SetTrackVolume(trackId, volume);
    }
}

void MidiOutput::SetAllTracksPan(const std::map<uint16_t, uint8_t>& pans) {
    for (const auto& [trackId, pan] : pans) {
        SetTrackPan(trackId, pan);
    }
}

void MidiOutput::SetAllTracksProgramId(const std::map<uint16_t, uint8_t>& programs) {
    for (const auto& [trackId, program] : programs) {
        SetTrackProgramId(trackId, program);
    }
}

void MidiOutput::SetOutputGain(double gain) {
    // The finite test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(gain) || gain < 0) {
        throw MidiError("output gain must be 0 or more");
    }
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    gain_ = gain;
    // Unused channels are skipped here; Send_ gives them the scaled default volume with their
    // first message.
    for (uint8_t channel = 0; channel < 16; ++channel) {
        if (channelUsed_[channel] || mixerVolume_[channel] != kUnset) {
            SendVolume_(channel, time);
        }
    }
}

double MidiOutput::GetOutputGain() const {
    std::lock_guard lock(sinkMutex_);
    return gain_;
}

void MidiOutput::SetChannelIsDrum(uint8_t channel, bool isDrum) {
    if (channel > 15) {
        throw MidiError("MIDI channel " + std::to_string(channel) + " is out of range 0-15");
    }
    std::lock_guard lock(sinkMutex_);
    // Stored as well as sent, so that a new sink or a system exclusive reset gets it again.
    drum_[channel] = isDrum;
    sink_->SetChannelIsDrum(channel, isDrum);
}

void MidiOutput::SendMessage(const MidiMessage& message, uint16_t trackId) {
    const double time = NowForImmediate_();
    std::lock_guard lock(sinkMutex_);
    Send_(message, trackId, time);
}

void MidiOutput::SetTimeCodeCallback(TimeCodeCallback callback) {
    std::lock_guard lock(timeCodeMutex_);
    timeCode_ = std::move(callback);
}

size_t MidiOutput::GetSoundingNoteCount() const {
    std::lock_guard lock(sinkMutex_);
    // Counts note-ons, not keys: one key struck twice and not yet released counts as 2.
    return soundingCount_;
}

}  // namespace ridu_midi
