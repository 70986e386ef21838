#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The song's flow of control: vamps, repeats, cuts, skips and caesuras, and the position state they need
// (loop passes, the stack of caesuras already met, a caesura pending at the position). The show control asks
// the flow model where the next control event lies between two positions and moves on accordingly.
//
// All ticks are MIDI ticks of the current song (uint32_t). Nothing here is synchronised: the show control
// calls a flow model only under its own show-control lock.

// One entry of the loop-event list: a loop boundary ahead of the position that must be processed when the
// position reaches it exactly. type 'V' = a vamp starts, 'R' = a repeat starts, 'M' = a skip (fermata) starts.
struct LoopEvent {
    uint32_t tickIndex = 0;
    char type = 0;

    friend bool operator==(const LoopEvent&, const LoopEvent&) = default;
};

// The loop events at or after the position, in tick order; the first is the next one to process.
class LoopEventList {
public:
    size_t GetSize() const { return events_.size(); }
    bool IsEmpty() const { return events_.empty(); }
    // The next loop event. The caller may move its tick (the show control re-aligns an event that lies off
    // the clock grid). Throws std::logic_error when the list is empty.
    LoopEvent& GetFirstLoopEvent();
    const LoopEvent& GetFirstLoopEvent() const;
    // Removes the first entry; nothing when empty.
    void PopFirst();

    void Clear() { events_.clear(); }
    // Inserts keeping tick order (equal ticks keep insertion order).
    void Insert(const LoopEvent& event);
    const std::vector<LoopEvent>& Events() const { return events_; }

private:
    std::vector<LoopEvent> events_;
};

// A caesura met while playing: it stays on the stack, so that it is not met again until the position moves
// back before it (a backward jump or a seek).
struct CountdownCaesura {
    uint32_t tick = 0;
    // Clicks counted in when playback resumes after this caesura.
    uint32_t value = 0;

    friend bool operator==(const CountdownCaesura&, const CountdownCaesura&) = default;
};

// What lies between the position and the target of one advance (first match in tick order):
// - caesuraReached: a caesura sits at the position itself (targetTick = its tick); it is now pending and on the
//   caesura stack.
// - jumpPending: the flow jumps from the position (a loop's end, a cut's or a skip's start) to targetTick.
// - advanceAgain: the model changed its state at the position and asks for the search to run again.
// - stopAtEvent: a control event lies strictly inside (position, target): the advance stops at targetTick
//   (tempo, meter, key, transposition, tempo-scale or click changes, flow boundaries, a caesura ahead).
struct ControlEventSearchResult {
    bool caesuraReached = false;
    bool jumpPending = false;
    bool advanceAgain = false;
    bool stopAtEvent = false;
    uint32_t targetTick = 0;

    bool Any() const { return caesuraReached || jumpPending || advanceAgain || stopAtEvent; }
    friend bool operator==(const ControlEventSearchResult&, const ControlEventSearchResult&) = default;
};

namespace ridu_engine {

enum class FlowKind : uint8_t { Vamp = 64, Repeat = 65, Cut = 66, Skip = 77 };

// A flow span of the song's changelog. count: vamp and repeat = extra passes (0 = until the user exits);
// skip = the pass of the enclosing loop on which it jumps (0 = always); cut: unused.
struct FlowSpan {
    FlowKind kind = FlowKind::Vamp;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t count = 0;
    std::string id;
};

struct CaesuraPoint {
    uint32_t tick = 0;
    uint32_t value = 0;
    std::string id;
};

// Everything the flow model needs of one song. Ticks are already aligned to the clock grid where the caller
// wants them aligned; boundaries are the ticks where tempo, meter, key, transposition, tempo scale or click
// resolution change (the advance stops there so that the clock can follow).
struct FlowSong {
    std::vector<FlowSpan> spans;
    std::vector<CaesuraPoint> caesuras;
    std::vector<uint32_t> boundaries;
    uint32_t startTick = 0;
    uint32_t endTick = 0;
};

// The flow state of one loop at a moment, for the status display.
struct LoopStatus {
    FlowKind kind = FlowKind::Vamp;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t count = 0;
    uint32_t passesDone = 0;
    bool armed = false;
    bool exitRequested = false;
};

// The flow-control banner for a position: text "Vamp", "Repeat" or "Skip" and a value (passes left; 0 for an
// endless vamp), or an empty text when the position is in no flow region.
struct FlowStatus {
    std::string text;
    int value = 0;
    bool inVamp = false;  // an armed vamp that will loop again contains the position

    friend bool operator==(const FlowStatus&, const FlowStatus&) = default;
};

// The flow state machine behind the show control. Replaceable so that tests can script every branch of the
// show control's advance.
class FlowModel {
public:
    FlowModel() = default;
    FlowModel(const FlowModel&) = delete;
    FlowModel& operator=(const FlowModel&) = delete;
    virtual ~FlowModel();

    // A new song (or a new changelog for the song): all state is reset, the position is song.startTick.
    virtual void Load(const FlowSong& song) = 0;
    // Forgets passes, caesura stack and pending caesura; keeps the song.
    virtual void Reset() = 0;

    // Looks at [current, target) as described at ControlEventSearchResult and updates the state (a caesura
    // reached is pushed and pending; a jump counts its loop pass). target <= current finds nothing.
    virtual ControlEventSearchResult FindOnAdvance(uint32_t current, uint32_t target) = 0;
    // The position is set to tick by a seek (userSeek) or a flow jump: loops containing tick are armed (after a
    // user seek with fresh passes), the loop-event list is rebuilt, and a caesura exactly at tick that is not
    // on the stack becomes pending (and is pushed). Returns whether a caesura is now pending.
    virtual bool FindOnSeek(uint32_t tick, bool userSeek) = 0;
    // Arms the loops that start at tick and drops the loop events at or before it.
    virtual void ProcessLoopEventsAt(uint32_t tick) = 0;
    // The skip whose 'M' event is first in the loop-event list has come due inside an advance from current:
    // drops that entry and returns the tick the position moves to (the skip's start), or nothing when the first
    // entry is not an 'M'.
    virtual std::optional<uint32_t> ExpireFermata(uint32_t current) = 0;
    virtual LoopEventList& GetLoopEvents() = 0;

    // Asks the innermost loop containing tick to end after its current pass. Returns false when there is none.
    virtual bool RequestExit(uint32_t tick) = 0;
    // The innermost armed vamp containing tick that would loop again.
    virtual bool IsInVamp(uint32_t tick) const = 0;

    // Caesura state.
    virtual bool HasPendingCaesura() const = 0;
    virtual uint32_t GetPendingCaesuraTick() const = 0;
    virtual void SetPendingCaesuraTick(uint32_t tick) = 0;
    // The pending caesura is dealt with (playback stopped there or it was passed over); it stays on the stack.
    virtual void ClearPendingCaesura() = 0;
    virtual bool HasCaesuraAtTick(uint32_t tick) const = 0;
    // Value of the caesura at tick (clicks counted in on resume); 0 when there is none.
    virtual uint32_t GetCaesuraValue(uint32_t tick) const = 0;
    virtual const std::vector<CountdownCaesura>& GetCaesuraStack() const = 0;
    // Drops the stack entries at or after tick and the pending caesura: after a seek to tick they may be met
    // again.
    virtual void ResetCaesuraState(uint32_t tick) = 0;

    // Whether the last jump came from a vamp, a repeat or a cut (not a skip).
    virtual bool LastJumpWasVampRepeatOrCut() const = 0;
    // A skip or cut jumped over a caesura that had not been met; read and clear.
    virtual bool TakeFermataCanceledCaesura() = 0;

    // Loop states for the status display; Version() changes whenever they change.
    virtual std::vector<LoopStatus> GetLoopStatuses() const = 0;
    virtual uint64_t Version() const = 0;
};

// The banner for tick from loop states (innermost region first; a vamp or repeat that is armed, then a skip).
FlowStatus ComputeFlowStatus(const std::vector<LoopStatus>& loops, const std::vector<FlowSpan>& spans,
                             uint32_t tick);

// The standard flow rules:
// - vamp and repeat [start, end): armed when the position enters them; at end, an armed loop jumps back to
//   start while it has passes left (count 0: until RequestExit), else it completes (disarmed, passes reset,
//   so an enclosing repeat plays it again in full);
// - cut [start, end): at start, always jumps to end;
// - skip [start, end) with value v: at start, jumps to end on pass v of the innermost enclosing loop (pass 1
//   outside loops); v = 0 always jumps;
// - a caesura at the position is met once; a backward jump before it or a seek makes it count again;
// - at one tick, loop ends (innermost first) come before cuts and skips, which come before caesuras.
class StandardFlowModel : public FlowModel {
public:
    StandardFlowModel();
    ~StandardFlowModel() override;

    void Load(const FlowSong& song) override;
    void Reset() override;
    ControlEventSearchResult FindOnAdvance(uint32_t current, uint32_t target) override;
    bool FindOnSeek(uint32_t tick, bool userSeek) override;
    void ProcessLoopEventsAt(uint32_t tick) override;
    std::optional<uint32_t> ExpireFermata(uint32_t current) override;
    LoopEventList& GetLoopEvents() override { return loopEvents_; }
    bool RequestExit(uint32_t tick) override;
    bool IsInVamp(uint32_t tick) const override;
    bool HasPendingCaesura() const override { return pending_.has_value(); }
    uint32_t GetPendingCaesuraTick() const override { return pending_.value_or(0); }
    void SetPendingCaesuraTick(uint32_t tick) override;
    void ClearPendingCaesura() override { pending_.reset(); }
    bool HasCaesuraAtTick(uint32_t tick) const override;
    uint32_t GetCaesuraValue(uint32_t tick) const override;
    const std::vector<CountdownCaesura>& GetCaesuraStack() const override { return stack_; }
    void ResetCaesuraState(uint32_t tick) override;
    bool LastJumpWasVampRepeatOrCut() const override { return lastJumpVampRepeatOrCut_; }
    bool TakeFermataCanceledCaesura() override;
    std::vector<LoopStatus> GetLoopStatuses() const override;
    uint64_t Version() const override { return version_; }

    const FlowSong& Song() const { return song_; }

private:
    struct Loop {
        size_t span = 0;  // index into song_.spans
        uint32_t passesDone = 0;
        bool armed = false;
        bool exitRequested = false;
    };

    bool OnStack_(uint32_t tick) const;
    void PushCaesura_(uint32_t tick);
    // Pass number (1-based) of the innermost armed loop strictly containing tick, excluding span index skip.
    uint32_t PassAt_(uint32_t tick) const;
    void Jump_(uint32_t from, uint32_t to, FlowKind kind, size_t loopIndex);
    void RebuildLoopEvents_(uint32_t fromTick);
    void Changed_() { ++version_; }

    FlowSong song_;
    std::vector<Loop> loops_;  // vamps and repeats, innermost-first order is computed per query
    std::vector<CountdownCaesura> stack_;
    std::optional<uint32_t> pending_;
    LoopEventList loopEvents_;
    bool lastJumpVampRepeatOrCut_ = false;
    bool fermataCanceledCaesura_ = false;
    uint64_t version_ = 0;
};

}  // namespace ridu_engine
