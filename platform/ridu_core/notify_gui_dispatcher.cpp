/*
 * Carries a player event from a named Send… call through Send to the functions of the observers
 * that want its kind. The dispatcher's State holds a list of entries, and an Attachment shares its
 * entry with that list: the attachment changes the kind bits and the function, and Send reads them
 * just before a call. An observer therefore goes through Attach, Subscribe and SetFunction before
 * it hears anything. Attachments refer to the State directly, so those of an ordinary dispatcher
 * must be destroyed before it.
 */
#include "ridu_core/notify_gui_dispatcher.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "ridu_core/internal/notify_subscription_list.h"

namespace notify {

namespace internal {

// What the list keeps for one attachment. The function sits behind a shared_ptr so that a sender
// can hold its own reference while SetFunction puts another in its place.
struct ObserverEntry {
    const void* owner = nullptr;  // the entry itself: one owner per attachment
    bool removed = false;
    uint32_t kinds = 0;  // bit k set: kind k is delivered
    std::shared_ptr<const GuiDispatcher::ObserverFn> fn;
};

}  // namespace internal

namespace {

// Maps a kind to its bit in ObserverEntry::kinds: 12 gives 1 << 12 = 4096. The range test must
// precede the shift, which is undefined for negative counts or counts of 32 and more; the 26 kinds
// fit in the 32 bits.
uint32_t KindBit(int kind) {
    if (kind < 0 || kind >= kEventKindCount) {
        throw std::invalid_argument("There is no player event kind " + std::to_string(kind) + ".");
    }
    return uint32_t{1} << kind;
}

}  // namespace

struct GuiDispatcher::State {
    // One group holds every observer; the kinds are checked per call, since observers change them at will.
    static constexpr int kAllObservers = 0;
    internal::SubscriptionList<internal::ObserverEntry, int> list;
};

// constinit makes this ready before any dynamic initialisation runs, so constructors of other
// static objects may already attach or send. The State itself is still null and comes with the
// first use.
constinit GuiDispatcher guiDispatcher{GuiDispatcher::ProcessWideTag{}};

GuiDispatcher::~GuiDispatcher() {
    // The process-wide State stays allocated, so observers that are static objects can still
    // detach during program exit, whatever the order of destruction.
    if (!processWide_) delete state_.load(std::memory_order_acquire);
}

// Creates the State on first use without a lock. Several threads may each allocate one, but a
// single exchange from null succeeds. On failure compare_exchange_strong writes the winner's
// pointer into state, so the loser deletes its own and returns the shared one.
GuiDispatcher::State& GuiDispatcher::State_() const {
    State* state = state_.load(std::memory_order_acquire);
    if (state != nullptr) return *state;
    auto* fresh = new State;
    if (state_.compare_exchange_strong(state, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;  // another thread made it first
    return *state;
}

void GuiDispatcher::Send(EventKind kind, int value, const std::string& text) {
    const int k = static_cast<int>(kind);
    // Validated before the list is touched, so a number outside 0-25 cast to EventKind throws even
    // when nobody is attached.
    const uint32_t bit = KindBit(k);
    auto& list = State_().list;
    const auto entries = list.Take(State::kAllObservers);
    if (!entries) return;
    for (const auto& entry : *entries) {
        list.Call(
            entry,
            [&](internal::ObserverEntry& e) {
                // Not subscribed to this kind (now), or without a function: skip.
                using Taken = std::optional<std::shared_ptr<const ObserverFn>>;
                // Tested for this call, not when the snapshot was taken: if an earlier observer of
                // the same event unsubscribes a later one, the later one is skipped. Returning a
                // copy of the shared_ptr keeps the function alive while it runs, even if it
                // replaces itself through SetFunction.
                return (e.kinds & bit) != 0 && e.fn && *e.fn ? Taken(e.fn) : Taken();
            },
            [&](const std::shared_ptr<const ObserverFn>& fn) {
                try {
                    (*fn)(k, value, text.c_str());
                } catch (const std::exception& error) {
                    std::cerr << "notify: an observer of player event " << EventKindName(k)
                              << " failed: " << error.what() << std::endl;
                } catch (...) {
                    std::cerr << "notify: an observer of player event " << EventKindName(k)
                              << " failed with an unknown exception." << std::endl;
                }
            });
    }
}

void GuiDispatcher::SendPlaybackStarted() { Send(EventKind::PlaybackStarted, 0, ""); }
void GuiDispatcher::SendPlaybackStopped() { Send(EventKind::PlaybackStopped, 0, ""); }
void GuiDispatcher::SendPlaybackPaused() { Send(EventKind::PlaybackPaused, 0, ""); }
void GuiDispatcher::SendPlaybackFading() { Send(EventKind::PlaybackFading, 0, ""); }
void GuiDispatcher::SendStatusFlowControl(const std::string& text, int value) {
    Send(EventKind::StatusFlowControl, value, text);
}
void GuiDispatcher::SendCaesura(uint32_t /*tick*/) { Send(EventKind::StatusFlowControl, 0, "Caesura"); }
void GuiDispatcher::SendKey(const std::string& keyName) { Send(EventKind::Key, 0, keyName); }
void GuiDispatcher::SendTempo(const std::string& tempoText) { Send(EventKind::Tempo, 0, tempoText); }
void GuiDispatcher::SendMeter(const std::string& meterText) { Send(EventKind::Meter, 0, meterText); }
void GuiDispatcher::SendTransposition(int halfSteps) { Send(EventKind::Transposition, halfSteps, ""); }
void GuiDispatcher::SendTempoScale(const std::string& scaleText) { Send(EventKind::TempoScale, 0, scaleText); }
void GuiDispatcher::SendBarBeat(const std::string& barBeatText) { Send(EventKind::BarBeat, 0, barBeatText); }
// Ticks above 2147483647 arrive as negative values: 4294967295 is sent as -1, and casting back to
// uint32_t restores it.
void GuiDispatcher::SendMarker(uint32_t tick) { Send(EventKind::Marker, static_cast<int>(tick), ""); }
void GuiDispatcher::SendPageNum(int page) { Send(EventKind::PageNum, page, ""); }
void GuiDispatcher::SendPlayhead(uint32_t tick) { Send(EventKind::Playhead, static_cast<int>(tick), ""); }
void GuiDispatcher::SendSongTitle(const std::string& title) { Send(EventKind::SongTitle, 0, title); }
void GuiDispatcher::SendSongLoaded(const std::string& songNumber) { Send(EventKind::SongLoaded, 0, songNumber); }
void GuiDispatcher::SendLearnedMIDICommand(uint8_t commandId, uint8_t statusByte, uint8_t note) {
    // The bytes are widened to int before shifting and fill 24 bits at most, so the value is never
    // negative. Command 2, status 0x90 and note 60 give 131072 + 36864 + 60 = 167996.
    Send(EventKind::LearnedMIDICommand, (int{commandId} << 16) | (int{statusByte} << 8) | int{note}, "");
}
void GuiDispatcher::SendMIDICommandCanceled(int commandId) { Send(EventKind::MIDICommandCanceled, commandId, ""); }
void GuiDispatcher::SendMidiNotification(int value) { Send(EventKind::MidiNotification, value, ""); }
void GuiDispatcher::SendVampOn() { Send(EventKind::VampOn, 0, ""); }
void GuiDispatcher::SendVampOff() { Send(EventKind::VampOff, 0, ""); }
void GuiDispatcher::SendStatusVolume(int level) { Send(EventKind::StatusVolume, level, ""); }
void GuiDispatcher::SendProgramChange(uint16_t track, uint8_t program) {
    // The low 8 bits are the program and the 16 above them the track: track 3 with program 40
    // gives 768 + 40 = 808.
    Send(EventKind::ProgramChange, (int{track} << 8) | int{program}, "");
}
void GuiDispatcher::SendStatusActualTempo(int bpm) { Send(EventKind::StatusActualTempo, bpm, ""); }
void GuiDispatcher::SendStatusTargetTempo(int bpm) { Send(EventKind::StatusTargetTempo, bpm, ""); }
void GuiDispatcher::SendStatusTempoDifference(int percent) { Send(EventKind::StatusTempoDifference, percent, ""); }

std::unique_ptr<GuiDispatcher::Attachment> GuiDispatcher::Attach(ObserverFn fn) {
    auto entry = std::make_shared<internal::ObserverEntry>();
    // The entry's own address serves as its owner key; it is unique for as long as the entry
    // lives, so the destructor of the attachment can name exactly this entry.
    entry->owner = entry.get();
    // An empty function leaves entry->fn null, which Send skips.
    if (fn) entry->fn = std::make_shared<const ObserverFn>(std::move(fn));
    State& state = State_();
    state.list.Add(State::kAllObservers, entry);
    // Plain new, because the constructor is private and std::make_unique could not reach it.
    return std::unique_ptr<Attachment>(new Attachment(state, std::move(entry)));
}

size_t GuiDispatcher::ObserverCount() const {
    // May create the State although the method is const, which is why state_ is mutable.
    return State_().list.Size();
}

GuiDispatcher::Attachment::Attachment(GuiDispatcher::State& state, std::shared_ptr<internal::ObserverEntry> entry)
    : state_(state), entry_(std::move(entry)) {}

GuiDispatcher::Attachment::~Attachment() {
    // The predicate accepts everything, since the owner key already singles out this one entry.
    state_.list.Remove(entry_->owner, [](int, const internal::ObserverEntry&) { return true; });
}

void GuiDispatcher::Attachment::Subscribe(int kind) {
    // Computed first, so a bad kind throws before the entry is touched.
    const uint32_t bit = KindBit(kind);
    state_.list.Update(*entry_, [&](internal::ObserverEntry& e) { e.kinds |= bit; });
}

void GuiDispatcher::Attachment::Unsubscribe(int kind) {
    const uint32_t bit = KindBit(kind);
    state_.list.Update(*entry_, [&](internal::ObserverEntry& e) { e.kinds &= ~bit; });
}

bool GuiDispatcher::Attachment::IsSubscribed(int kind) const {
    const uint32_t bit = KindBit(kind);
    bool subscribed = false;
    // Reads through Update as the setters do, so the bits are not read while another thread
    // changes them.
    state_.list.Update(*entry_, [&](internal::ObserverEntry& e) { subscribed = (e.kinds & bit) != 0; });
    return subscribed;
}

// After the swap, shared holds the previous function and releases it on return. A send that has
// already taken that function keeps it alive through its own reference. An empty fn stores null,
// which stops delivery but keeps the subscribed kinds.
void GuiDispatcher::Attachment::SetFunction(ObserverFn fn) {
    std::shared_ptr<const ObserverFn> shared = fn ? std::make_shared<const ObserverFn>(std::move(fn)) : nullptr;
    // The old function is released after the lock, in case its captures do work when destroyed.
    state_.list.Update(*entry_, [&](internal::ObserverEntry& e) { e.fn.swap(shared); });
}

const char* EventKindName(int kind) {
    // Indexed by the kind's number, so the order must match EventKind: kNames[12] is "PageNum". A
    // kind added without a name here would yield a null pointer.
    static const char* const kNames[kEventKindCount] = {
        "PlaybackStarted", "PlaybackStopped",    "PlaybackPaused",      "PlaybackFading",   "StatusFlowControl",
        "Key",             "Tempo",              "Meter",               "Transposition",    "TempoScale",
        "BarBeat",         "Marker",             "PageNum",             "Playhead",         "SongTitle",
        "SongLoaded",      "LearnedMIDICommand", "MIDICommandCanceled", "MidiNotification", "VampOn",
        "VampOff",         "StatusVolume",       "ProgramChange",       "StatusActualTempo", "StatusTargetTempo",
        "StatusTempoDifference"};
    return kind >= 0 && kind < kEventKindCount ? kNames[kind] : "Unknown";
}

}  // namespace notify
