#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ridu_core/ridu_event.h"
#include "ridu_core/tl_bars_beats.h"
#include "ridu_core/tl_timeline.h"
#include "ridu_midi/clock_grid.h"
#include "ridu_player_core/flow_model.h"
#include "ridu_player_core/show_data.h"

namespace CL {
class SongLog;
}

namespace ridu_engine {

// A span of the song with a value: a transposition (half steps), a tempo scale (factor) or a click
// resolution (clicks).
template <class T>
struct ValueSpan {
    uint32_t start = 0;
    uint32_t end = 0;
    T value{};
    std::string id;
};

struct MarkerPoint {
    uint32_t tick = 0;
    std::string text;
    std::string id;
};

// What the notices of a changelog load say; empty texts mean nothing to tell.
struct TimingNotices {
    std::vector<std::string> clickEdits;       // click spans whose clicks could not be placed exactly
    std::vector<std::string> tempoScaleWarnings;
    std::vector<std::string> invertedLoopEvents;
    // Events that break one of the editor's rules: which, the rule's text, and what playback does instead.
    std::vector<std::string> refusedEvents;
};

// How playback takes an event of a loaded log that breaks one of the editor's rules, when not as stored: left
// out, or with its start and end, count or scale, or sound-effect settings as played (the notices say why).
struct EventFix {
    const cmn::RiduEvent* event = nullptr;  // in the log given to SongTiming::Build
    bool leftOut = false;
    uint32_t start = 0;
    uint32_t end = 0;
    std::optional<int> intValue;
    std::optional<double> floatValue;
    std::optional<CL::SfxProperties> sfx;
};

// Everything about one song's timing and flow that playback and the views need, built from the song's data
// and its changelog log, immutable afterwards (shared between threads as std::shared_ptr<const SongTiming>).
//
// Units: ticks of the song; seconds; a "clock" is a MIDI clock of the show's clock grid (a 24th of a quarter
// note, exact at any ticks per quarter: ridu_midi::ClockGrid). The beat grid is each bar's beats (the meter's
// denominator note) from its bar line; the click-adjusted grid replaces the beats inside each click span by that
// span's evenly spaced clicks.
class SongTiming {
public:
    // log may be null (a song without edits). Flow spans, caesuras and every boundary are aligned down to the
    // clock grid; spans given with end before start are turned round and reported.
    static std::shared_ptr<const SongTiming> Build(const ridu_midi::ShowData& show, const ridu_midi::SongData& song,
                                                   const CL::SongLog* log);

    const std::string& GetSongNumber() const { return songNumber_; }
    const std::string& GetTitle() const { return title_; }
    uint16_t GetTicksPerQuarter() const { return ticksPerQuarter_; }
    // Ticks per quarter ÷ 24, rounded down (the grid's shorter clocks).
    uint32_t GetTicksPerClock() const { return std::max<uint32_t>(1, grid_.GetNominalTicksPerClock()); }
    const ridu_midi::ClockGrid& GetClockGrid() const { return grid_; }
    uint32_t GetStartTick() const { return startTick_; }
    uint32_t GetEndTick() const { return endTick_; }  // where playback ends (length or audio end)
    uint32_t GetSongLength() const { return songLength_; }

    uint32_t RoundDownToClock(uint32_t tick) const { return grid_.RoundDown(tick); }
    // The tick itself when it is on a clock boundary (true), else the next boundary (false).
    std::pair<bool, uint32_t> NextClockTick(uint32_t tick) const;

    // The beat grid, plain or click-adjusted, as bars and beats in tick order.
    const std::vector<TL::BarsBeats>& GetBeats(bool applyClicks) const { return applyClicks ? clickBeats_ : beats_; }
    // The grid point at or before tick (the first one for a tick before it); nearest = the closer of that one
    // and the next (the earlier one on a tie). A song always has at least one grid point.
    TL::BarsBeats BarBeatAt(uint32_t tick, bool applyClicks, bool atOrBefore) const;
    // The next grid point strictly after tick.
    std::optional<uint32_t> NextBeatTick(uint32_t tick, bool applyClicks) const;
    // Label of the bar at or before tick.
    std::string BarLabelAt(uint32_t tick) const;
    const std::vector<ridu_midi::BarLine>& GetBars() const { return bars_; }
    // First bar with this label (exact, else the same number: "012" finds "12").
    std::optional<uint32_t> FindBarTick(const std::string& label) const;
    std::optional<uint32_t> NextBarTick(uint32_t tick) const;      // first bar line strictly after tick
    std::optional<uint32_t> PreviousBarTick(uint32_t tick) const;  // last bar line strictly before tick

    // Clicks offered for a span: the counts from 1 to 32 that divide the span into whole clocks.
    std::vector<int> GetClickValues(uint32_t start, uint32_t end) const;
    // Clocks per click at tick on the click-adjusted grid (at least 1).
    int ClocksPerClickAt(uint32_t tick) const;
    // The click-grid point at or before tick.
    uint32_t ClickStartAt(uint32_t tick) const;

    // Tempo.
    uint32_t MicrosecondsPerQuarterAt(uint32_t tick) const;
    double EventTempoScaleAt(uint32_t tick) const;  // 1 outside tempo-scale spans
    // Seconds the clock starting at tick lasts under a user tempo scale: the exact time of the stretch it covers
    // (its real positions on the grid, a 24th of a quarter) over the tempo map and the tempo-scale spans, also
    // when they change inside the clock. No allocation.
    double ClockTimeAt(uint32_t tick, double userScale) const;
    // True when the ticks of the clock starting at tick do not each take 1 / (its whole ticks) of its time from
    // offset 0: the tempo or a tempo scale changes strictly inside it, or 24 does not divide the ticks per quarter
    // (a clock's whole ticks then differ from the real ticks it lasts, and it may begin between ticks).
    bool TempoChangesInsideClock(uint32_t tick) const;
    // For the clock starting at tick: out[k] = the share of the clock's time elapsed at tick + k, for k from 0
    // to out.size() - 1 (from the clock's real start: 0 at k = 0 on a uniform grid; 1 at the next clock's real
    // start, more beyond). Independent of the user's scale, which stretches every tick alike. No allocation.
    void ClockFractions(uint32_t tick, std::span<double> out) const;
    // Seconds from tick 0 to tick under a user tempo scale (tempo map and tempo-scale spans). No allocation:
    // the fill calls it every clock.
    double SecondsAt(uint32_t tick, double userScale) const;
    // The same at a position between ticks (the real start of a clock).
    double SecondsAtPosition(double tick, double userScale) const;
    // Transposition of the changelog's spans at tick.
    int EventTranspositionAt(uint32_t tick) const;

    const TL::Timeline& GetTimeline() const { return timeline_; }
    std::string KeyNameAt(uint32_t tick) const;
    std::string MeterTextAt(uint32_t tick) const;  // "6/8"

    const std::vector<MarkerPoint>& GetMarkers() const { return markers_; }
    const std::vector<ridu_midi::PageStart>& GetPages() const { return pages_; }
    // The page showing at tick: the last page starting at or before it; 0 when none has started.
    int PageAt(uint32_t tick) const;
    const FlowSong& GetFlowSong() const { return flow_; }
    uint32_t CaesuraValueAt(uint32_t tick) const;
    const std::vector<CL::Osc>& GetOscCues() const { return oscCues_; }
    const std::vector<CL::Sfx>& GetSfxCues() const { return sfxCues_; }
    const std::vector<CL::SfxAmbient>& GetAmbientCues() const { return ambientCues_; }
    // Ticks where the click grid has a point: the click track plays there (the first of each bar accented).
    const TimingNotices& GetNotices() const { return notices_; }
    // The events of the log given to Build that play other than stored (one entry per event), in the order
    // they were met. The pointers are valid while that log is.
    const std::vector<EventFix>& GetEventFixes() const { return fixes_; }

private:
    // A stretch of constant seconds per tick (tempo and tempo scale), from tick on.
    struct TimeSegment {
        uint32_t tick = 0;
        double secondsAtStart = 0;  // at user scale 1
        double secondsPerTick = 0;  // at user scale 1
    };

    SongTiming() = default;
    void BuildGrid_();
    // Whether clicks evenly spaced over [start, end) each start a clock.
    bool ClicksFitClocks_(uint32_t start, uint32_t end, uint32_t clicks) const;
    // Seconds at user scale 1 at a position (ticks, possibly between ticks).
    double PlainSecondsAt_(double tick) const;
    void BuildTimeSegments_();

    std::string songNumber_;
    std::string title_;
    uint16_t ticksPerQuarter_ = 480;
    ridu_midi::ClockGrid grid_;
    uint32_t startTick_ = 0;
    uint32_t endTick_ = 0;
    uint32_t songLength_ = 0;
    std::vector<ridu_midi::BarLine> bars_;
    TL::Timeline timeline_;
    std::vector<TimeSegment> segments_;
    std::vector<TL::BarsBeats> beats_;
    std::vector<TL::BarsBeats> clickBeats_;
    std::vector<ValueSpan<int>> clicks_;
    std::vector<ValueSpan<int>> transpositions_;
    std::vector<ValueSpan<double>> tempoScales_;
    std::vector<MarkerPoint> markers_;
    std::vector<ridu_midi::PageStart> pages_;
    FlowSong flow_;
    std::vector<CL::Osc> oscCues_;
    std::vector<CL::Sfx> sfxCues_;
    std::vector<CL::SfxAmbient> ambientCues_;
    TimingNotices notices_;
    std::vector<EventFix> fixes_;
};

// The notices of one song joined for the user: one line per notice, each starting with the song number.
std::string JoinNotices(const std::vector<std::string>& lines);

// Makes a song's log hold what playback plays of it, so that the editor lists, and a save writes, the same:
// every event that breaks one of the editor's rules is stored as playback takes it (a value clamped, a reversed
// span turned round, a span cut at the song's end) or removed where playback leaves it out; an event that
// still breaks a rule then (it broke two) is removed too. Events that break no rule are not touched, so a log
// the editor wrote comes out equal. Gives the notices of the log as it was, with one more line per event
// removed in that last step; adds nothing for a clean log.
TimingNotices MendSongLogForEditing(const ridu_midi::ShowData& show, const ridu_midi::SongData& song,
                                    CL::SongLog& log);

}  // namespace ridu_engine
