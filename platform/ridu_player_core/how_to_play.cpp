/*
 * Works out clock, click, tempo and transposition values for a position in the current song, and
 * passes tempo and click changes on to a MIDI clock. Tick arithmetic goes to the clock grid,
 * musical values come from the song timing, and the user's tempo scale and transposition are read
 * afresh on each question. Without a song timing, fixed defaults answer instead. The clock variant
 * remembers what the clock was last told and schedules a change when the value at a new tick
 * differs.
 */
#include "ridu_player_core/how_to_play.h"

#include <algorithm>
#include <cmath>

#include "ridu_midi/midi_clock.h"
#include "ridu_midi/user_controls.h"

namespace {
constexpr double kHighSpeedClockTime = 0.001;
constexpr double kDefaultSecondsPerQuarter = 0.5;
}  // namespace

HowToPlay::HowToPlay(const ridu_midi::ShowData& show, ridu_midi::UserControls* userControls)
    : grid_(show.GetClockGrid()), userControls_(userControls) {}

HowToPlay::~HowToPlay() = default;

void HowToPlay::SetTickIndex(uint32_t tick) { tick_ = tick; }

void HowToPlay::OnJump(uint32_t tick) { tick_ = tick; }

void HowToPlay::SetSongTiming(std::shared_ptr<const ridu_engine::SongTiming> timing) {
    timing_ = std::move(timing);
    // The qualified call runs the base OnSeek alone, even on a derived object;
    // HowToPlayWithMidiClock::SetSongTiming takes its told values itself afterwards.
    HowToPlay::OnSeek(timing_ ? timing_->GetStartTick() : 0);
}

void HowToPlay::OnSeek(uint32_t tick) {
    tick_ = tick;
    stretchStart_ = tick;
    // Cleared before the clock time is read below; otherwise the last-seek clock time would be the
    // 1 ms of fast playback.
    highSpeed_ = false;
    clocksPerClick_ = GetClocksPerClickAtTickIndex(tick);
    lastSeekClocksPerClick_ = clocksPerClick_;
    lastSeekClockTime_ = GetClockTime();
}

uint32_t HowToPlay::GetTicksPerClock() const { return std::max<uint32_t>(1, grid_.GetNominalTicksPerClock()); }

uint32_t HowToPlay::RoundDownToNearestClock(uint32_t tick) const { return grid_.RoundDown(tick); }

std::pair<bool, uint32_t> HowToPlay::GetNextClockTickIndex(uint32_t tick) const { return grid_.NextClockTick(tick); }

int HowToPlay::GetClockNumberAtTickIndex(uint32_t tick) const {
    if (!timing_) {
        // Without a timing, clicks are taken as 24 clocks long from tick 0: the 30th clock has
        // number 6.
        return static_cast<int>(grid_.ClocksBetween(0, tick) % 24);
    }
    const uint32_t start = timing_->ClickStartAt(tick);
    return static_cast<int>(grid_.ClocksBetween(start, tick));
}

int HowToPlay::GetClocksPerClickAtTickIndex(uint32_t tick) const {
    return timing_ ? timing_->ClocksPerClickAt(tick) : 24;
}

void HowToPlay::UpdateClocksPerClick() { clocksPerClick_ = GetClocksPerClickAtTickIndex(tick_); }

double HowToPlay::GetClockTimeAtTickIndex(uint32_t tick) const {
    if (highSpeed_) {
        return kHighSpeedClockTime;
    }
    if (!timing_) {
        // 0.5 / 24 is about 20.8 ms per clock; a user tempo scale of 2 halves it to about 10.4 ms.
        return kDefaultSecondsPerQuarter / 24.0 / UserTempoScale_();
    }
    return timing_->ClockTimeAt(tick, UserTempoScale_());
}

double HowToPlay::GetClockTime() const { return GetClockTimeAtTickIndex(tick_); }

void HowToPlay::UpdateClockTime() {}

void HowToPlay::SetHighSpeed() { highSpeed_ = true; }

int HowToPlay::GetTranspositionValue() const {
    return UserTransposition_() + (timing_ ? timing_->EventTranspositionAt(tick_) : 0);
}

std::pair<int, int> HowToPlay::GetTranspositionPair() {
    // Read once for both ends, so a user change never looks like a step inside the stretch. With
    // user 2 and changelog values 0, then -1, the pair is {2, 1}; a second call without movement
    // gives {1, 1}.
    const int user = UserTransposition_();
    const int first = user + (timing_ ? timing_->EventTranspositionAt(stretchStart_) : 0);
    const int second = user + (timing_ ? timing_->EventTranspositionAt(tick_) : 0);
    stretchStart_ = tick_;
    return {first, second};
}

void HowToPlay::GetCaesuraResumeParams(uint32_t tick, double& clockTime, int& value) const {
    clockTime = GetClockTimeAtTickIndex(tick);
    value = timing_ ? static_cast<int>(timing_->CaesuraValueAt(RoundDownToNearestClock(tick))) : 0;
}

double HowToPlay::UserTempoScale_() const { return userControls_ ? userControls_->GetTempoScale() : 1.0; }

int HowToPlay::UserTransposition_() const { return userControls_ ? userControls_->GetTransposition() : 0; }

HowToPlayWithMidiClock::HowToPlayWithMidiClock(const ridu_midi::ShowData& show, ridu_midi::UserControls& userControls,
                                               ridu_midi::MidiClock& clock)
    : HowToPlay(show, &userControls), clock_(clock) {}

HowToPlayWithMidiClock::~HowToPlayWithMidiClock() = default;

void HowToPlayWithMidiClock::SetTickIndex(uint32_t tick) {
    HowToPlay::SetTickIndex(tick);
    Follow_(tick);
}

void HowToPlayWithMidiClock::OnJump(uint32_t tick) {
    HowToPlay::OnJump(tick);
    toldClockTime_ = GetClockTime();
    // Asked at the tick, because the base OnJump leaves the cached clocks per click as they were.
    toldClocksPerClick_ = GetClocksPerClickAtTickIndex(tick);
}

void HowToPlayWithMidiClock::SetSongTiming(std::shared_ptr<const ridu_engine::SongTiming> timing) {
    HowToPlay::SetSongTiming(std::move(timing));
    toldClockTime_ = GetClockTime();
    toldClocksPerClick_ = GetClocksPerClick();
}

void HowToPlayWithMidiClock::OnSeek(uint32_t tick) {
    HowToPlay::OnSeek(tick);
    // The clock is armed or jumped at a seek with these values explicitly.
    toldClockTime_ = GetClockTime();
    toldClocksPerClick_ = GetClocksPerClick();
}

void HowToPlayWithMidiClock::UpdateClockTime() { toldClockTime_ = GetClockTime(); }

void HowToPlayWithMidiClock::UpdateClocksPerClick() {
    HowToPlay::UpdateClocksPerClick();
    toldClocksPerClick_ = GetClocksPerClick();
}

void HowToPlayWithMidiClock::Follow_(uint32_t tick) {
    const double clockTime = GetClockTime();
    // The tolerance keeps floating-point noise from counting as a tempo change.
    if (std::fabs(clockTime - toldClockTime_) > 1e-12) {
        toldClockTime_ = clockTime;
        // At tick 0 the new value only counts as told; nothing is scheduled.
        if (tick > 0) {
            clock_.SetClockTime(clockTime, tick);
        }
    }
    const int clocksPerClick = GetClocksPerClickAtTickIndex(tick);
    if (clocksPerClick != toldClocksPerClick_) {
        toldClocksPerClick_ = clocksPerClick;
        if (tick > 0) {
            clock_.SetClocksPerClick(clocksPerClick, tick);
        }
    }
}
