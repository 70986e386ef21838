/*
 * Turns one song's stored data and its log of edits into a fixed model of bars, beats, seconds and
 * flow. Build copies the song's bars, tempo map and pages, then walks the log list by list,
 * clamping, cutting, turning round or dropping events and recording notices and fixes as it goes.
 * From the spans that remain it derives the beat grids and the segments of constant tempo, which
 * the query methods search. These tables are not updated later, so the spans must be complete
 * before they are built. MendSongLogForEditing runs the same Build and writes its fixes back into
 * the log.
 */
#include "ridu_player_core/song_timing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "ridu_core/cl_editor.h"
#include "ridu_core/cl_song_log.h"

#include <unordered_map>

namespace ridu_engine {

namespace {

// Needs entries sorted by tick, as the scan stops at the first later one; of several at one tick
// the last wins. Gives null when seq is empty or starts after tick, and each caller then supplies
// its own default. The pointer leads into seq and lives no longer than it.
template <class Seq>
auto LastAtOrBefore(const Seq& seq, uint32_t tick) -> decltype(&seq[0]) {
    decltype(&seq[0]) found = nullptr;
    for (const auto& entry : seq) {
        if (entry.tick() <= tick) {
            found = &entry;
        } else {
            break;
        }
    }
    return found;
}

// Trims white space at both ends and drops leading zeros, so that FindBarTick can match labels
// typed differently. A blank label becomes empty.
std::string NormalizeLabel(const std::string& label) {
    size_t begin = 0;
    // The cast matters: isspace and isdigit are undefined for a negative char, which a byte of
    // non-ASCII text can be.
    while (begin < label.size() && std::isspace(static_cast<unsigned char>(label[begin]))) {
        ++begin;
    }
    size_t end = label.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(label[end - 1]))) {
        --end;
    }
    std::string s = label.substr(begin, end - begin);
    size_t zeros = 0;
    // A zero goes only while a digit follows it, so "012" gives "12", "000" gives "0" and "00A"
    // gives "0A".
    while (zeros + 1 < s.size() && s[zeros] == '0' && std::isdigit(static_cast<unsigned char>(s[zeros + 1]))) {
        ++zeros;
    }
    return s.substr(zeros);
}

std::string KindName(uint8_t code) {
    switch (code) {
        case codes::kVamp: return "vamp";
        case codes::kRepeat: return "repeat";
        case codes::kCut: return "cut";
        case codes::kTranspose: return "transposition";
        case codes::kTempoScale: return "tempo scale";
        case codes::kClick: return "click resolution";
        // Matches Build, which turns the log's fermata list into flow spans of kind Skip.
        case codes::kFermata: return "skip";
        default: return "event";
    }
}

// Rounds to a whole percent, so 0.333 reads "33%". The factor must be finite, as lround has no
// defined result otherwise; the tempo scale notice writes "(invalid)" instead of calling this.
std::string Percent(double factor) {
    std::ostringstream out;
    out << static_cast<long>(std::lround(factor * 100.0)) << "%";
    return out.str();
}

}  // namespace

// Works in a fixed order: copy the song's data, index the rule breaks, filter each event list,
// then build the grids, the time segments and the flow boundaries. Without a log the event lists
// stay empty and the rest is still built.
std::shared_ptr<const SongTiming> SongTiming::Build(const ridu_midi::ShowData& show, const ridu_midi::SongData& song,
                                                    const CL::SongLog* log) {
    // The constructor is private, which make_shared could not reach, hence the plain new.
    std::shared_ptr<SongTiming> t(new SongTiming());
    t->songNumber_ = song.GetSongNumber();
    t->title_ = song.GetTitle();
    t->ticksPerQuarter_ = show.GetTicksPerQuarterNote();
    t->grid_ = show.GetClockGrid();
    t->startTick_ = song.GetStartTick();
    t->songLength_ = song.GetEndTick();
    t->endTick_ = song.GetPlaybackEndTick();
    // The bars must be in place before a notice is worded, because BarLabelAt reads them to name
    // the bar.
    t->bars_ = song.GetBars();
    t->timeline_ = song.GetTimeline();
    t->pages_ = song.GetPages();
    t->BuildGrid_();  // the plain grid: needed for the bar labels of notices

    const std::string songPrefix = "Song " + t->songNumber_ + ", ";
    auto where = [&](uint32_t tick) { return songPrefix + "bar " + t->BarLabelAt(tick) + ": "; };
    // How an event is played when not as stored, kept for the editable log (MendSongLogForEditing).
    std::unordered_map<const cmn::RiduEvent*, size_t> fixIndex;
    // Finds or starts the one fix of an event, filled with its stored start and end, so a caller
    // sets only what differs. Later calls for the same event add to the same entry. The reference
    // holds only until another event's fix is added, since the vector may then move.
    auto fixOf = [&](const cmn::RiduEvent& e) -> EventFix& {
        // The size before the push is the index of the entry about to be added. Indexes, unlike
        // pointers, stay right when the vector grows.
        const auto [at, added] = fixIndex.try_emplace(&e, t->fixes_.size());
        if (added) {
            t->fixes_.push_back(EventFix{&e, false, e.start(), e.end(), {}, {}, {}});
        }
        return t->fixes_[at->second];
    };
    // A span's start and end in order, reporting a reversed one.
    auto ordered = [&](const cmn::RiduEvent& e, uint32_t& start, uint32_t& end) -> bool {
        start = e.start();
        end = e.end();
        if (end < start) {
            // Worded before the swap, so the notice names the bars as they were stored.
            t->notices_.invertedLoopEvents.push_back(songPrefix + "a " + KindName(e.code()) + " from bar " +
                                                     t->BarLabelAt(start) + " to bar " + t->BarLabelAt(end) +
                                                     " ended before it started; its start and end were swapped.");
            std::swap(start, end);
            EventFix& fix = fixOf(e);
            fix.start = start;
            fix.end = end;
        }
        // False is left only for a span whose two ends are equal; spanned then drops it.
        return end > start;
    };

    // The editor's rules over the loaded events: an event that breaks one stays in the log (the views list it,
    // a save keeps it), but playback clamps its value or leaves it out, and the user is told which and why.
    // Reversed spans, tempo scales and click resolutions keep their own fixes and notices above and below.
    std::unordered_map<const cmn::RiduEvent*, const CL::EventRuleBreak*> breakOf;
    // breakOf points into this vector, so it is filled completely before the map is built and must
    // outlive the lambdas that use the map.
    std::vector<CL::EventRuleBreak> breaks;
    if (log) {
        breaks = CL::FindRuleBreaks(*log, CL::SongBounds{0, t->endTick_});
        for (const CL::EventRuleBreak& b : breaks) {
            // emplace keeps the first break found for an event. One that still breaks a rule after
            // its fix is caught by the second check in MendSongLogForEditing.
            breakOf.emplace(b.event, &b);
        }
    }
    auto tell = [&](const cmn::RiduEvent& e, const std::string& rule, const std::string& outcome) {
        t->notices_.refusedEvents.push_back(songPrefix + "event " + e.EventId() + " at bar " +
                                            t->BarLabelAt(e.start()) + ": " + rule + " " + outcome);
    };
    // Whether playback keeps the event for a position rule it breaks; end may be cut to the song's end. A
    // reversed span is the caller's (it is turned round). Spans that overlap or cross earlier ones, a second
    // caesura at a tick and events after the song's end are left out.
    auto keepForPosition = [&](const cmn::RiduEvent& e, uint32_t& end) -> bool {
        const auto found = breakOf.find(&e);
        if (found == breakOf.end() || found->second->kind != CL::EventRuleBreak::Kind::Position) {
            return true;
        }
        // Tests the stored ends, not the caller's, which spanned has already turned round. The
        // reversal has its own notice and fix, so the break is not reported again here.
        if (e.IsPairedEvent() && e.end() < e.start()) {
            return true;
        }
        const bool beyondEnd = (e.IsPairedEvent() ? e.end() : e.start()) > t->endTick_;
        // With a song end of 9600, a span from 9000 to 10000 is kept and cut to 9600, while one
        // starting at 9600 has nothing left to play and is dropped.
        if (beyondEnd && e.IsPairedEvent() && e.start() < t->endTick_) {
            tell(e, found->second->text, "It plays up to the end of the song.");
            end = std::min(end, t->endTick_);
            fixOf(e).end = end;
            return true;
        }
        tell(e, found->second->text, "It is left out of playback.");
        fixOf(e).leftOut = true;
        return false;
    };
    // A span of no length (also after turning round) plays nothing.
    auto spanned = [&](const cmn::RiduEvent& e, uint32_t& start, uint32_t& end) -> bool {
        if (ordered(e, start, end)) {
            return true;
        }
        const auto found = breakOf.find(&e);
        // The fixed sentence covers an empty span for which the rule check gave no break, so the
        // user still gets a reason.
        tell(e, found != breakOf.end() ? found->second->text : std::string("The end must come after the start."),
             "It is left out of playback.");
        fixOf(e).leftOut = true;
        return false;
    };
    // Gives null also for an event whose recorded break is one of position; keepForPosition deals
    // with those.
    auto valueBreak = [&](const cmn::RiduEvent& e) -> const CL::EventRuleBreak* {
        const auto found = breakOf.find(&e);
        return found != breakOf.end() && found->second->kind == CL::EventRuleBreak::Kind::Value ? found->second
                                                                                               : nullptr;
    };

    if (log) {
        for (const auto& e : log->GetMarkers()) {
            // keepForPosition needs an end it may cut. A marker is kept by its start alone, so the
            // result is not read.
            uint32_t unused = e->end();
            if (keepForPosition(*e, unused)) {
                t->markers_.push_back(MarkerPoint{e->start(), e->value(), e->EventId()});
            }
        }
        for (const auto& e : log->GetTranspositions()) {
            uint32_t s, end;
            // spanned must run first: it fills s and end in the right order, and keepForPosition
            // may then shorten end. The same pair of checks guards every span list below.
            if (!spanned(*e, s, end) || !keepForPosition(*e, end)) {
                continue;
            }
            int semitones = e->int_value();
            if (const CL::EventRuleBreak* b = valueBreak(*e)) {
                // A stored 15 becomes 12 and is told as "+12"; to_string writes the minus sign
                // itself, so only the plus is added.
                semitones = std::clamp(semitones, -12, 12);
                tell(*e, b->text, "It plays at " + std::string(semitones > 0 ? "+" : "") + std::to_string(semitones) +
                                      " half steps.");
                fixOf(*e).intValue = semitones;
            }
            t->transpositions_.push_back(ValueSpan<int>{s, end, semitones, e->EventId()});
        }
        for (const auto& e : log->GetTempoScales()) {
            uint32_t s, end;
            if (!spanned(*e, s, end) || !keepForPosition(*e, end)) {
                continue;
            }
            double scale = e->float_value();
            // The range is tested here directly, not through valueBreak, so this notice does not
            // depend on the rule check. A scale of 2.5 is told as 250% and plays at 200%.
            if (!std::isfinite(scale) || scale < 0.5 || scale > 2.0) {
                // A NaN would pass through clamp unchanged, so a scale that is not finite becomes
                // 1.0, the song's own tempo.
                const double fixed = std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1.0;
                t->notices_.tempoScaleWarnings.push_back(
                    where(s) + "a tempo scale of " + (std::isfinite(scale) ? Percent(scale) : std::string("(invalid)")) +
                    " is outside 50% to 200%; it plays at " + Percent(fixed) + ".");
                scale = fixed;
                fixOf(*e).floatValue = scale;
            }
            t->tempoScales_.push_back(ValueSpan<double>{s, end, scale, e->EventId()});
        }
        for (const auto& e : log->GetClicks()) {
            uint32_t s, end;
            if (!spanned(*e, s, end) || !keepForPosition(*e, end)) {
                continue;
            }
            int clicks = e->int_value();
            // Clamped before the cast below, where a negative count would turn into a huge
            // unsigned one.
            if (clicks < 1 || clicks > 32) {
                const int fixed = std::clamp(clicks, 1, 32);
                t->notices_.clickEdits.push_back(where(s) + std::to_string(clicks) +
                                                 " clicks is not a click resolution; it plays " +
                                                 std::to_string(fixed) + " clicks.");
                clicks = fixed;
                fixOf(*e).intValue = clicks;
            }
            // Only a notice, not a fix: the count stays as it is, and BuildGrid_ rounds each click
            // down to its clock.
            if (!t->ClicksFitClocks_(s, end, static_cast<uint32_t>(clicks))) {
                t->notices_.clickEdits.push_back(where(s) + std::to_string(clicks) +
                                                 " clicks do not divide the span into whole MIDI clocks; each "
                                                 "click was moved to the MIDI clock before it.");
            }
            t->clicks_.push_back(ValueSpan<int>{s, end, clicks, e->EventId()});
        }

        // Vamps, repeats, cuts and fermatas share this path and differ only in the kind they are
        // given.
        auto addFlow = [&](const CL::SongLog::EventList& events, FlowKind kind) {
            for (const auto& e : events) {
                uint32_t s, end;
                if (!spanned(*e, s, end) || !keepForPosition(*e, end)) {
                    continue;
                }
                int count = e->int_value();
                if (const CL::EventRuleBreak* b = valueBreak(*e)) {
                    // The stored count is the number of extra passes, with 0 meaning until exited.
                    // A count of 600 becomes 500 and is told as 501 passes, while a negative one
                    // becomes 0 and so plays until exited.
                    count = std::clamp(count, 0, 500);
                    // Worded as the event list words the count: the stored extra passes plus the first.
                    tell(*e, b->text, count == 0 ? std::string("It plays until exited (\u221E).")
                                                 : "It plays " + std::to_string(count + 1) + "\u00D7.");
                    fixOf(*e).intValue = count;
                }
                // Rounding comes after the fixes are recorded, so a mended log keeps the unrounded
                // ticks.
                s = t->RoundDownToClock(s);
                // Keeps at least one clock in the span, as both ends may round down to the same
                // one. With 20-tick clocks, 485 to 495 would become 480 to 480; it is stored as
                // 480 to 500.
                end = std::max(t->RoundDownToClock(end), t->grid_.Advance(s));
                t->flow_.spans.push_back(
                    FlowSpan{kind, s, end, static_cast<uint32_t>(std::max(0, count)), e->EventId()});
            }
        };
        // The spans end up grouped by kind in this order and are not sorted by tick afterwards.
        addFlow(log->GetVamps(), FlowKind::Vamp);
        addFlow(log->GetRepeats(), FlowKind::Repeat);
        addFlow(log->GetCuts(), FlowKind::Cut);
        addFlow(log->GetFermatas(), FlowKind::Skip);
        for (const auto& e : log->GetCaesuras()) {
            uint32_t unused = e->end();
            if (!keepForPosition(*e, unused)) {
                continue;
            }
            // Stored on a clock boundary, which is why CaesuraValueAt can look for an exact tick.
            t->flow_.caesuras.push_back(CaesuraPoint{t->RoundDownToClock(e->start()),
                                                     static_cast<uint32_t>(std::max(0, e->int_value())), e->EventId()});
        }
        for (const auto& e : log->GetOscs()) {
            uint32_t unused = e->end();
            if (!keepForPosition(*e, unused)) {
                continue;
            }
            // Unlike a count or a scale, an OSC cue's value is not clamped: the cue is dropped
            // whole.
            if (const CL::EventRuleBreak* b = valueBreak(*e)) {
                tell(*e, b->text, "It is left out of playback.");
                fixOf(*e).leftOut = true;
                continue;
            }
            t->oscCues_.emplace_back(*e);
        }
        // A sound-effect cue without an effect cannot play; settings out of range are brought into range.
        auto fixSfx = [&](const cmn::RiduEvent& e, CL::SfxProperties& p) -> bool {
            const CL::EventRuleBreak* b = valueBreak(e);
            if (!b) {
                return true;
            }
            if (p.effectId.empty()) {
                tell(e, b->text, "It is left out of playback.");
                fixOf(e).leftOut = true;
                return false;
            }
            // Finiteness is tested first because max and clamp do not reliably remove a NaN. Bad
            // volume and reverb become 0 and bad pan 0.5, the middle of its range; a pan of 1.4
            // becomes 1.0. Volume has no upper limit here, and repeats may go down to -1.
            p.volume = std::isfinite(p.volume) ? std::max(p.volume, 0.0f) : 0.0f;
            p.pan = std::isfinite(p.pan) ? std::clamp(p.pan, 0.0f, 1.0f) : 0.5f;
            p.reverb = std::isfinite(p.reverb) ? std::clamp(p.reverb, 0.0f, 1.0f) : 0.0f;
            p.repeats = std::max(p.repeats, -1);
            tell(e, b->text, "It plays with its settings brought into range.");
            // Copied after the corrections, so the mended log gets the same settings as the cue.
            fixOf(e).sfx = p;
            return true;
        };
        for (const auto& e : log->GetSfxs()) {
            uint32_t unused = e->end();
            if (!keepForPosition(*e, unused)) {
                continue;
            }
            // The cue is built first so that fixSfx corrects the cue's own settings in place. The
            // log's event stays as stored and is changed only through its recorded fix.
            CL::Sfx cue(*e);
            if (fixSfx(*e, cue.sfx_properties())) {
                t->sfxCues_.push_back(std::move(cue));
            }
        }
        for (const auto& e : log->GetSfxAmbients()) {
            uint32_t unused = e->end();
            if (!keepForPosition(*e, unused)) {
                continue;
            }
            CL::SfxAmbient cue(*e);
            if (fixSfx(*e, cue.sfx_properties())) {
                t->ambientCues_.push_back(std::move(cue));
            }
        }
    }

    // Markers that share a tick have no set order, as this sort is not stable.
    std::sort(t->markers_.begin(), t->markers_.end(),
              [](const MarkerPoint& a, const MarkerPoint& b) { return a.tick < b.tick; });
    t->BuildGrid_();  // now with the click spans
    // Needs tempoScales_ complete, because each segment's speed takes in the scale at its start.
    t->BuildTimeSegments_();

    // The boundaries are the ticks where tempo, meter, transposition, tempo scale or click
    // resolution may change. The flow's own spans and caesuras are not among them.
    FlowSong& flow = t->flow_;
    flow.startTick = t->startTick_;
    flow.endTick = t->endTick_;
    for (const TL::Tempo& tempo : t->timeline_.GetTempos()) {
        flow.boundaries.push_back(tempo.tick());
    }
    for (const TL::Meter& meter : t->timeline_.GetMeters()) {
        flow.boundaries.push_back(meter.tick());
    }
    auto addSpanBounds = [&flow](const auto& spans) {
        for (const auto& span : spans) {
            flow.boundaries.push_back(span.start);
            flow.boundaries.push_back(span.end);
        }
    };
    addSpanBounds(t->transpositions_);
    addSpanBounds(t->tempoScales_);
    addSpanBounds(t->clicks_);
    std::sort(flow.boundaries.begin(), flow.boundaries.end());
    // Spans that meet, or start on a meter change, give the same tick twice. unique removes only
    // equal neighbours, so the sort must come first.
    flow.boundaries.erase(std::unique(flow.boundaries.begin(), flow.boundaries.end()), flow.boundaries.end());
    return t;
}

// Takes the fixes from the same Build that playback uses, so log and playback agree, then checks
// the result once more.
TimingNotices MendSongLogForEditing(const ridu_midi::ShowData& show, const ridu_midi::SongData& song,
                                    CL::SongLog& log) {
    const std::shared_ptr<const SongTiming> timing = SongTiming::Build(show, song, &log);
    // A copy, as the timing is immutable and further lines are added below.
    TimingNotices notices = timing->GetNotices();
    for (const EventFix& fix : timing->GetEventFixes()) {
        // The event is taken out before it changes and goes back through Insert, so its tick never
        // changes while the log holds it. Each event has one fix, so no later fix points to one
        // destroyed here.
        std::unique_ptr<cmn::RiduEvent> event = log.Remove(fix.event);
        // An event left out is simply not put back; the unique_ptr destroys it at the end of this
        // pass.
        if (!event || fix.leftOut) {
            continue;
        }
        event->set_start(fix.start);
        if (event->IsPairedEvent()) {
            event->set_end(fix.end);
        }
        // Only the values that were set are written, so an event that was merely turned round
        // keeps its stored value.
        if (fix.intValue) {
            event->set_int_value(*fix.intValue);
        }
        if (fix.floatValue) {
            event->set_float_value(*fix.floatValue);
        }
        if (fix.sfx) {
            event->set_sfx_properties(*fix.sfx);
        }
        log.Insert(std::move(event));
    }
    const std::string songPrefix = "Song " + song.GetSongNumber() + ", ";
    // Uses the same bounds as Build, so an event already cut to the song's end passes here.
    for (const CL::EventRuleBreak& b : CL::FindRuleBreaks(log, CL::SongBounds{0, song.GetPlaybackEndTick()})) {
        // The line must be written before Remove, since it reads the event's id and tick.
        notices.refusedEvents.push_back(songPrefix + "event " + b.event->EventId() + " at bar " +
                                        timing->BarLabelAt(b.event->start()) + ": " + b.text +
                                        " It is left out of playback.");
        log.Remove(b.event);
    }
    return notices;
}

// Rebuilds both grids from nothing, so Build can call it a second time once the clicks are known.
// The plain beats come from the bars and meters alone and are the same both times. Bars must be in
// tick order.
void SongTiming::BuildGrid_() {
    beats_.clear();
    // Where the last bar's beats stop; at least one tick past its bar line even when the song
    // length falls before it.
    const uint32_t songEnd = std::max(songLength_, bars_.empty() ? 0u : bars_.back().tick + 1);
    for (size_t i = 0; i < bars_.size(); ++i) {
        const ridu_midi::BarLine& bar = bars_[i];
        const uint32_t next = i + 1 < bars_.size() ? bars_[i + 1].tick : songEnd;
        const TL::Meter* meter = LastAtOrBefore(timeline_.GetMeters(), bar.tick);
        const uint32_t denominator = meter ? meter->denominator() : 4;
        // Ticks of the meter's denominator note: at 480 per quarter, an eighth is 480 * 4 / 8 =
        // 240. The minimum of 1 keeps the loop below moving when a very short note rounds to 0.
        const uint32_t beat = std::max<uint32_t>(1, uint32_t(ticksPerQuarter_) * 4u / denominator);
        uint32_t k = 0;
        // The k == 0 test gives each bar its first beat even when the next bar line is no later
        // than its own.
        for (uint32_t tick = bar.tick; k == 0 || tick < next; tick += beat, ++k) {
            beats_.emplace_back(tick, bar.label, bar.firstBeat + k);
        }
    }
    // A song without bars still gets one grid point, which BarBeatAt relies on when it returns the
    // front.
    if (beats_.empty()) {
        beats_.emplace_back(0, "1", 1);
    }

    std::vector<uint32_t> points;
    for (const TL::BarsBeats& b : beats_) {
        // The span's end is exclusive, so the beat on it stays in the grid as the first one after
        // the clicks.
        const bool inClick = std::any_of(clicks_.begin(), clicks_.end(), [&](const ValueSpan<int>& c) {
            return b.tick() >= c.start && b.tick() < c.end;
        });
        if (!inClick) {
            points.push_back(b.tick());
        }
    }
    for (const ValueSpan<int>& c : clicks_) {
        const uint64_t length = c.end - c.start;
        for (int k = 0; k < c.value; ++k) {
            // Multiplying before dividing keeps rounding errors from adding up, and 64 bits keep
            // the product from overflowing. Three clicks over 500 ticks from 0 fall at 0, 166 and
            // 333, which become 0, 160 and 320 with 20-tick clocks.
            points.push_back(RoundDownToClock(c.start + static_cast<uint32_t>(length * k / c.value)));
        }
    }
    std::sort(points.begin(), points.end());
    // A click rounded down may land on a beat that was kept or on another click; one point
    // remains.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    clickBeats_.clear();
    size_t barIndex = 0;
    uint32_t counted = 0;
    for (uint32_t tick : points) {
        size_t b = barIndex;
        while (b + 1 < bars_.size() && bars_[b + 1].tick <= tick) {
            ++b;
        }
        // The count restarts at each new bar. Inside a click span it numbers clicks, not the
        // meter's beats: eight clicks over a whole bar that begins at beat 1 are numbered 1 to 8.
        if (b != barIndex || clickBeats_.empty()) {
            counted = 0;
            barIndex = b;
        }
        const std::string label = bars_.empty() ? "1" : bars_[barIndex].label;
        const uint32_t first = bars_.empty() ? 1 : bars_[barIndex].firstBeat;
        clickBeats_.emplace_back(tick, label, first + counted++);
    }
}

std::pair<bool, uint32_t> SongTiming::NextClockTick(uint32_t tick) const { return grid_.NextClockTick(tick); }

// The clicks must divide the span into whole ticks and then fall on clocks. With 20-tick clocks, 8
// clicks over 1920 ticks are 240 apart, or 12 clocks, and fit; 7 leave a remainder and do not.
bool SongTiming::ClicksFitClocks_(uint32_t start, uint32_t end, uint32_t clicks) const {
    const uint32_t length = end > start ? end - start : 0;
    if (clicks == 0 || length % clicks != 0) {
        return false;
    }
    const uint32_t step = length / clicks;
    if (grid_.IsUniform()) {
        return step % grid_.GetNominalTicksPerClock() == 0;
    }
    // Clocks here are not all the same number of whole ticks, so the spacing proves nothing and
    // each click is looked up.
    for (uint32_t k = 0; k < clicks; ++k) {
        if (!grid_.IsOnGrid(start + k * step)) {
            return false;
        }
    }
    return step > 0;
}

// Searches for the first point after tick and then looks one back. With points at 480 and 960, the
// nearest to 720 is 480, as a tie goes to the earlier one, and the nearest to 721 is 960.
TL::BarsBeats SongTiming::BarBeatAt(uint32_t tick, bool applyClicks, bool atOrBefore) const {
    const std::vector<TL::BarsBeats>& grid = GetBeats(applyClicks);
    auto it = std::upper_bound(grid.begin(), grid.end(), tick,
                               [](uint32_t t, const TL::BarsBeats& b) { return t < b.tick(); });
    if (it == grid.begin()) {
        return grid.front();
    }
    const TL::BarsBeats& before = *(it - 1);
    if (atOrBefore || it == grid.end()) {
        return before;
    }
    return (tick - before.tick() <= it->tick() - tick) ? before : *it;
}

std::optional<uint32_t> SongTiming::NextBeatTick(uint32_t tick, bool applyClicks) const {
    const std::vector<TL::BarsBeats>& grid = GetBeats(applyClicks);
    auto it = std::upper_bound(grid.begin(), grid.end(), tick,
                               [](uint32_t t, const TL::BarsBeats& b) { return t < b.tick(); });
    // Nothing follows the last point; ClocksPerClickAt then falls back on the song length.
    if (it == grid.end()) {
        return std::nullopt;
    }
    return it->tick();
}

// A tick before the first bar gets that bar's label, and a song without bars gets "1", the label
// of the fallback beat in BuildGrid_.
std::string SongTiming::BarLabelAt(uint32_t tick) const {
    if (bars_.empty()) {
        return "1";
    }
    const ridu_midi::BarLine* found = &bars_.front();
    for (const ridu_midi::BarLine& bar : bars_) {
        if (bar.tick > tick) {
            break;
        }
        found = &bar;
    }
    return found->label;
}

std::optional<uint32_t> SongTiming::FindBarTick(const std::string& label) const {
    // The exact pass runs over all bars first, so that a bar labelled "012" is found by that name
    // even if a "12" comes earlier.
    for (const ridu_midi::BarLine& bar : bars_) {
        if (bar.label == label) {
            return bar.tick;
        }
    }
    const std::string wanted = NormalizeLabel(label);
    // A blank request stops here, or it would match a bar with a blank label.
    if (wanted.empty()) {
        return std::nullopt;
    }
    for (const ridu_midi::BarLine& bar : bars_) {
        if (NormalizeLabel(bar.label) == wanted) {
            return bar.tick;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> SongTiming::NextBarTick(uint32_t tick) const {
    for (const ridu_midi::BarLine& bar : bars_) {
        if (bar.tick > tick) {
            return bar.tick;
        }
    }
    return std::nullopt;
}

// On a bar line this gives the bar before: with bars at 0 and 1920, tick 1920 gives 0 and tick 0
// gives nothing.
std::optional<uint32_t> SongTiming::PreviousBarTick(uint32_t tick) const {
    std::optional<uint32_t> found;
    for (const ridu_midi::BarLine& bar : bars_) {
        if (bar.tick >= tick) {
            break;
        }
        found = bar.tick;
    }
    return found;
}

// Uses the test that Build applies to click spans, so a count offered here brings no notice when
// used for the same span. A 480-tick quarter with 20-tick clocks offers 1, 2, 3, 4, 6, 8, 12 and
// 24.
std::vector<int> SongTiming::GetClickValues(uint32_t start, uint32_t end) const {
    std::vector<int> values;
    if (end <= start) {
        return values;
    }
    for (uint32_t n = 1; n <= 32; ++n) {
        if (ClicksFitClocks_(start, end, n)) {
            values.push_back(static_cast<int>(n));
        }
    }
    return values;
}

// For a tick before the first grid point this is that first point, and so later than tick.
uint32_t SongTiming::ClickStartAt(uint32_t tick) const { return BarBeatAt(tick, true, true).tick(); }

int SongTiming::ClocksPerClickAt(uint32_t tick) const {
    const uint32_t start = ClickStartAt(tick);
    // Starts from the later of the two because start lies after tick when tick precedes the grid;
    // otherwise the search would find start itself. After the last point the click lasts to the
    // song's end, or one clock if that is later.
    const uint32_t next =
        NextBeatTick(std::max(tick, start), true).value_or(std::max(songLength_, grid_.Advance(start)));
    return static_cast<int>(std::max<uint64_t>(1, grid_.ClocksBetween(start, next)));
}

uint32_t SongTiming::MicrosecondsPerQuarterAt(uint32_t tick) const {
    const TL::Tempo* tempo = LastAtOrBefore(timeline_.GetTempos(), tick);
    // 500000 is the MIDI default of 120 quarter notes a minute, used before the first tempo.
    return tempo ? tempo->microsecondsPerQuarter() : 500000;
}

// A span's end is exclusive, so where two spans meet the second one applies. If spans overlapped,
// the last in the list would win.
double SongTiming::EventTempoScaleAt(uint32_t tick) const {
    double scale = 1.0;
    for (const auto& span : tempoScales_) {
        if (tick >= span.start && tick < span.end) {
            scale = span.value;
        }
    }
    return scale;
}

double SongTiming::ClockTimeAt(uint32_t tick, double userScale) const {
    // Written as a negation so that NaN is caught as well as zero and negative scales.
    if (!(userScale > 0) || !std::isfinite(userScale)) {
        userScale = 1.0;
    }
    if (grid_.IsUniform()) {
        // Taken as a difference of times, so a tempo change inside the clock is counted. At 120
        // quarters a minute a clock lasts about 20.8 ms, or 10.4 ms at a user scale of 2.
        return (SecondsAt(grid_.Advance(tick), 1.0) - SecondsAt(tick, 1.0)) / userScale;
    }
    const uint64_t clock = grid_.ClockAt(tick);
    return (PlainSecondsAt_(grid_.ClockRealStart(clock + 1)) - PlainSecondsAt_(grid_.ClockRealStart(clock))) /
           userScale;
}

bool SongTiming::TempoChangesInsideClock(uint32_t tick) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](uint32_t t, const TimeSegment& segment) { return t < segment.tick; });
    // The search passes over a segment that starts on tick itself, so only a change strictly
    // inside counts. For a clock from 480 to 500, a change at 490 does and one at 500 does not.
    return !grid_.IsUniform() || (it != segments_.end() && it->tick < grid_.Advance(tick));
}

void SongTiming::ClockFractions(uint32_t tick, std::span<double> out) const {
    double start = 0;
    double length = 0;
    double ticks = 0;
    if (grid_.IsUniform()) {
        start = SecondsAt(tick, 1.0);
        length = SecondsAt(grid_.Advance(tick), 1.0) - start;
        ticks = grid_.GetNominalTicksPerClock();
    } else {
        const uint64_t clock = grid_.ClockAt(tick);
        start = PlainSecondsAt_(grid_.ClockRealStart(clock));
        length = PlainSecondsAt_(grid_.ClockRealStart(clock + 1)) - start;
        ticks = grid_.RealTicksPerClock();
    }
    const double lead = double(grid_.ClockLead24(tick)) / 24.0;
    for (size_t k = 0; k < out.size(); ++k) {
        // At a steady tempo with 20-tick clocks, tick 5 gives 0.25. If the clock takes no time,
        // the share is counted in ticks instead, which avoids dividing by zero.
        out[k] = length > 0 ? (SecondsAt(tick + static_cast<uint32_t>(k), 1.0) - start) / length
                            : (double(k) + lead) / ticks;
    }
}

// Cuts the song wherever the tempo or a tempo scale may change and sums the time up to each cut,
// so that a lookup needs one search and one multiplication.
void SongTiming::BuildTimeSegments_() {
    // The cut at 0 gives every tick a segment, even in a song without tempos.
    std::vector<uint32_t> cuts = {0};
    for (const TL::Tempo& tempo : timeline_.GetTempos()) {
        cuts.push_back(tempo.tick());
    }
    for (const auto& span : tempoScales_) {
        cuts.push_back(span.start);
        cuts.push_back(span.end);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    segments_.clear();
    double seconds = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
        // Reading both values at the cut is enough, as they stay constant up to the next one. For
        // 500000 microseconds, 480 ticks and a scale of 2 a tick lasts 1/1920 of a second.
        const double perTick =
            MicrosecondsPerQuarterAt(cuts[i]) / 1e6 / ticksPerQuarter_ / EventTempoScaleAt(cuts[i]);
        segments_.push_back(TimeSegment{cuts[i], seconds, perTick});
        if (i + 1 < cuts.size()) {
            seconds += (cuts[i + 1] - cuts[i]) * perTick;
        }
    }
}

double SongTiming::SecondsAt(uint32_t tick, double userScale) const {
    if (!(userScale > 0) || !std::isfinite(userScale)) {
        userScale = 1.0;
    }
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](uint32_t t, const TimeSegment& segment) { return t < segment.tick; });
    if (it == segments_.begin()) {
        return 0.0;
    }
    --it;
    // With 500000 microseconds per quarter up to tick 960 and 250000 after it, the second segment
    // starts at 1.0 s, so tick 1440 at 480 per quarter is at 1.25 s, or 0.625 s at a user scale of
    // 2.
    return (it->secondsAtStart + (tick - it->tick) * it->secondsPerTick) / userScale;
}

double SongTiming::PlainSecondsAt_(double tick) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](double t, const TimeSegment& segment) { return t < double(segment.tick); });
    // A position before tick 0 has no segment and counts as time 0.
    if (it == segments_.begin()) {
        return 0.0;
    }
    --it;
    return it->secondsAtStart + (tick - double(it->tick)) * it->secondsPerTick;
}

double SongTiming::SecondsAtPosition(double tick, double userScale) const {
    if (!(userScale > 0) || !std::isfinite(userScale)) {
        userScale = 1.0;
    }
    return PlainSecondsAt_(tick) / userScale;
}

int SongTiming::EventTranspositionAt(uint32_t tick) const {
    int value = 0;
    for (const auto& span : transpositions_) {
        if (tick >= span.start && tick < span.end) {
            value = span.value;
        }
    }
    return value;
}

std::string SongTiming::KeyNameAt(uint32_t tick) const {
    const TL::Keys* key = LastAtOrBefore(timeline_.GetKeys(), tick);
    return key ? key->name() : "C";
}

std::string SongTiming::MeterTextAt(uint32_t tick) const {
    const TL::Meter* meter = LastAtOrBefore(timeline_.GetMeters(), tick);
    if (!meter) {
        // The same default as in BuildGrid_, which takes a quarter-note beat when no meter
        // applies.
        return "4/4";
    }
    return std::to_string(meter->numerator()) + "/" + std::to_string(meter->denominator());
}

// Relies on pages being in tick order, since the scan stops at the first later one.
int SongTiming::PageAt(uint32_t tick) const {
    int page = 0;
    for (const ridu_midi::PageStart& p : pages_) {
        if (p.tick > tick) {
            break;
        }
        page = p.page;
    }
    return page;
}

// Needs a tick on a clock boundary, as Build rounds the stored ones. If two caesuras round to the
// same clock the first in the list counts, and 0 also stands for no caesura.
uint32_t SongTiming::CaesuraValueAt(uint32_t tick) const {
    for (const CaesuraPoint& c : flow_.caesuras) {
        if (c.tick == tick) {
            return c.value;
        }
    }
    return 0;
}

std::string JoinNotices(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        // Puts a break between lines and none at the end, so no notices give an empty text.
        if (!text.empty()) {
            text += "\n";
        }
        text += line;
    }
    return text;
}

}  // namespace ridu_engine
