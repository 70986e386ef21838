#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ridu_core/notify_event_kinds.h"

namespace notify {

namespace internal {
struct ObserverEntry;
}

// The engine side of the player events: each Send… call reaches every attached observer (EventObserver,
// EventRecorder) that subscribes its kind, as (kind, value, text). The text lives only for the call.
//
// Threads: Send… is called on engine threads and runs the observers synchronously on the sending thread,
// on a snapshot without holding a lock (an observer may send again, or be destroyed by another observer).
// Detaching waits for the observer's calls in flight on other threads, never for its own thread. An exception
// leaving an observer is caught and written to standard error; the other observers still get the event.
//
// Values that are ticks (marker, playhead) are sent as their 32-bit pattern in an int; convert back with
// static_cast<uint32_t>.
class GuiDispatcher {
public:
    using ObserverFn = std::function<void(int kind, int value, const char* text)>;
    class Attachment;

    GuiDispatcher() = default;
    GuiDispatcher(const GuiDispatcher&) = delete;
    GuiDispatcher& operator=(const GuiDispatcher&) = delete;
    ~GuiDispatcher();

    // Any kind, any value: what the named calls below use.
    void Send(EventKind kind, int value, const std::string& text);

    void SendPlaybackStarted();                                          // 0
    void SendPlaybackStopped();                                          // 1
    void SendPlaybackPaused();                                           // 2
    void SendPlaybackFading();                                           // 3
    void SendStatusFlowControl(const std::string& text, int value);      // 4
    // A caesura stop: flow-control status (kind 4) "Caesura" with value 0. The tick is not reported.
    void SendCaesura(uint32_t tick);
    void SendKey(const std::string& keyName);                            // 5
    void SendTempo(const std::string& tempoText);                        // 6
    void SendMeter(const std::string& meterText);                        // 7
    void SendTransposition(int halfSteps);                               // 8
    void SendTempoScale(const std::string& scaleText);                   // 9
    // "0012:03": the bar in the first four characters, the beat in the last two.
    void SendBarBeat(const std::string& barBeatText);                    // 10
    void SendMarker(uint32_t tick);                                      // 11
    void SendPageNum(int page);                                          // 12
    void SendPlayhead(uint32_t tick);                                    // 13
    void SendSongTitle(const std::string& title);                        // 14
    // The text is the song number.
    void SendSongLoaded(const std::string& songNumber);                  // 15
    // value = commandId << 16 | statusByte << 8 | note, statusByte being the MIDI status with its channel.
    void SendLearnedMIDICommand(uint8_t commandId, uint8_t statusByte, uint8_t note);  // 16
    void SendMIDICommandCanceled(int commandId);                         // 17
    void SendMidiNotification(int value);                                // 18
    void SendVampOn();                                                   // 19
    void SendVampOff();                                                  // 20
    // Thousandths: 734 is 73.4 %.
    void SendStatusVolume(int level);                                    // 21
    // value = track << 8 | program.
    void SendProgramChange(uint16_t track, uint8_t program);             // 22
    void SendStatusActualTempo(int bpm);                                 // 23
    void SendStatusTargetTempo(int bpm);                                 // 24
    // Percent of the target tempo, signed.
    void SendStatusTempoDifference(int percent);                         // 25

    // --- For observers ---
    // Attaches an observer that subscribes no kind yet. The attachment detaches on destruction (waiting as
    // described above). fn may be empty: nothing is called until it is set.
    std::unique_ptr<Attachment> Attach(ObserverFn fn);
    size_t ObserverCount() const;

    // The process-wide instance only: its state is made on first use and never freed.
    struct ProcessWideTag {};
    explicit constexpr GuiDispatcher(ProcessWideTag) : processWide_(true) {}

private:
    struct State;
    State& State_() const;

    bool processWide_ = false;
    mutable std::atomic<State*> state_{nullptr};
};

// One observer's place in a GuiDispatcher. Its setters may be called on any thread while events arrive.
class GuiDispatcher::Attachment {
public:
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    // Detaches; waits for this observer's calls in flight on other threads (not on this one).
    ~Attachment();

    // kind in 0-25, else std::invalid_argument.
    void Subscribe(int kind);
    void Unsubscribe(int kind);
    bool IsSubscribed(int kind) const;
    void SetFunction(ObserverFn fn);

private:
    friend class GuiDispatcher;
    Attachment(GuiDispatcher::State& state, std::shared_ptr<internal::ObserverEntry> entry);

    GuiDispatcher::State& state_;
    std::shared_ptr<internal::ObserverEntry> entry_;
};

// The process-wide dispatcher the engine sends to.
extern GuiDispatcher guiDispatcher;

}  // namespace notify
