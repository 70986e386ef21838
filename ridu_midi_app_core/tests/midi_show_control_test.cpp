/*
 * Drives a MIDI show control over the demo show on a manual clock and checks how its tick
 * position, its buffers and its caesura state follow what a flow model answers. The flow tests
 * call Script, which loads a song, swaps in a ScriptedFlow and seeks to a start tick. The test
 * then queues answers by tick, calls AdvanceClock or FillMidiBuffer, and compares the queries the
 * flow recorded with the expected ones. The control owns the flow while the test keeps a plain
 * reference, so a reference from one Script call must not be used after the next. The remaining
 * tests use the demo songs' own flow, or no song at all.
 */
#include "ridu_midi_app_core/midi_show_control.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>

#include "demo_show/demo_show.h"
#include "ridu_core/cl_active_changelog.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_stream_collection.h"
#include "ridu_midi/user_controls.h"
#include "ridu_player_core/show_folder.h"
#include "ridu_security/cipher.h"

namespace {

// A flow model that answers what the test scripted and records what it was asked.
class ScriptedFlow : public ridu_engine::FlowModel {
public:
    std::map<uint32_t, std::deque<ControlEventSearchResult>> onAdvance;  // by current tick, used once each
    std::set<uint32_t> caesurasAt;                                      // met by a seek or jump to the tick
    // Left empty, ExpireFermata still removes the 'M' event but names no tick to move to.
    std::optional<uint32_t> expireTo;                                   // where an expiring skip moves to
    // Takes precedence over onAdvance: each query is answered with "ask again" from the same tick,
    // so the caller's loop gets no answer that would end it.
    bool alwaysAdvanceAgain = false;

    std::vector<std::pair<uint32_t, uint32_t>> advances;
    std::vector<uint32_t> seeks;
    int expiries = 0;
    LoopEventList loops;

    void Load(const ridu_engine::FlowSong&) override {}
    void Reset() override {}
    ControlEventSearchResult FindOnAdvance(uint32_t current, uint32_t target) override {
        advances.emplace_back(current, target);
        if (alwaysAdvanceAgain) {
            return {false, false, true, false, 0};
        }
        // The lookup creates an empty queue for a tick nobody scripted, which then gives the
        // default answer: nothing in the way. A scripted answer is therefore given once, and
        // asking again from the same tick finds the way free. That is what ends the "advance
        // again" row after two equal queries.
        auto& queue = onAdvance[current];
        if (queue.empty()) {
            return {};
        }
        ControlEventSearchResult result = queue.front();
        queue.pop_front();
        // The caesura belongs to the tick the query starts from, not to its target: scripted at
        // 1960 and asked for 1960 to 1980, it is pending at 1960.
        if (result.caesuraReached) {
            Meet_(current);
        }
        return result;
    }
    bool FindOnSeek(uint32_t tick, bool) override {
        seeks.push_back(tick);
        // A caesura already on the stack is not met again, so a seek back to the tick where the
        // output stopped does not stop it once more. The result tells whether any caesura is
        // pending, one met earlier included, not whether this seek met it.
        if (caesurasAt.count(tick) && !OnStack_(tick)) {
            Meet_(tick);
        }
        return pending_.has_value();
    }
    void ProcessLoopEventsAt(uint32_t tick) override {
        // An event at the tick itself counts as passed: a call with 1920 drops an event at 1920
        // and leaves one at 1930.
        while (!loops.IsEmpty() && loops.GetFirstLoopEvent().tickIndex <= tick) {
            loops.PopFirst();
        }
    }
    std::optional<uint32_t> ExpireFermata(uint32_t) override {
        ++expiries;
        // Only an 'M' event at the front of the list can expire; with another type in front
        // nothing changes. The tick argument plays no part, so the caller decides when the time
        // has come.
        if (loops.IsEmpty() || loops.GetFirstLoopEvent().type != 'M') {
            return std::nullopt;
        }
        loops.PopFirst();
        return expireTo;
    }
    LoopEventList& GetLoopEvents() override { return loops; }
    bool RequestExit(uint32_t) override { return false; }
    bool IsInVamp(uint32_t) const override { return false; }
    bool HasPendingCaesura() const override { return pending_.has_value(); }
    uint32_t GetPendingCaesuraTick() const override { return pending_.value_or(0); }
    void SetPendingCaesuraTick(uint32_t tick) override { pending_ = tick; }
    void ClearPendingCaesura() override { pending_.reset(); }
    bool HasCaesuraAtTick(uint32_t tick) const override { return caesurasAt.count(tick) != 0; }
    uint32_t GetCaesuraValue(uint32_t) const override { return 0; }
    const std::vector<CountdownCaesura>& GetCaesuraStack() const override { return stack_; }
    void ResetCaesuraState(uint32_t tick) override {
        // Caesuras at or after the tick are forgotten and can be met again, earlier ones stay met.
        // The pending one is dropped wherever it lies.
        std::erase_if(stack_, [tick](const CountdownCaesura& c) { return c.tick >= tick; });
        pending_.reset();
    }
    bool LastJumpWasVampRepeatOrCut() const override { return true; }
    bool TakeFermataCanceledCaesura() override { return false; }
    std::vector<ridu_engine::LoopStatus> GetLoopStatuses() const override { return {}; }
    uint64_t Version() const override { return 0; }

private:
    bool OnStack_(uint32_t tick) const {
        return std::any_of(stack_.begin(), stack_.end(), [tick](const CountdownCaesura& c) { return c.tick == tick; });
    }
    // Sets both halves of the caesura state. The pending tick can be cleared alone, and the stack
    // entry then still remembers that this tick was met.
    void Meet_(uint32_t tick) {
        pending_ = tick;
        stack_.push_back({tick, 0});
    }

    std::optional<uint32_t> pending_;
    std::vector<CountdownCaesura> stack_;
};

// Gives the base its streams and clock settings from objects the caller owns. Both are held by
// reference and must outlive the control. Of the last two callbacks one answers false and the
// other does nothing, so only the attacca callback can differ between tests.
class TestShowControl : public MidiShowControl {
public:
    TestShowControl(ActiveSongNumber& song, ridu_midi::ShowData& show, ridu_midi::UserControls& user,
                    ridu_midi::MidiClock& clock, ridu_midi::MidiStreamCollection& streams,
                    HowToPlayWithMidiClock& how, std::function<bool()> attacca)
        : MidiShowControl(song, show, user, clock, std::move(attacca), [] { return false; }, [] {}),
          streams_(streams),
          how_(how) {}
    ridu_midi::MidiStreamCollection& GetMidiStreams() override { return streams_; }
    HowToPlayWithMidiClock& GetHowToPlayWithMidiClock() override { return how_; }

private:
    ridu_midi::MidiStreamCollection& streams_;
    HowToPlayWithMidiClock& how_;
};

// The demo show's data with a MIDI show control over it, on the manual clock; the flow of the loaded song
// can be replaced by a script.
class ShowControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep parallel runs and the tests of one run out of each other's
        // folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("ridu_midi_show_control_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // The keys are new for each test, so writing and loading must use this same object.
        const ridu_sec::ShowKeyData keys{ridu_sec::GenerateRandomVector(32), ridu_sec::GenerateRandomVector(16),
                                         ridu_sec::GenerateRandomVector(16)};
        ridu_demo::WriteDemoShowFiles(folder_.string(), keys, {480, false});
        show_ = ridu_engine::LoadShowFolder(folder_.string(), keys);
        // Set through a static call, so the value outlives the fixture; clearing it keeps a change
        // log of an earlier test out of this one.
        ActiveChangeLogShared::Set(nullptr);
        for (const auto& song : show_.data->GetSongs()) {
            streams_.AddStream(song->GetSongNumber(), ridu_midi::MidiStream::FromSmf(song->GetSmf()));
        }
        how_ = std::make_unique<HowToPlayWithMidiClock>(*show_.data, user_, clock_);
        // The wrapper looks at attacca_ when it is called, not now, so a test can set or replace
        // it after SetUp. While it is unset the answer is false, meaning no next song was loaded.
        control_ = std::make_unique<TestShowControl>(song_, *show_.data, user_, clock_, streams_, *how_,
                                                     [this] { return attacca_ ? attacca_() : false; });
    }
    void TearDown() override {
        control_.reset();
        std::filesystem::remove_all(folder_);
    }

    void Load(const std::string& song) {
        // LoadSong takes no argument: the number has to be in the shared ActiveSongNumber before
        // the call.
        song_.Set(song);
        control_->LoadSong();
    }
    // Loads the song, scripts its flow and puts the position at tick.
    ScriptedFlow& Script(const std::string& song, uint32_t tick) {
        Load(song);
        auto flow = std::make_unique<ScriptedFlow>();
        // Taken before the move, since the unique_ptr is empty afterwards.
        ScriptedFlow& ref = *flow;
        control_->SetFlowModel(std::move(flow));
        // The test fills in the script after this function returns, so this seek finds no caesura.
        // The flow may still record it, which is why the list is cleared next.
        control_->SeekForLoadSong(tick);
        ref.seeks.clear();
        return ref;
    }

    std::filesystem::path folder_;
    ridu_engine::LoadedShow show_;
    ridu_midi::ManualMidiClock clock_;
    ridu_midi::UserControls user_;
    ridu_midi::MidiStreamCollection streams_;
    ActiveSongNumber song_;
    std::unique_ptr<HowToPlayWithMidiClock> how_;
    std::function<bool()> attacca_;
    // Declared last and so destroyed first, because it refers to the members above.
    std::unique_ptr<TestShowControl> control_;
};

// The fields in order: caesura reached, jump, ask again, stop at an event, and the tick the jump
// or the stop refers to.
ControlEventSearchResult Caesura() { return {true, false, false, false, 0}; }
ControlEventSearchResult Jump(uint32_t to) { return {false, true, false, false, to}; }
ControlEventSearchResult Again() { return {false, false, true, false, 0}; }
ControlEventSearchResult StopAt(uint32_t at) { return {false, false, false, true, at}; }

}  // namespace

TEST_F(ShowControlTest, AdvanceClockFollowsTheFlow) {
    // 96 clocks of 20 ticks each. A step of 0 stands for one clock, so the plain row ends at 1940.
    static constexpr uint32_t c = 1920;  // bar 2 of song 4, on the clock grid
    struct Row {
        const char* name;
        uint32_t step;
        std::function<void(ScriptedFlow&)> script;
        bool more;
        uint32_t tick;
        std::vector<std::pair<uint32_t, uint32_t>> advances;
        std::vector<uint32_t> seeks;
        bool pending;
    };
    // The recorded queries show how a step is resumed. After a jump a whole clock is played from
    // the new place: 1920 to 1940 is asked, the answer is 480, then 480 to 500 is asked. After a
    // stop inside the step the target stays: 1920 to 1940, then 1925 to 1940. A stop at or beyond
    // the target needs no second query. A loop event at 1940 in a 40-tick step leaves only 1940 to
    // 1960 to be asked.
    const Row rows[] = {
        {"nothing", 0, [](ScriptedFlow&) {}, true, c + 20, {{c, c + 20}}, {}, false},
        {"caesura at the position", 0, [](ScriptedFlow& f) { f.onAdvance[c].push_back(Caesura()); }, true, c,
         {{c, c + 20}}, {}, true},
        {"jump", 0, [](ScriptedFlow& f) { f.onAdvance[c].push_back(Jump(480)); }, true, 500,
         {{c, c + 20}, {480, 500}}, {480}, false},
        {"jump onto a caesura", 0,
         [](ScriptedFlow& f) {
             // The seek to 480 meets the caesura and ends the advance there, so the query from 480
             // to 500 of the plain jump row is missing.
             f.onAdvance[c].push_back(Jump(480));
             f.caesurasAt.insert(480);
         },
         true, 480, {{c, c + 20}}, {480}, true},
        {"advance again", 0, [](ScriptedFlow& f) { f.onAdvance[c].push_back(Again()); }, true, c + 20,
         {{c, c + 20}, {c, c + 20}}, {}, false},
        {"stop at an event inside", 0, [](ScriptedFlow& f) { f.onAdvance[c].push_back(StopAt(c + 5)); }, true,
         c + 20, {{c, c + 20}, {c + 5, c + 20}}, {}, false},
        {"stop at an event at the target", 0, [](ScriptedFlow& f) { f.onAdvance[c].push_back(StopAt(c + 20)); },
         true, c + 20, {{c, c + 20}}, {}, false},
        {"stop at an event beyond the target", 0,
         [](ScriptedFlow& f) { f.onAdvance[c].push_back(StopAt(c + 400)); }, true, c + 20, {{c, c + 20}}, {}, false},
        {"a step of several clocks", 60, [](ScriptedFlow&) {}, true, c + 60, {{c, c + 60}}, {}, false},
        {"loop event at the position itself", 0, [](ScriptedFlow& f) { f.loops.Insert({c, 'V'}); }, true, c + 20,
         {{c, c + 20}}, {}, false},
        {"loop event off the clock grid", 0, [](ScriptedFlow& f) { f.loops.Insert({c + 10, 'R'}); }, true, c + 20,
         {{c, c + 20}}, {}, false},
        {"loop event on the grid inside a longer step", 40, [](ScriptedFlow& f) { f.loops.Insert({c + 20, 'V'}); },
         true, c + 40, {{c + 20, c + 40}}, {}, false},
        {"skip expiring inside the step", 0,
         [](ScriptedFlow& f) {
             // The expiring skip moves the position before the flow is asked: no query starts at
             // 1920, the clock is played from 4800 to 4820, and the move is not reported to the
             // flow as a seek.
             f.loops.Insert({c + 10, 'M'});
             f.expireTo = 4800;
         },
         true, 4820, {{4800, 4820}}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new flow for each row, so queries and leftover answers of one row cannot reach the
        // next.
        ScriptedFlow& flow = Script("4", c);
        row.script(flow);
        EXPECT_EQ(control_->AdvanceClock(row.step), row.more);
        EXPECT_EQ(control_->GetTickIndex(), row.tick);
        EXPECT_EQ(flow.advances, row.advances);
        EXPECT_EQ(flow.seeks, row.seeks);
        EXPECT_EQ(control_->HasPendingCaesura(), row.pending);
    }
}

TEST_F(ShowControlTest, AnOffGridLoopEventIsMovedOntoTheNextClock) {
    ScriptedFlow& flow = Script("4", 1920);
    // Halfway between the clocks 1920 and 1940. The event must survive the advance and be moved up
    // to 1940, where a later step can still find it.
    flow.loops.Insert({1930, 'R'});
    control_->AdvanceClock(0);
    ASSERT_FALSE(flow.loops.IsEmpty());
    EXPECT_EQ(flow.loops.GetFirstLoopEvent().tickIndex, 1940u);
}

TEST_F(ShowControlTest, TheSongEndStopsTheAdvance) {
    Script("4", 0);
    const uint32_t end = control_->GetEndTickIndex();
    // At the end tick no further clock is left: the advance returns false and the position does
    // not run past the end.
    control_->SeekForLoadSong(end);
    EXPECT_FALSE(control_->AdvanceClock(0));
    EXPECT_EQ(control_->GetTickIndex(), end);
}

TEST_F(ShowControlTest, AFlowThatNeverMovesOnIsAnError) {
    ScriptedFlow& flow = Script("4", 1920);
    // The control has to give up by itself with a logic_error, as otherwise this call would never
    // return.
    flow.alwaysAdvanceAgain = true;
    EXPECT_THROW(control_->AdvanceClock(0), std::logic_error);
}

TEST_F(ShowControlTest, NothingPlaysBeforeASongIsLoaded) {
    ridu_midi::MidiBuffer buffer;
    EXPECT_THROW(control_->AdvanceClock(0), std::logic_error);
    EXPECT_THROW(control_->FillMidiBuffer(buffer), std::logic_error);
    EXPECT_THROW(control_->GetCurrentMidiStream(), std::logic_error);
    EXPECT_THROW(control_->GetFirstCaesuraStackTickIndex(), std::logic_error);
}

TEST_F(ShowControlTest, TicksPerClockIsTheQuarterDividedBy24) {
    struct Row {
        uint16_t ticksPerQuarter;
        uint32_t ticksPerClock;
    };
    // Whole-number division drops the rest: 100 / 24 gives 4, and 23 / 24 gives 0. A clock of 0
    // ticks would never move the position, so LoadSong has to refuse it, while building the
    // control still works.
    for (const Row row : {Row{480, 20}, Row{96, 4}, Row{100, 4}, Row{23, 0}}) {
        ridu_midi::ShowData show("t", row.ticksPerQuarter, {}, 0);
        HowToPlayWithMidiClock how(show, user_, clock_);
        TestShowControl control(song_, show, user_, clock_, streams_, how, nullptr);
        EXPECT_EQ(control.GetTicksPerClock(), row.ticksPerClock) << row.ticksPerQuarter;
        if (row.ticksPerClock == 0) {
            EXPECT_THROW(control.LoadSong(), std::logic_error);
        }
    }
}

TEST_F(ShowControlTest, TheLastBufferCarriesTheSongsTailAndEndsEveryNote) {
    Load("4");
    const uint32_t end = control_->GetEndTickIndex();
    // 200 ticks are ten clocks of 20. They give ten buffers, and the eleventh stands at the end
    // tick and carries the last-buffer flag.
    control_->SeekForLoadSong(end - 200);
    ridu_midi::MidiBuffer buffer;
    int buffers = 0;
    std::vector<ridu_midi::MidiMessage> sent;
    // The limit of 100 turns a last buffer that never comes into a failed check instead of an
    // endless loop.
    while (!buffer.GetIsLastBuffer() && buffers < 100) {
        buffer.Clear();
        buffer.SetIsFirstBuffer(buffers == 0);
        control_->FillMidiBuffer(buffer);
        ASSERT_TRUE(buffer.GetHasData());
        for (const auto& e : buffer.GetEvents()) {
            sent.push_back(e.message);
        }
        ++buffers;
    }
    EXPECT_TRUE(buffer.GetIsLastBuffer());
    EXPECT_EQ(buffers, 11) << "ten clocks, then the last buffer";
    EXPECT_EQ(buffer.GetTickIndex(), end);
    EXPECT_EQ(control_->GetCurrentMidiStream().GetSoundingNoteCount(), 0u);
    // Every note struck in the stretch is ended (notes struck before it may end too).
    std::map<std::pair<int, int>, int> balance;
    // Read in sending order. A note-off counts only while its note is open here, so the end of a
    // note struck before the stretch does not push the balance below zero and hide a later hanging
    // note.
    for (const auto& m : sent) {
        if (m.IsNoteOn()) {
            ++balance[{m.Channel(), m.Data1()}];
        } else if (m.IsNoteOff() && balance[{m.Channel(), m.Data1()}] > 0) {
            --balance[{m.Channel(), m.Data1()}];
        }
    }
    for (const auto& [note, open] : balance) {
        EXPECT_EQ(open, 0) << "channel " << note.first << " note " << note.second;
    }
}

TEST_F(ShowControlTest, AttaccaGoesOnInTheNextSongInTheSameBuffer) {
    struct Row {
        const char* name;
        bool loads;
        bool last;
    };
    for (const Row row : {Row{"next song loaded", true, false}, Row{"no next song", false, true}}) {
        SCOPED_TRACE(row.name);
        Load("1");  // runs on into song 2
        ASSERT_TRUE(control_->CurrentSongIsAttacca());
        const uint32_t end = control_->GetEndTickIndex();
        control_->SeekForLoadSong(end);
        // Holds row by reference and is valid only in this round; the next round replaces it
        // before filling a buffer.
        attacca_ = [&] {
            if (!row.loads) {
                return false;
            }
            // Runs while FillMidiBuffer is still at work, so the control must stand a song change
            // in the middle of its own call and go on with the new song's position and stream.
            Load("2");
            return true;
        };
        ridu_midi::MidiBuffer buffer;
        control_->FillMidiBuffer(buffer);
        EXPECT_TRUE(buffer.GetHasData());
        EXPECT_EQ(buffer.GetIsLastBuffer(), row.last);
        if (row.loads) {
            EXPECT_EQ(control_->GetSongNumber(), "2");
            // The buffer is stamped with the start of song 2, not the end of song 1, and already
            // holds the first clock, so the position is 20 ticks further on.
            EXPECT_EQ(buffer.GetTickIndex(), show_.data->GetSong("2").GetStartTick());
            EXPECT_EQ(control_->GetTickIndex(), buffer.GetTickIndex() + 20);
            EXPECT_EQ(control_->GetLastBufferTickIndex(), buffer.GetTickIndex());
        }
    }
}

TEST_F(ShowControlTest, ACaesuraStopsTheOutputAfterTheBufferBeforeIt) {
    ScriptedFlow& flow = Script("4", 1920);
    flow.onAdvance[1960].push_back(Caesura());
    ridu_midi::MidiBuffer buffer;
    std::vector<uint32_t> ticks;
    std::vector<bool> hasData;
    for (int i = 0; i < 5; ++i) {
        buffer.Clear();
        buffer.SetIsFirstBuffer(i == 0);
        control_->FillMidiBuffer(buffer);
        ticks.push_back(buffer.GetTickIndex());
        hasData.push_back(buffer.GetHasData());
    }
    EXPECT_EQ(hasData, (std::vector<bool>{true, true, true, false, false}));
    // Only the buffers with data are compared; the tick of an empty one is left open.
    EXPECT_EQ((std::vector<uint32_t>(ticks.begin(), ticks.begin() + 3)), (std::vector<uint32_t>{1920, 1940, 1960}));
    EXPECT_FALSE(control_->CheckCaesura(1920));
    // One clock before the caesura: 1960 - 20 = 1940. The check is true for that buffer alone, not
    // for the tick of the caesura.
    EXPECT_TRUE(control_->CheckCaesura(1940)) << "the output stops after the buffer before the caesura";
    EXPECT_FALSE(control_->CheckCaesura(1960));
}

TEST_F(ShowControlTest, ACaesuraMetInTheFirstBufferOfARunLeavesItWithoutData) {
    ScriptedFlow& flow = Script("4", 1920);
    // The jump lands on the caesura at 480 during the very first buffer. No earlier buffer exists
    // after which the output could stop, so this one stays empty.
    flow.onAdvance[1920].push_back(Jump(480));
    flow.caesurasAt.insert(480);
    ridu_midi::MidiBuffer buffer;
    buffer.SetIsFirstBuffer(true);
    control_->FillMidiBuffer(buffer);
    EXPECT_FALSE(buffer.GetHasData());
    EXPECT_TRUE(control_->HasPendingCaesura());
    control_->OnCaesuraStop();
    EXPECT_EQ(control_->GetTickIndex(), 480u);
    EXPECT_EQ(control_->GetArmTickIndex(), 480u);
    // A second run from the caesura's own tick must not be held up by the same caesura again.
    buffer.Clear();
    buffer.SetIsFirstBuffer(true);
    control_->FillMidiBuffer(buffer);
    EXPECT_TRUE(buffer.GetHasData());
    EXPECT_EQ(buffer.GetTickIndex(), 480u);
}

TEST_F(ShowControlTest, PickupBeatIsClearedByTheNextPulse) {
    Load("4");
    control_->StartListening();
    // Created after StartListening, so that whatever is sent there is not among the recorded
    // events.
    notify::EventRecorder events;
    control_->SendExpectsPickupBeat(3);
    EXPECT_TRUE(control_->GetExpectsPickupBeat());
    control_->ProcessConductorPulse();
    EXPECT_FALSE(control_->GetExpectsPickupBeat());
    // The second pulse finds the flag already cleared and must not send another "ClearPickupBeat";
    // the count of two events below depends on it.
    control_->ProcessConductorPulse();
    const auto flow = events.EventsOfKind(notify::EventKind::StatusFlowControl);
    ASSERT_EQ(flow.size(), 2u);
    EXPECT_EQ(flow[0], (notify::RecordedEvent{4, 3, "PickupBeat"}));
    EXPECT_EQ(flow[1], (notify::RecordedEvent{4, 0, "ClearPickupBeat"}));
}

TEST_F(ShowControlTest, HitCaesuraOutsideConductorModeOnlySetsTheAutoPilotFlagOnce) {
    Load("4");
    control_->ProcessHitCaesura();
    // Reading the flag also clears it, so the same call gives false right after. An extra read
    // anywhere would swallow the hit.
    EXPECT_TRUE(control_->GetHitCaesuraInAutoPilot());
    EXPECT_FALSE(control_->GetHitCaesuraInAutoPilot());
}
