#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ridu_core/tl_bars_beats.h"
#include "ridu_player_core/flow_model.h"
#include "ridu_player_core/song_timing.h"

class Player;

namespace gui {

// Shows the player's audible position: it turns the tick now sounding into the position events of the
// status display (playhead 13, bar and beat 10, markers 11 and pages 12 passed, key 5, tempo 6, meter 7,
// transposition 8, tempo scale 9, flow-control status 4, vamp on/off 19/20, song title 14), sent through
// notify::guiDispatcher.
//
// The MIDI output reports each tick as it plays it (SendGuiUpdateWithTickIndex, which keeps only the newest);
// a poll (UpdateOnce, on the poll thread after Start or on any caller's thread) asks the position source for
// the tick to show: it takes the newest reported tick and shows it, reporting the markers and pages passed since
// the previous one, so that a slow poll never lags. Statuses (key, tempo...) are sent when they change, also
// without movement (after a tempo-scale or transposition change, UpdateOnce shows it).
//
// The show control tells the updater the current song's timing (SetSongTiming) and the loop states
// (SetLoopStatuses); every show-control seek and song load moves it (Seek / ResetAndSeekToTickIndex), so
// that the position reads the new place at once.
//
// The poll thread polls every period while the player plays. While it does not play, nothing moves by itself:
// the thread sleeps until something the display shows may have changed (Wake: every setter here, a reported
// tick, the player's state, tempo scale and transposition), then polls once at once.
//
// Threads: SendGuiUpdateWithTickIndex on the output thread; the rest from any thread. Two leaf locks: the
// queue lock (queue, last tick, flags, timing) and the publish lock (what was last sent; held while sending,
// so events keep their order). The position source is called with no lock of this object held.
class GuiUpdate {
public:
    // Fills *tick with the tick to show; returns whether there is one. Called at each poll.
    using PositionSource = std::function<bool(uint32_t* tick)>;

    // source empty: the default source (newest queued tick; else the last tick after a seek; else nothing).
    GuiUpdate(Player& player, PositionSource source);
    GuiUpdate(const GuiUpdate&) = delete;
    GuiUpdate& operator=(const GuiUpdate&) = delete;
    // Stops polling first.
    virtual ~GuiUpdate();

    // The output plays tick now (output thread; never blocks on anything but the queue lock).
    void SendGuiUpdateWithTickIndex(uint32_t tick);
    // One poll now, on the caller's thread.
    void UpdateOnce();
    // The tick last shown (or set by a seek).
    uint32_t GetTickIndex() const;
    // The newest tick the output reported (queued, not yet shown), else the tick last shown.
    uint32_t GetNewestReportedTick() const;

    // Queue cleared, the tick set, all statuses sent again at the next poll.
    virtual void ResetAndSeekToTickIndex(uint32_t tick);
    // Queue cleared and all statuses sent again at the next poll; the tick stays.
    virtual void Reset();
    // Queue cleared and the tick set; the next poll shows it even when the player does not move.
    virtual void Seek(uint32_t tick);

    // Moves the display to tick and shows it now, without the caesura banner (a pending caesura's status is
    // cleared).
    void ShowTickWithoutCaesura(uint32_t tick);
    // The caesura banner was sent (flow-control status "Caesura"): it stays until the position moves, then the
    // flow status of the new position replaces it.
    void MarkCaesuraShown();

    // The song being shown; the title is sent at the next poll. followOutput: the song changes while the output
    // plays (a song that runs on): the display takes it when the output reports the first tick of the new song
    // (a tick below the last one reported), or at the next reset or seek (a seek to the new song's start tick,
    // as its load makes, waits for the output).
    void SetSongTiming(std::shared_ptr<const ridu_engine::SongTiming> timing, bool followOutput = false);
    std::shared_ptr<const ridu_engine::SongTiming> GetSongTiming() const;
    void SetLoopStatuses(std::vector<ridu_engine::LoopStatus> loops);

    // Polls every periodMs on a thread of its own while the player plays, and once after each Wake while it
    // does not, until Stop (idempotent). Poll only after the owner is built: the position source may call the
    // owner's virtual functions.
    void Start(unsigned periodMs);
    // Something the display shows may have changed: a poll thread asleep for want of playback polls once.
    // Cheap and lock-free unless the thread sleeps (the output thread calls it at every reported tick).
    void Wake();
    // Polls the poll thread has made, and whether it sleeps until a Wake (tests).
    uint64_t GetPollCount() const { return polls_.load(); }
    bool IsAsleep() const { return idle_.load(); }
    // Stops and joins the poll thread; safe from inside a poll (it then only asks it to end).
    void Stop();
    bool IsRunning() const;

    Player& GetPlayer() { return player_; }

protected:
    // For position sources: the newest reported tick, taken; false when none came since the last take.
    bool TakeNewestQueuedTick(uint32_t* tick);
    // True after a seek until the next poll has shown the seek's tick.
    bool GetUseCurrentPosition() const;
    uint32_t GetLastTick() const;
    std::mutex& GetQueueLock() const { return queueMutex_; }

private:
    bool DefaultSource_(uint32_t* tick);
    void Publish_(uint32_t tick, bool moved);
    void Run_(unsigned periodMs);
    // queueMutex_ held. The song timing waiting for the output to reach its song takes effect now.
    void AdoptPendingTiming_();
    // queueMutex_ held. Drops the queued ticks and shows tick at the next poll, as a discontinuity.
    void JumpTo_(uint32_t tick);

    Player& player_;
    PositionSource source_;

    mutable std::mutex queueMutex_;
    // The newest tick the output reported since the last poll. A poll shows only the newest position, so no
    // older one is kept; holding one value also keeps the output thread free of allocations.
    std::optional<uint32_t> queued_;
    uint32_t lastTick_ = 0;
    bool useCurrent_ = false;
    bool discontinuity_ = true;
    bool resendAll_ = true;
    std::shared_ptr<const ridu_engine::SongTiming> timing_;
    std::shared_ptr<const ridu_engine::SongTiming> pendingTiming_;
    uint32_t lastReported_ = 0;
    std::vector<ridu_engine::LoopStatus> loops_;

    std::mutex publishMutex_;
    struct Shown {
        std::shared_ptr<const ridu_engine::SongTiming> timing;
        uint32_t tick = 0;
        bool hasTick = false;
        TL::BarsBeats beat;  // the bar and beat barBeat was made from
        std::string barBeat, key, meter, tempoScale;
        long tempo = 0;      // bpm, rounded
        double scale = 0;    // the tempo scale tempoScale was made from
        int transposition = 0;
        int page = 0;
        ridu_engine::FlowStatus flow;
        bool inVamp = false;
        bool valid = false;
    } shown_;

    mutable std::mutex threadMutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stop_ = false;
    // Set by Wake, cleared by the poll thread before each poll; idle_: the thread sleeps until a Wake.
    std::atomic<bool> dirty_{true};
    std::atomic<bool> idle_{false};
    std::atomic<uint64_t> polls_{0};
};

// The process-wide updater. SetGuiUpdate takes ownership and deletes the one installed before (unless it is
// the same). GetGuiUpdate throws std::logic_error when none is installed. ReleaseGuiUpdate uninstalls and
// deletes the installed updater only if it is ifInstalled, so an old player never deletes a newer player's.
// Install and release on the control thread; GetGuiUpdate is safe from any thread while the updater lives.
void SetGuiUpdate(GuiUpdate* update);
GuiUpdate& GetGuiUpdate();
GuiUpdate* FindGuiUpdate();
void ReleaseGuiUpdate(GuiUpdate* ifInstalled);

// "0012:03": the bar label right-aligned and zero-filled to four characters, the beat to two.
std::string FormatBarBeat(const std::string& bar, uint32_t beat);

}  // namespace gui
