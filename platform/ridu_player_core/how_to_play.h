#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "ridu_midi/clock_grid.h"
#include "ridu_player_core/song_timing.h"

namespace ridu_midi {
class MidiClock;
class ShowData;
class UserControls;
}  // namespace ridu_midi

// How the current song is to be played at the show control's position: the MIDI clock grid, clicks,
// transposition and (with a clock) the clock's rate. The show control moves it along with its own position
// (SetTickIndex), so that it can follow tempo, click and transposition changes as the position reaches them.
//
// Units: ticks of the current song; clocks are those of the show's clock grid (24 per quarter note, exact at any
// ticks per quarter: ridu_midi::ClockGrid); clock time is seconds per MIDI clock with the tempo map, the
// changelog's tempo scales and the user's tempo scale applied; clock numbers count clocks from the start of the
// click (beat) a tick lies in, 0 on the click.
//
// Threads: called under the show-control lock only (the show control serialises all use); not itself locked.
class HowToPlay {
public:
    // userControls supplies the user's tempo scale and transposition (it may be null: 1.0 and 0).
    HowToPlay(const ridu_midi::ShowData& show, ridu_midi::UserControls* userControls);
    HowToPlay(const HowToPlay&) = delete;
    HowToPlay& operator=(const HowToPlay&) = delete;
    virtual ~HowToPlay();

    // Moves the position (first virtual operation). Derived classes follow changes that start at tick.
    virtual void SetTickIndex(uint32_t tick);
    uint32_t GetTickIndex() const { return tick_; }
    // A jump moved the position to tick. The jump itself carries the values at tick to whoever follows the
    // position (a clock takes them when it reaches the jump), so nothing is scheduled here for tick.
    virtual void OnJump(uint32_t tick);

    // A new song (or a new changelog for it); the position goes to the song's start tick.
    virtual void SetSongTiming(std::shared_ptr<const ridu_engine::SongTiming> timing);
    const std::shared_ptr<const ridu_engine::SongTiming>& GetSongTiming() const { return timing_; }
    // A seek or load put the position at tick: the transposition pair restarts there and the last-seek values
    // are taken (clocks per click, clock time).
    virtual void OnSeek(uint32_t tick);

    // Ticks per quarter ÷ 24, rounded down (the grid's shorter clocks).
    uint32_t GetTicksPerClock() const;
    const ridu_midi::ClockGrid& GetClockGrid() const { return grid_; }
    uint32_t RoundDownToNearestClock(uint32_t tick) const;
    // (true, tick) when tick is on a clock boundary; else (false, the next boundary).
    std::pair<bool, uint32_t> GetNextClockTickIndex(uint32_t tick) const;
    int GetClockNumber() const { return GetClockNumberAtTickIndex(tick_); }
    int GetClockNumberAtTickIndex(uint32_t tick) const;

    int GetClocksPerClickAtTickIndex(uint32_t tick) const;
    // Clocks per click at the position as of the last UpdateClocksPerClick (or seek).
    int GetClocksPerClick() const { return clocksPerClick_; }
    virtual void UpdateClocksPerClick();
    int GetLastSeekClocksPerClick() const { return lastSeekClocksPerClick_; }

    // Seconds per clock at the position, computed now (the user's tempo scale included).
    virtual double GetClockTime() const;
    double GetClockTimeAtTickIndex(uint32_t tick) const;
    // Takes the clock time at the position as the one last told to the clock.
    virtual void UpdateClockTime();
    double GetLastSeekClockTime() const { return lastSeekClockTime_; }
    // Fast playback (a rehearsal skim): every clock time is the minimum (1 ms) until the next seek.
    virtual void SetHighSpeed();
    bool GetHighSpeed() const { return highSpeed_; }

    // The user's transposition plus the changelog's at the position.
    int GetTranspositionValue() const;
    // first: the transposition at the start of the stretch filled since the previous call (or the last
    // seek); second: at the position now. Each call starts the next stretch at the position.
    std::pair<int, int> GetTranspositionPair();

    // The user's tempo scale (1.0 without user controls).
    double GetUserTempoScale() const { return UserTempoScale_(); }

    // Clock time and clicks counted in when playback resumes at the caesura at tick.
    void GetCaesuraResumeParams(uint32_t tick, double& clockTime, int& value) const;

protected:
    double UserTempoScale_() const;
    int UserTransposition_() const;
    const ridu_engine::SongTiming* Timing_() const { return timing_.get(); }

private:
    ridu_midi::ClockGrid grid_;
    ridu_midi::UserControls* userControls_;
    std::shared_ptr<const ridu_engine::SongTiming> timing_;
    uint32_t tick_ = 0;
    uint32_t stretchStart_ = 0;
    int clocksPerClick_ = 24;
    int lastSeekClocksPerClick_ = 24;
    double lastSeekClockTime_ = 0.02;
    bool highSpeed_ = false;
};

// HowToPlay that keeps a MIDI clock in step: whenever the position reaches a tick where the clock time or the
// clocks per click change, the change is scheduled on the clock at that tick (the clock applies it when its
// own tick gets there, since the show control fills ahead of the sound).
//
// The clock is not owned and must outlive this object.
class HowToPlayWithMidiClock : public HowToPlay {
public:
    HowToPlayWithMidiClock(const ridu_midi::ShowData& show, ridu_midi::UserControls& userControls,
                           ridu_midi::MidiClock& clock);
    ~HowToPlayWithMidiClock() override;

    void SetTickIndex(uint32_t tick) override;
    // Takes the values at tick as told: the caller hands them to the clock with the jump, which must not be
    // held back or preceded by a change scheduled at its target.
    void OnJump(uint32_t tick) override;
    void SetSongTiming(std::shared_ptr<const ridu_engine::SongTiming> timing) override;
    void OnSeek(uint32_t tick) override;
    // The values read after these calls are the ones the caller hands the clock itself.
    void UpdateClockTime() override;
    void UpdateClocksPerClick() override;

    ridu_midi::MidiClock& GetMidiClock() { return clock_; }

private:
    void Follow_(uint32_t tick);

    ridu_midi::MidiClock& clock_;
    double toldClockTime_ = 0;
    int toldClocksPerClick_ = 0;
};
