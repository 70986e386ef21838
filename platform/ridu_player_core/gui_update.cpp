/*
 * Sends the playing position to the display through notify::guiDispatcher: playhead, markers, bar
 * and beat, page, key, tempo, meter, transposition, tempo scale and flow status. Position reports
 * and seeks only leave their newest state under queueMutex_; UpdateOnce takes a tick from the
 * source, and Publish_ sends what differs from shown_, which publishMutex_ guards. The thread
 * polls at a fixed period while the player plays and otherwise sleeps until Wake. A song timing
 * can be held pending until the reported ticks show that the next song has begun. A registry owns
 * the one installed updater.
 */
#include "ridu_player_core/gui_update.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_midi/user_controls.h"
#include "ridu_player_core/player.h"

namespace gui {

namespace {

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}
// The slot owns its updater. It is a plain pointer, so callers hold RegistryMutex while they read
// or change it.
GuiUpdate*& Installed() {
    static GuiUpdate* installed = nullptr;
    return installed;
}

std::string TwoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

// Pads the bar to four characters and the beat to two: bar "7", beat 3 gives "0007:03". Longer
// texts are kept whole, so bar "12345" is not cut.
std::string FormatBarBeat(const std::string& bar, uint32_t beat) {
    std::string label = bar.size() < 4 ? std::string(4 - bar.size(), '0') + bar : bar;
    std::string beatText = std::to_string(beat);
    if (beatText.size() < 2) {
        beatText = "0" + beatText;
    }
    return label + ":" + beatText;
}

GuiUpdate::GuiUpdate(Player& player, PositionSource source) : player_(player), source_(std::move(source)) {}

GuiUpdate::~GuiUpdate() { Stop(); }

void GuiUpdate::SendGuiUpdateWithTickIndex(uint32_t tick) {
    Wake();
    std::lock_guard lock(queueMutex_);
    // A backward step counts as the song change only while a timing is pending: with 9600 reported
    // last, tick 0 adopts it. Without one, a lower tick is simply queued.
    if (pendingTiming_ && tick < lastReported_) {
        // The output reached the song that runs on: what was queued belongs to the song before.
        AdoptPendingTiming_();
        queued_.reset();
        resendAll_ = true;
        discontinuity_ = true;
    }
    lastReported_ = tick;
    queued_ = tick;
}

// The queue is a single slot: a report not yet polled is overwritten by the next one. When it is
// empty, *tick is left untouched.
bool GuiUpdate::TakeNewestQueuedTick(uint32_t* tick) {
    std::lock_guard lock(queueMutex_);
    if (!queued_) {
        return false;
    }
    *tick = *queued_;
    queued_.reset();
    return true;
}

bool GuiUpdate::GetUseCurrentPosition() const {
    std::lock_guard lock(queueMutex_);
    return useCurrent_;
}

uint32_t GuiUpdate::GetLastTick() const {
    std::lock_guard lock(queueMutex_);
    return lastTick_;
}

uint32_t GuiUpdate::GetTickIndex() const { return GetLastTick(); }

uint32_t GuiUpdate::GetNewestReportedTick() const {
    std::lock_guard lock(queueMutex_);
    return queued_.value_or(lastTick_);
}

// TakeNewestQueuedTick locks queueMutex_ itself, and the mutex is not recursive, so the lock here
// is taken only after that call. A queued report wins over the position set by a jump.
bool GuiUpdate::DefaultSource_(uint32_t* tick) {
    if (TakeNewestQueuedTick(tick)) {
        return true;
    }
    std::lock_guard lock(queueMutex_);
    if (useCurrent_) {
        *tick = lastTick_;
        return true;
    }
    return false;
}

void GuiUpdate::ResetAndSeekToTickIndex(uint32_t tick) {
    Wake();
    std::lock_guard lock(queueMutex_);
    AdoptPendingTiming_();
    JumpTo_(tick);
    resendAll_ = true;
}

// Keeps the last tick and does not mark a move: the next poll sends the texts again for that tick,
// while the playhead waits for a new report or a seek.
void GuiUpdate::Reset() {
    Wake();
    std::lock_guard lock(queueMutex_);
    AdoptPendingTiming_();
    queued_.reset();
    discontinuity_ = true;
    resendAll_ = true;
}

void GuiUpdate::Seek(uint32_t tick) {
    Wake();
    std::lock_guard lock(queueMutex_);
    if (pendingTiming_ && tick == pendingTiming_->GetStartTick()) {
        return;  // the song that runs on is placed at its start: the display follows the output there
    }
    // Any other tick is taken as a place in the pending song, so its timing must be in use before
    // the jump.
    AdoptPendingTiming_();
    JumpTo_(tick);
}

// The caller holds queueMutex_. Does nothing when no timing is pending.
void GuiUpdate::AdoptPendingTiming_() {
    if (pendingTiming_) {
        timing_ = std::move(pendingTiming_);
        pendingTiming_.reset();
    }
}

void GuiUpdate::JumpTo_(uint32_t tick) {
    queued_.reset();
    // Later reports are compared with the jump target, not with the place left behind: after a
    // jump from 9600 to 1920, a report of 1930 does not look like a step back into a new song.
    lastReported_ = tick;
    lastTick_ = tick;
    // Makes the next poll of the default source count as a move even though no report is queued;
    // Publish_ clears it.
    useCurrent_ = true;
    discontinuity_ = true;
}

void GuiUpdate::ShowTickWithoutCaesura(uint32_t tick) {
    Seek(tick);
    MarkCaesuraShown();
    UpdateOnce();
}

void GuiUpdate::MarkCaesuraShown() {
    Wake();
    std::lock_guard publish(publishMutex_);
    shown_.flow = ridu_engine::FlowStatus{"Caesura", 0, false};
}

void GuiUpdate::SetSongTiming(std::shared_ptr<const ridu_engine::SongTiming> timing, bool followOutput) {
    Wake();
    std::lock_guard lock(queueMutex_);
    if (followOutput) {
        // The current timing stays in use until a report steps back or a seek or reset adopts this
        // one. A second pending timing replaces the first.
        pendingTiming_ = std::move(timing);
        return;
    }
    pendingTiming_.reset();
    timing_ = std::move(timing);
    resendAll_ = true;
    discontinuity_ = true;
}

std::shared_ptr<const ridu_engine::SongTiming> GuiUpdate::GetSongTiming() const {
    std::lock_guard lock(queueMutex_);
    return timing_;
}

void GuiUpdate::SetLoopStatuses(std::vector<ridu_engine::LoopStatus> loops) {
    Wake();
    std::lock_guard lock(queueMutex_);
    loops_ = std::move(loops);
}

void GuiUpdate::UpdateOnce() {
    uint32_t tick = 0;
    bool moved = source_ ? source_(&tick) : DefaultSource_(&tick);
    // Without a move the last tick is published again, so changes of user controls or loop states
    // still reach the display while the position stands.
    if (!moved) {
        tick = GetLastTick();
    }
    Publish_(tick, moved);
}

void GuiUpdate::Publish_(uint32_t tick, bool moved) {
    std::shared_ptr<const ridu_engine::SongTiming> timing;
    std::vector<ridu_engine::LoopStatus> loops;
    bool discontinuity;
    bool resendAll;
    {
        std::lock_guard lock(queueMutex_);
        if (moved) {
            lastTick_ = tick;
            useCurrent_ = false;
        }
        timing = timing_;
        loops = loops_;
        discontinuity = discontinuity_;
        resendAll = resendAll_;
        // A jump stays marked until a move is published; a poll without one must not use it up, or
        // the markers would be swept across the jump.
        if (moved) {
            discontinuity_ = false;
        }
        resendAll_ = false;
    }
    if (!timing) {
        return;
    }

    double targetTempo = 0;
    {
        std::lock_guard publish(publishMutex_);
        notify::GuiDispatcher& out = notify::guiDispatcher;
        // Timings are compared by pointer, so a new object for the same song also discards
        // everything remembered as shown.
        if (resendAll || shown_.timing != timing) {
            const bool songChanged = shown_.timing != timing;
            shown_ = Shown{};
            shown_.timing = timing;
            if (songChanged || resendAll) {
                out.SendSongTitle(timing->GetTitle());
            }
        }

        if (moved) {
            const uint32_t previous = shown_.tick;
            // In continuous motion, markers in (previous, tick] are sent: from 480 to 960, one at
            // 960 but not the one at 480 again. After a jump or a step back, only a marker exactly
            // at the tick is sent, not those passed over.
            const bool continuous = shown_.hasTick && !discontinuity && tick >= previous;
            out.SendPlayhead(tick);
            for (const ridu_engine::MarkerPoint& marker : timing->GetMarkers()) {
                if (continuous ? (marker.tick > previous && marker.tick <= tick) : marker.tick == tick) {
                    out.SendMarker(marker.tick);
                }
            }
            shown_.tick = tick;
            shown_.hasTick = true;
        }

        // The texts below are made only when what they show changed: the poll runs every period while playing,
        // and formatting them at every poll (printf's floating-point path above all) would be most of its work.
        const TL::BarsBeats beat = timing->BarBeatAt(tick, true, true);
        if (!shown_.valid || !(beat == shown_.beat)) {
            shown_.beat = beat;
            std::string barBeat = FormatBarBeat(beat.bar_number(), beat.beat());
            if (!shown_.valid || barBeat != shown_.barBeat) {
                shown_.barBeat = std::move(barBeat);
                out.SendBarBeat(shown_.barBeat);
            }
        }
        const int page = timing->PageAt(tick);
        if (page > 0 && (!shown_.valid || page != shown_.page)) {
            out.SendPageNum(page);
        }
        // Stored even when it is not positive and was not sent, so coming back to the same page
        // from a place without one sends it again.
        shown_.page = page;

        const std::string key = timing->KeyNameAt(tick);
        if (!shown_.valid || key != shown_.key) {
            shown_.key = key;
            out.SendKey(key);
        }
        const ridu_midi::UserControls& user = player_.GetUserControls();
        const double scale = user.GetTempoScale() * timing->EventTempoScaleAt(tick);
        // 60e6 microseconds make a minute: 500000 per quarter gives 120, and a scale of 0.9 makes
        // that 108. The display gets the rounded value, the tempo reporter the exact one.
        targetTempo = 60e6 / timing->MicrosecondsPerQuarterAt(tick) * scale;
        const long tempo = std::lround(targetTempo);
        if (!shown_.valid || tempo != shown_.tempo) {
            shown_.tempo = tempo;
            out.SendTempo(std::to_string(tempo));
        }
        const std::string meter = timing->MeterTextAt(tick);
        if (!shown_.valid || meter != shown_.meter) {
            shown_.meter = meter;
            out.SendMeter(meter);
        }
        const int transposition = user.GetTransposition() + timing->EventTranspositionAt(tick);
        if (!shown_.valid || transposition != shown_.transposition) {
            shown_.transposition = transposition;
            out.SendTransposition(transposition);
        }
        if (!shown_.valid || !(scale == shown_.scale)) {
            shown_.scale = scale;
            std::string tempoScale = TwoDecimals(scale);
            // A scale moving from 0.901 to 0.902 still reads "0.90", so nothing is sent.
            if (!shown_.valid || tempoScale != shown_.tempoScale) {
                shown_.tempoScale = std::move(tempoScale);
                out.SendTempoScale(shown_.tempoScale);
            }
        }

        const ridu_engine::FlowStatus flow =
            ridu_engine::ComputeFlowStatus(loops, timing->GetFlowSong().spans, tick);
        // The caesura text set by MarkCaesuraShown stays until the position moves, or the next
        // standing poll would replace it with the flow region's text.
        const bool caesuraShown = shown_.valid && shown_.flow.text == "Caesura";
        if (!shown_.valid || ((flow.text != shown_.flow.text || flow.value != shown_.flow.value) &&
                              (!caesuraShown || moved))) {
            shown_.flow = flow;
            out.SendStatusFlowControl(flow.text, flow.value);
        }
        // The vamp state has its own field because MarkCaesuraShown overwrites shown_.flow, and
        // that must not look like the end of a vamp.
        if (flow.inVamp != shown_.inVamp || !shown_.valid) {
            if (flow.inVamp) {
                out.SendVampOn();
            } else if (shown_.valid) {
                out.SendVampOff();
            }
            shown_.inVamp = flow.inVamp;
        }
        // Set last, since every comparison above relies on it to send its value the first time.
        shown_.valid = true;
    }
    // The bus runs its receivers on this thread: no lock of this object is held for it.
    player_.GetTempoReporter().SetTargetTempo(targetTempo, resendAll);
}

// Does nothing while a thread is held. A period of 0 becomes 1 ms, so the poll cannot spin without
// waiting.
void GuiUpdate::Start(unsigned periodMs) {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        return;
    }
    stop_ = false;
    thread_ = std::thread([this, periodMs] { Run_(periodMs == 0 ? 1 : periodMs); });
}

void GuiUpdate::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(threadMutex_);
        stop_ = true;
        if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();  // a poll stopping its own thread: it ends after this poll
            return;
        }
        // Joined outside the lock: Run_ needs threadMutex_ to see stop_, so joining while holding
        // it would deadlock.
        thread = std::move(thread_);
    }
    wake_.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

bool GuiUpdate::IsRunning() const {
    std::lock_guard lock(threadMutex_);
    return thread_.joinable() && !stop_;
}

void GuiUpdate::Wake() {
    dirty_.store(true);
    if (idle_.load()) {
        // The poll thread sleeps (or is about to: it set idle_ before it last looked at dirty_), so under its
        // lock the notification cannot come before its wait.
        std::lock_guard lock(threadMutex_);
        wake_.notify_all();
    }
}

void GuiUpdate::Run_(unsigned periodMs) {
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(threadMutex_);
            if (player_.IsPlaying()) {
                // Only stop_ ends this wait early; reports arriving during playback wait for the
                // next period.
                wake_.wait_until(lock, next, [this] { return stop_; });
            } else {
                idle_.store(true);
                // No timeout here: the condition is looked at again only on a notification, so
                // whoever starts playback has to call Wake for polling to begin.
                wake_.wait(lock, [this] { return stop_ || dirty_.load() || player_.IsPlaying(); });
                idle_.store(false);
                // The old deadline is stale after a sleep; the schedule restarts from now.
                next = std::chrono::steady_clock::now();
            }
            if (stop_) {
                return;
            }
        }
        // Cleared before the poll: a change while it runs gives one more.
        dirty_.store(false);
        next += period;
        const auto now = std::chrono::steady_clock::now();
        // A late poll drops the missed periods instead of catching up in a burst: with a period of
        // 20, a deadline of 100 and now at 150, the next is 170, not 120.
        if (next < now) {
            next = now + period;
        }
        try {
            UpdateOnce();
        } catch (const std::exception& e) {
            std::cerr << "GUI update failed: " << e.what() << std::endl;
        }
        // Counts failed polls too.
        polls_.fetch_add(1);
    }
}

// Takes ownership of update; null just removes the installed one. The old updater is deleted after
// the lock is released, because its destructor joins the poll thread, which could itself be
// waiting for the registry. Installing the same pointer again deletes nothing.
void SetGuiUpdate(GuiUpdate* update) {
    GuiUpdate* previous = nullptr;
    {
        std::lock_guard lock(RegistryMutex());
        previous = Installed();
        Installed() = update;
    }
    if (previous != update) {
        delete previous;
    }
}

// The reference is good only until another updater is installed or this one is released.
GuiUpdate& GetGuiUpdate() {
    std::lock_guard lock(RegistryMutex());
    if (!Installed()) {
        throw std::logic_error("No GUI updater is installed.");
    }
    return *Installed();
}

GuiUpdate* FindGuiUpdate() {
    std::lock_guard lock(RegistryMutex());
    return Installed();
}

// Only compares the pointer, so one that has already been replaced, and thereby deleted, is left
// alone. Null does nothing.
void ReleaseGuiUpdate(GuiUpdate* ifInstalled) {
    GuiUpdate* release = nullptr;
    {
        std::lock_guard lock(RegistryMutex());
        if (ifInstalled && Installed() == ifInstalled) {
            release = Installed();
            Installed() = nullptr;
        }
    }
    delete release;
}

}  // namespace gui
