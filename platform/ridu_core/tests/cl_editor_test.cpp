/*
 * Exercises the change-log editor through its public calls: adding, editing and deleting song
 * events, undo and redo, id suggestions, sound-effect instances, networks and stamps. Most tests
 * start from one populated editor whose song geometry is set first, then its song selected, then
 * its events added. Edits name their target with a copy of the event, and the tests read results
 * back through the map by id, the change log or the returned pointer. A table of refused edits
 * pairs an action with the exact message and checks that log and history stay as they were.
 */
#include "ridu_core/cl_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "cl_test_support.h"

namespace {

using cltest::Effect;

// Starts from the same "door" effect that FX1 holds and lets the callback alter it, so a row in
// the tables below differs from an acceptable effect just in the member it names.
CL::SfxProperties With(std::function<void(CL::SfxProperties&)> change) {
  CL::SfxProperties p = Effect("door");
  change(p);
  return p;
}

// Song "12" (ticks 480 to 96000, four beats of 480 ticks per bar) with one event of most kinds.
class EditorTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so edits made in one test do not reach
  // another.
  void SetUp() override { Populate(editor); }

  // Static, so that the table-driven tests can fill an editor of their own for each row. The order
  // matters: the song must be selected before events are added, since AddEvent refuses without a
  // selection. Several tests rely on the click being the last event added, because its code, 76,
  // is what GetEditedCodes reports right after set-up.
  static void Populate(CL::Editor& e) {
    e.SetSongGeometry(cltest::Geometry());
    e.SelectSongLogForEditing("12");
    e.AddEvent(CL::Vamp(1000, 2000, "V1", 2));
    e.AddEvent(CL::Repeat(3000, 5000, "R1", 2));
    e.AddEvent(CL::Caesura(6000, "CS1", 0));
    e.AddEvent(CL::Caesura(6500, "CS2", 0));
    e.AddEvent(CL::Marker(500, "Intro", "M1"));
    e.AddEvent(CL::Osc(7000, "O1", CL::OscProperties("/go", "NETWORK0")));
    e.AddEvent(CL::Sfx(8000, "FX1", Effect("door")));
    e.AddEvent(CL::SfxAmbient(8000, 9000, "AFX1", Effect("rain")));
    e.AddEvent(CL::Transpose(9000, 10000, "T1", 2));
    e.AddEvent(CL::TempoScale(9000, 10000, "TS1", 1.25));
    e.AddEvent(CL::Click(9000, 10000, "CL1", 4));
    // The empty id makes the editor assign one, here "sfx.1". The instance belongs to no song and
    // makes no history step, so it is absent from the events by id and the click stays the last
    // step.
    e.AddSoundEffect(CL::Sfx(0, "", Effect("bell")));
  }

  // Looks the event up afresh at each call, which matters after a deletion is undone, because the
  // event is then a new object. An unknown id throws a plain logic_error rather than dereferencing
  // the end iterator, and a handler for EditorError does not take it for a refusal.
  const cmn::RiduEvent& Stored(const std::string& id) const {
    const auto byId = editor.GetEventsByEventId();
    auto it = byId.find(id);
    if (it == byId.end()) throw std::logic_error("no stored event " + id);
    return *it->second;
  }

  // Declared after Stored, which is fine inside a class; the reference Stored returns points at an
  // event held by this editor, so it must not be used once that event is deleted.
  CL::Editor editor;
};

// ---- refusals ----

enum class Setup { Standard, ReadOnly, NoSelection, SongLeftTheShow };

// One refused edit: the state to prepare, the call that must throw, and the whole text expected
// from the exception. The name goes into the failure trace, so it should tell rows apart.
struct Refusal {
  const char* name;
  Setup setup;
  std::function<void(CL::Editor&)> act;
  std::string message;
};

// Counterpart of Stored for an editor that is not the fixture's. The map holds pointers, so the
// returned reference stays good after the map itself is gone. A mistyped id throws out_of_range
// from at(), which the refusal test does not catch as an EditorError.
const cmn::RiduEvent& Find(const CL::Editor& e, const std::string& id) { return *e.GetEventsByEventId().at(id); }

// Builds the rows in a function because they hold callbacks and joined strings. Values sit just
// beyond a limit where there is one: 501 for a count, 13 half steps, 0.49 and 2.01 for a tempo
// scale, tick 96001 for a song that ends at 96000. AllowedNeighboursAndLimits holds the accepted
// side of these limits, so a changed rule needs both tables changed.
std::vector<Refusal> Refusals() {
  // Ticks are unsigned, so a drag 50 ticks left of zero arrives as 4294967246. That lies far past
  // the song's end at 96000, and the bounds rule refuses it without a separate test for negative
  // numbers.
  constexpr uint32_t kMinus50 = static_cast<uint32_t>(-50);
  // Shared ending for vamps and repeats, which have the same range; the rows put "A vamp" or "A
  // repeat" in front of it.
  const std::string kCountRange = " count must be from 0 (endless) to 500.";
  return {
      {"read-only log", Setup::ReadOnly, [](CL::Editor& e) { e.AddEvent(CL::Marker(960, "x", "")); },
       "This event log was made by a newer version of the application; it can be played but not edited."},
      {"read-only log, networks", Setup::ReadOnly, [](CL::Editor& e) { e.UpdateNetworks({}); },
       "This event log was made by a newer version of the application; it can be played but not edited."},
      {"no song selected", Setup::NoSelection, [](CL::Editor& e) { e.AddEvent(CL::Marker(960, "x", "")); },
       "No song is selected for editing."},
      {"empty song number", Setup::Standard, [](CL::Editor& e) { e.SelectSongLogForEditing(""); },
       "No song is selected for editing."},
      {"unknown song", Setup::Standard, [](CL::Editor& e) { e.SelectSongLogForEditing("99"); },
       "Song 99 is not part of this show."},
      {"song left the show", Setup::SongLeftTheShow, [](CL::Editor& e) { e.AddEvent(CL::Marker(960, "x", "")); },
       "Song 12 is not part of this show."},
      {"edit of a missing id", Setup::Standard,
       [](CL::Editor& e) { e.EditEventIntValue(CL::Vamp(1000, 2000, "V9", 2), 3); },
       "This event is no longer in the event log of this song."},
      {"delete of a missing id", Setup::Standard, [](CL::Editor& e) { e.DeleteEvent(CL::Marker(500, "Intro", "M9")); },
       "This event is no longer in the event log of this song."},
      {"id of another kind", Setup::Standard,
       [](CL::Editor& e) { e.EditEventIntValue(CL::Repeat(1000, 2000, "V1", 2), 3); },
       "This event is no longer in the event log of this song."},
      {"float of a vamp", Setup::Standard, [](CL::Editor& e) { e.EditEventFloatValue(Find(e, "V1"), 1.5); },
       "This kind of event has no such value."},
      {"text of a vamp", Setup::Standard, [](CL::Editor& e) { e.EditEventStringValue(Find(e, "V1"), "x"); },
       "This kind of event has no such value."},
      {"int of a marker", Setup::Standard, [](CL::Editor& e) { e.EditEventIntValue(Find(e, "M1"), 1); },
       "This kind of event has no such value."},
      {"osc of a cue", Setup::Standard,
       [](CL::Editor& e) { e.EditEventOscPropertyValues(Find(e, "FX1"), CL::OscProperties("/a", "N")); },
       "This kind of event has no such value."},
      {"sfx of an osc cue", Setup::Standard,
       [](CL::Editor& e) { e.EditEventSFXPropertyValues(Find(e, "O1"), Effect("x")); },
       "This kind of event has no such value."},
      {"empty span", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Vamp(20000, 20000, "", 1)); },
       "The end must come after the start."},
      {"left edge past the end", Setup::Standard,
       [](CL::Editor& e) { e.EditEventStartEndValues(Find(e, "V1"), 2500, 0, true, false); },
       "The end must come after the start."},
      {"before the song", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Marker(100, "x", "")); },
       "The event must lie between the start and the end of the song."},
      {"past the song's end", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Vamp(95000, 96001, "", 1)); },
       "The event must lie between the start and the end of the song."},
      {"negative drag", Setup::Standard,
       [=](CL::Editor& e) { e.EditEventStartEndValues(Find(e, "M1"), kMinus50, kMinus50); },
       "The event must lie between the start and the end of the song."},
      {"vamps overlap", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Vamp(1500, 2500, "", 1)); },
       "This vamp overlaps another vamp."},
      {"vamp nested in a vamp", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Vamp(1200, 1800, "", 1)); },
       "This vamp overlaps another vamp."},
      {"transpositions overlap", Setup::Standard,
       [](CL::Editor& e) { e.AddEvent(CL::Transpose(9999, 12000, "", 1)); },
       "This transposition overlaps another transposition."},
      {"cut crosses a repeat", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Cut(4000, 6000, "", 0)); },
       "This cut crosses the edge of a repeat; flow events may nest but not cross."},
      {"moved vamp crosses a repeat", Setup::Standard,
       [](CL::Editor& e) { e.EditEventStartEndValues(Find(e, "V1"), 2500, 3500); },
       "This vamp crosses the edge of a repeat; flow events may nest but not cross."},
      {"skip crosses a vamp", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Fermata(500, 1500, "", 0)); },
       "This skip crosses the edge of a vamp; flow events may nest but not cross."},
      {"two caesuras at a tick", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Caesura(6000, "", 7)); },
       "There is already a caesura at this position."},
      {"caesura moved onto another", Setup::Standard,
       [](CL::Editor& e) { e.EditEventStartEndValues(Find(e, "CS2"), 6000, 6000); },
       "There is already a caesura at this position."},
      {"vamp count 501", Setup::Standard, [](CL::Editor& e) { e.EditEventIntValue(Find(e, "V1"), 501); },
       "A vamp" + kCountRange},
      {"vamp count -1", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Vamp(20000, 21000, "", -1)); },
       "A vamp" + kCountRange},
      {"repeat count 501", Setup::Standard, [](CL::Editor& e) { e.EditEventIntValue(Find(e, "R1"), 501); },
       "A repeat" + kCountRange},
      {"transposition 13", Setup::Standard, [](CL::Editor& e) { e.EditEventIntValue(Find(e, "T1"), 13); },
       "A transposition must be from -12 to +12 half steps."},
      {"transposition -13", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Transpose(20000, 21000, "", -13)); },
       "A transposition must be from -12 to +12 half steps."},
      {"tempo scale 0.49", Setup::Standard, [](CL::Editor& e) { e.EditEventFloatValue(Find(e, "TS1"), 0.49); },
       "A tempo scale must be from 50% to 200%."},
      {"tempo scale 2.01", Setup::Standard, [](CL::Editor& e) { e.EditEventFloatValue(Find(e, "TS1"), 2.01); },
       "A tempo scale must be from 50% to 200%."},
      {"tempo scale NaN", Setup::Standard,
       [](CL::Editor& e) { e.EditEventFloatValue(Find(e, "TS1"), std::numeric_limits<double>::quiet_NaN()); },
       "A tempo scale must be from 50% to 200%."},
      {"no click resolution", Setup::Standard, [](CL::Editor& e) { e.EditEventIntValue(Find(e, "CL1"), 0); },
       "No click resolution was chosen; this span offers none."},
      {"click resolution 33", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Click(20000, 21000, "", 33)); },
       "A click resolution must be from 1 to 32 clicks."},
      {"click resolution -1", Setup::Standard, [](CL::Editor& e) { e.EditEventIntValue(Find(e, "CL1"), -1); },
       "A click resolution must be from 1 to 32 clicks."},
      {"osc without slash", Setup::Standard,
       [](CL::Editor& e) { e.EditEventOscPropertyValues(Find(e, "O1"), CL::OscProperties("ridu/volume", "N")); },
       "An OSC command must start with \"/\"."},
      {"osc empty", Setup::Standard,
       [](CL::Editor& e) { e.AddEvent(CL::Osc(20000, "", CL::OscProperties("", "N"))); },
       "An OSC command must start with \"/\"."},
      {"osc without destination", Setup::Standard,
       [](CL::Editor& e) { e.AddEvent(CL::Osc(20000, "", CL::OscProperties("/go", ""))); },
       "Choose a network destination for this OSC cue."},
      {"cue without effect", Setup::Standard,
       [](CL::Editor& e) { e.AddEvent(CL::Sfx(20000, "", With([](auto& p) { p.effectId.clear(); }))); },
       "Choose a sound effect for this cue."},
      {"ambient without effect", Setup::Standard,
       [](CL::Editor& e) { e.EditEventSFXPropertyValues(Find(e, "AFX1"), CL::SfxProperties()); },
       "Choose a sound effect for this cue."},
      {"negative volume", Setup::Standard,
       [](CL::Editor& e) { e.EditEventSFXPropertyValues(Find(e, "FX1"), With([](auto& p) { p.volume = -0.01f; })); },
       "The sound effect's volume, pan or reverb is out of range."},
      {"infinite volume", Setup::Standard,
       [](CL::Editor& e) {
         // Infinity is not negative, so a check for volumes below zero would let it through; this
         // row needs a test of its own in the range rule.
         e.EditEventSFXPropertyValues(Find(e, "FX1"), With([](auto& p) { p.volume = INFINITY; }));
       },
       "The sound effect's volume, pan or reverb is out of range."},
      {"pan above 1", Setup::Standard,
       [](CL::Editor& e) { e.AddEvent(CL::SfxAmbient(20000, 21000, "", With([](auto& p) { p.pan = 1.01f; }))); },
       "The sound effect's volume, pan or reverb is out of range."},
      {"reverb NaN", Setup::Standard,
       [](CL::Editor& e) { e.EditEventSFXPropertyValues(Find(e, "FX1"), With([](auto& p) { p.reverb = NAN; })); },
       "The sound effect's volume, pan or reverb is out of range."},
      {"repeats -2", Setup::Standard,
       [](CL::Editor& e) { e.AddSoundEffect(CL::Sfx(0, "", With([](auto& p) { p.repeats = -2; }))); },
       "The sound effect's volume, pan or reverb is out of range."},
      {"duplicate event id", Setup::Standard, [](CL::Editor& e) { e.AddEvent(CL::Marker(960, "x", "V1")); },
       "An event with the id \"V1\" already exists in this song."},
      {"duplicate instance id", Setup::Standard,
       [](CL::Editor& e) { e.AddSoundEffect(CL::Sfx(0, "sfx.1", Effect("x"))); },
       "A sound effect with the id \"sfx.1\" already exists."},
      {"unknown instance", Setup::Standard, [](CL::Editor& e) { e.DeleteSoundEffect("sfx.3"); },
       "The sound effect \"sfx.3\" was not found."},
      {"two networks with one id", Setup::Standard,
       [](CL::Editor& e) {
         // The names and ports differ and the ids are equal, so it is the id alone that makes
         // these two clash.
         e.UpdateNetworks({CL::NetworkPath("a", "x", "127.0.0.1", 1), CL::NetworkPath("b", "x", "127.0.0.1", 2)});
       },
       "Two network destinations have the id \"x\"."},
      {"network without id", Setup::Standard,
       [](CL::Editor& e) { e.UpdateNetworks({CL::NetworkPath("a", "", "127.0.0.1", 1)}); },
       "A network destination needs an id."},
  };
}

// Runs each row on an editor of its own, so no row sees what another did. Besides the message it
// compares log, undo state and last edited codes with those taken before the call: a refusal has
// to come before anything is stored or recorded.
TEST_F(EditorTest, RefusalsChangeNothingAndSayWhy) {
  for (const Refusal& row : Refusals()) {
    SCOPED_TRACE(row.name);
    CL::Editor e;
    switch (row.setup) {
      case Setup::NoSelection:
        // Geometry without a selection, so the refusal comes from the missing song and not from an
        // unknown one.
        e.SetSongGeometry(cltest::Geometry());
        break;
      case Setup::ReadOnly: {
        Populate(e);
        // Takes the body of a normal log and wraps it in a file whose minor format number is one
        // higher. Loading that gives a log that can be read but not edited. Replacing the log also
        // clears the history, so couldUndo is false for these rows.
        const std::string body = CL::internal::EncodeChangeLogBody(e.GetChangeLog());
        e.ReplaceChangeLog(CL::ChangeLog(cltest::FileBytes(CL::ChangeLog::kFormatMajor,
                                                           CL::ChangeLog::kFormatMinor + 1, body),
                                         cltest::Key1(), cltest::Key2()));
        break;
      }
      case Setup::SongLeftTheShow: {
        Populate(e);
        // Song 12 is still selected when the new geometry arrives with song 13 alone. The edit
        // must therefore check the song against the current geometry, not just when the song is
        // selected.
        auto smaller = std::make_shared<CL::SongGeometryTable>();
        smaller->SetSong("13", CL::SongBounds{0, 100}, {});
        e.SetSongGeometry(smaller);
        break;
      }
      case Setup::Standard:
        Populate(e);
        break;
    }
    const CL::ChangeLog before = e.GetChangeLog();
    const bool couldUndo = e.CanUndo();
    // GetEditedCodes throws on an empty history, so it is asked for its codes only when there is a
    // step to undo; otherwise an empty list stands in and is not compared.
    const auto editedBefore = couldUndo ? e.GetEditedCodes() : std::vector<int>{};
    try {
      row.act(e);
      // Records the failure without leaving the loop, so the state checks below and the rows after
      // this one still run.
      ADD_FAILURE() << "not refused";
    } catch (const CL::EditorError& error) {
      EXPECT_EQ(error.what(), row.message);
    }
    EXPECT_EQ(e.GetChangeLog(), before);
    EXPECT_EQ(e.CanUndo(), couldUndo);
    // A refusal made by applying the edit and then undoing it would leave a step to redo; this
    // line would show it.
    EXPECT_FALSE(e.CanRedo());
    if (couldUndo) {
      EXPECT_EQ(e.GetEditedCodes(), editedBefore);
    }
  }
}

// The accepted side of the refusal table. Spans may touch, since an end is not part of the span: a
// vamp from 2000 to 2500 follows V1, which ends at 2000. Flow events may contain one another and
// may share edges, as the cut from 3000 to 5000 does with R1. Markers, cues and ambient effects
// have no rule against sharing a position.
TEST_F(EditorTest, AllowedNeighboursAndLimits) {
  const std::vector<std::pair<const char*, std::function<void(CL::Editor&)>>> allowed = {
      {"vamps touching", [](CL::Editor& e) { e.AddEvent(CL::Vamp(2000, 2500, "", 1)); }},
      {"vamp nested in a repeat", [](CL::Editor& e) { e.AddEvent(CL::Vamp(3500, 4000, "", 0)); }},
      {"cut sharing a repeat's edges", [](CL::Editor& e) { e.AddEvent(CL::Cut(3000, 5000, "", 0)); }},
      {"repeat around a vamp", [](CL::Editor& e) { e.AddEvent(CL::Repeat(900, 2100, "", 500)); }},
      {"skip touching a vamp", [](CL::Editor& e) { e.AddEvent(CL::Fermata(500, 1000, "", 0)); }},
      {"two markers at a tick, one empty", [](CL::Editor& e) { e.AddEvent(CL::Marker(500, "", "")); }},
      {"caesura on a marker", [](CL::Editor& e) { e.AddEvent(CL::Caesura(500, "", 4000000000u)); }},
      {"cues sharing a tick",
       [](CL::Editor& e) {
         // O1 already sits at tick 7000, so after these three calls four cues share it. Only
         // caesuras are refused for sharing a tick.
         e.AddEvent(CL::Sfx(7000, "", Effect("a")));
         e.AddEvent(CL::Osc(7000, "", CL::OscProperties("/b", "N")));
         e.AddEvent(CL::Osc(7000, "", CL::OscProperties("/c", "N")));
       }},
      {"ambient effects overlapping", [](CL::Editor& e) { e.AddEvent(CL::SfxAmbient(8500, 9500, "", Effect("w"))); }},
      {"events at the song's edges",
       [](CL::Editor& e) {
         // Both bounds belong to the song: a marker may stand on 480 or on 96000, and a span may
         // end on 96000.
         e.AddEvent(CL::Marker(480, "first", ""));
         e.AddEvent(CL::Marker(96000, "last", ""));
         e.AddEvent(CL::Vamp(95000, 96000, "", 1));
       }},
      {"limits of values",
       [](CL::Editor& e) {
         // Goes to both ends of each range. V1 starts at 2, T1 at 2, TS1 at 1.25 and CL1 at 4, so
         // none of these calls is a change to the same value, which would pass without storing
         // anything.
         e.EditEventIntValue(Find(e, "V1"), 0);
         e.EditEventIntValue(Find(e, "V1"), 500);
         e.EditEventIntValue(Find(e, "T1"), -12);
         e.EditEventIntValue(Find(e, "T1"), 12);
         e.EditEventFloatValue(Find(e, "TS1"), 0.5);
         e.EditEventFloatValue(Find(e, "TS1"), 2.0);
         e.EditEventIntValue(Find(e, "CL1"), 1);
         e.EditEventIntValue(Find(e, "CL1"), 32);
         e.EditEventSFXPropertyValues(Find(e, "FX1"), With([](auto& p) {
                                        p.volume = 0.0f;
                                        p.pan = 1.0f;
                                        p.reverb = 0.0f;
                                        // Minus one is the lowest repeat number accepted; minus
                                        // two is a row in the refusal table.
                                        p.repeats = -1;
                                      }));
       }},
      {"cut and skip carry a value", [](CL::Editor& e) {
         // The id given here is kept as it is, which lets the next line find the cut by "C".
         e.AddEvent(CL::Cut(20000, 21000, "C", 0));
         e.EditEventIntValue(Find(e, "C"), 7);
       }},
  };
  for (const auto& [name, act] : allowed) {
    SCOPED_TRACE(name);
    CL::Editor e;
    Populate(e);
    // The callback's edits run in order on one editor, so a later call in a row is checked against
    // what the earlier ones stored.
    EXPECT_NO_THROW(act(e));
  }
}

// The rules the editor refuses edits by, run over a log as it was loaded: the first of two clashing events
// passes and is what later events are checked against; each refused event is named once with the refusal's
// text, a value rule before a position rule.
TEST(LoadedEventRulesTest, EachBreakingEventIsFoundOnceWithTheRefusalText) {
  // Insert puts events in without the editor's checks, which is how a log can hold clashing events
  // at all. The bounds used below are 0 to 3840, so M1 at 5000 is outside. C1 from 480 to 1920
  // starts inside V1, which ends at 960, and ends outside it, so the two cross.
  CL::SongLog log("1");
  log.Insert(CL::Vamp(0, 960, "V1", 1));
  log.Insert(CL::Vamp(480, 1440, "V2", 1));            // overlaps V1
  log.Insert(CL::Cut(480, 1920, "C1", 0));             // crosses V1
  log.Insert(CL::Fermata(0, 1920, "SK1", 0));          // holds V1 whole: nesting is allowed
  log.Insert(CL::Transpose(0, 960, "T1", 13));         // value, and nothing else
  log.Insert(CL::Caesura(960, "CS1", 0));
  log.Insert(CL::Caesura(960, "CS2", 0));              // second at the tick
  log.Insert(CL::Marker(5000, "late", "M1"));          // after the song's end
  log.Insert(CL::Repeat(960, 480, "R1", 1));           // end before start
  log.Insert(CL::Marker(100, "fine", "M2"));
  std::map<std::string, std::pair<CL::EventRuleBreak::Kind, std::string>> found;
  for (const CL::EventRuleBreak& b : CL::FindRuleBreaks(log, CL::SongBounds{0, 3840})) {
    // The emplace fails if an id is already in the map, so a second report for the same event
    // fails here. Collecting into a map also makes the comparison independent of the order in
    // which breaks are reported.
    EXPECT_TRUE(found.emplace(b.event->EventId(), std::make_pair(b.kind, b.text)).second) << b.event->EventId();
  }
  using Kind = CL::EventRuleBreak::Kind;
  const std::map<std::string, std::pair<Kind, std::string>> expected = {
      {"V2", {Kind::Position, "This vamp overlaps another vamp."}},
      {"C1", {Kind::Position, "This cut crosses the edge of a vamp; flow events may nest but not cross."}},
      {"T1", {Kind::Value, "A transposition must be from -12 to +12 half steps."}},
      {"CS2", {Kind::Position, "There is already a caesura at this position."}},
      {"M1", {Kind::Position, "The event must lie between the start and the end of the song."}},
      {"R1", {Kind::Position, "The end must come after the start."}},
  };
  EXPECT_EQ(found, expected);
}

// With no geometry there is nothing to check song numbers or ticks against, so the marker at the
// highest 32-bit tick is taken. The order of start and end needs no geometry and is still
// enforced: 100 to 50 is refused.
TEST(EditorWithoutGeometryTest, BoundsAreNotCheckedAndAnySongIsTaken) {
  CL::Editor e;
  e.SelectSongLogForEditing("whatever");
  EXPECT_NO_THROW(e.AddEvent(CL::Marker(0, "x", "")));
  EXPECT_NO_THROW(e.AddEvent(CL::Marker(UINT32_MAX, "y", "")));
  EXPECT_THROW(e.AddEvent(CL::Vamp(100, 50, "", 1)), CL::EditorError);
}

// ---- editing in place ----

TEST_F(EditorTest, EditsKeepTheStoredAddressAndMatchCopies) {
  // Holds the address of the stored event to show that edits, undo and redo of a modification
  // change the object in place. Code that keeps such a pointer can go on using it as long as the
  // event is not deleted.
  const cmn::RiduEvent* stored = &Stored("V1");
  const CL::Vamp panelCopy(1000, 2000, "V1", 2);
  EXPECT_EQ(editor.EditEventStartEndValues(panelCopy, 1100, 2100), stored);
  // The same (now stale) copy still finds its event: the id decides.
  EXPECT_EQ(editor.EditEventIntValue(panelCopy, 5), stored);
  EXPECT_EQ(stored->start(), 1100u);
  EXPECT_EQ(stored->end(), 2100u);
  EXPECT_EQ(stored->int_value(), 5);
  // Two undos take back the count and then the position, so the event equals the first copy again.
  // The single redo brings back the position alone, hence start 1100.
  editor.Undo();
  editor.Undo();
  EXPECT_EQ(&Stored("V1"), stored);
  EXPECT_EQ(*stored, panelCopy);
  editor.Redo();
  EXPECT_EQ(&Stored("V1"), stored);
  EXPECT_EQ(stored->start(), 1100u);
}

TEST_F(EditorTest, ASlicedCopyFindsItsEvent) {
  // Copying into the base type cuts off the derived part, so the lookup cannot depend on the
  // dynamic type. The base object itself carries the id and the OSC properties.
  const cmn::RiduEvent sliced = Stored("O1");  // a CL::Osc held as the base type
  const cmn::RiduEvent* result = editor.EditEventOscPropertyValues(sliced, CL::OscProperties("/next", "NETWORK1"));
  EXPECT_EQ(result, &Stored("O1"));
  EXPECT_EQ(result->osc_properties().Message(), "/next");
}

TEST_F(EditorTest, SharedIdsAreMatchedByValue) {
  CL::ChangeLog log;
  auto& song = log.GetOrCreateSongLog("12");
  // AddEvent would refuse the second "M", so the events go straight into the log. When an id
  // occurs twice, the id alone no longer decides: the copy is compared by value first, then by
  // start and end. The copy at 800 matches neither event and is refused.
  song.Insert(CL::Marker(600, "a", "M"));
  song.Insert(CL::Marker(700, "b", "M"));
  editor.ReplaceChangeLog(log);
  const auto* second = editor.GetSelectedSongLog()->GetMarkers()[1].get();
  EXPECT_EQ(editor.EditEventStringValue(CL::Marker(700, "b", "M"), "c"), second);
  EXPECT_EQ(second->value(), "c");
  // A stale copy of a shared id falls back to start and end.
  EXPECT_EQ(editor.EditEventStringValue(CL::Marker(700, "b", "M"), "d"), second);
  EXPECT_THROW(editor.EditEventStringValue(CL::Marker(800, "z", "M"), "e"), CL::EditorError);
}

TEST_F(EditorTest, EdgeDragsKeepTheOtherStoredEdge) {
  const CL::Vamp drifted(999, 1999, "V1", 2);  // what a pixel-truncated drag reports
  // The two flags say which edges were dragged. Here the start is taken and the reported end,
  // 1999, is ignored, so the stored 2000 stays. Without this, dragging one edge would shift the
  // other by a tick.
  editor.EditEventStartEndValues(drifted, 900, 1999, true, false);
  EXPECT_EQ(Stored("V1").start(), 900u);
  EXPECT_EQ(Stored("V1").end(), 2000u);
  // The mirrored case: the reported start of 899 is dropped and the 900 from the first drag
  // remains.
  editor.EditEventStartEndValues(drifted, 899, 2400, false, true);
  EXPECT_EQ(Stored("V1").start(), 900u);
  EXPECT_EQ(Stored("V1").end(), 2400u);
  // Without flags both edges are taken, which is what moving the whole event needs.
  editor.EditEventStartEndValues(drifted, 950, 1950);
  EXPECT_EQ(Stored("V1").start(), 950u);
  EXPECT_EQ(Stored("V1").end(), 1950u);
}

TEST_F(EditorTest, PointEventsNeverTakeAnEnd) {
  // An end passed for a point event is dropped and stored as 0, both when it is moved and when it
  // is added. A caller can therefore pass the same pair of ticks for any kind of event.
  const auto* osc = editor.EditEventStartEndValues(Stored("O1"), 7100, 7900);
  EXPECT_EQ(osc->start(), 7100u);
  EXPECT_EQ(osc->end(), 0u);
  const auto* added = editor.AddEvent(cmn::RiduEvent(codes::kMarker, 700, 900, "M7"));
  EXPECT_EQ(added->end(), 0u);
}

TEST_F(EditorTest, ForeignKindsAreNotStored) {
  // Code 1 is not a kind the change log stores. AddEvent answers with an EditorError, while
  // GetSuggestedEventIdAtTick throws invalid_argument for the same code.
  EXPECT_THROW(editor.AddEvent(cmn::RiduEvent(1, 1000, 0, "x")), CL::EditorError);
}

// ---- history ----

TEST_F(EditorTest, MixedSequenceUndoesToTheStartAndRedoesToTheEnd) {
  const CL::ChangeLog start = editor.GetChangeLog();
  // The steps are callbacks so that Stored runs when a step is due and sees what the earlier steps
  // left. The order matters: marker M1 can be added again only because its deletion has freed the
  // id.
  const std::vector<std::function<void()>> steps = {
      [&] { editor.AddEvent(CL::Vamp(20000, 21000, "", 3)); },
      [&] { editor.EditEventStartEndValues(Stored("R1"), 2500, 5500); },
      [&] { editor.EditEventIntValue(Stored("R1"), 7); },
      [&] { editor.DeleteEvent(Stored("M1")); },
      [&] { editor.EditEventFloatValue(Stored("TS1"), 0.75); },
      [&] { editor.EditEventStringValue(Stored("V1"), "x"); },  // refused: makes no step
      [&] { editor.EditEventSFXPropertyValues(Stored("FX1"), Effect("bang")); },
      [&] { editor.EditEventOscPropertyValues(Stored("O1"), CL::OscProperties("/stop", "NETWORK0")); },
      [&] { editor.AddEvent(CL::Marker(500, "Intro", "M1")); },
      [&] { editor.EditEventStartEndValues(Stored("CS1"), 6100, 0); },
  };
  size_t made = 0;
  for (const auto& step : steps) {
    try {
      step();
      ++made;
    } catch (const CL::EditorError&) {
    }
  }
  // Nine of the ten steps must succeed. The catch above would otherwise hide a step refused by
  // mistake, and the undo count would still match.
  ASSERT_EQ(made, steps.size() - 1);
  const CL::ChangeLog end = editor.GetChangeLog();
  ASSERT_NE(end, start);

  // Undo back to the start of this test; the set-up's own steps stay.
  for (size_t i = 0; i < made; ++i) editor.Undo();
  EXPECT_EQ(editor.GetChangeLog(), start);
  for (size_t i = 0; i < made; ++i) editor.Redo();
  EXPECT_EQ(editor.GetChangeLog(), end);
  EXPECT_FALSE(editor.CanRedo());
}

TEST_F(EditorTest, UndoingADeletionBringsTheEventBackForLaterSteps) {
  // A copy, not a reference, because the deletion below ends the life of the stored object.
  const cmn::RiduEvent original = Stored("R1");
  editor.EditEventIntValue(Stored("R1"), 3);
  editor.DeleteEvent(Stored("R1"));
  editor.Undo();  // the deletion: a new object
  // The change to 3 was made on the object that was deleted. Undoing it must find the event that
  // now stands in its place, so a history step cannot rely on the old address.
  editor.Undo();  // the modification, applied to that new object
  EXPECT_EQ(Stored("R1"), original);
  editor.Redo();
  editor.Redo();
  EXPECT_EQ(editor.GetEventsByEventId().count("R1"), 0u);
}

TEST_F(EditorTest, NoOpChangesMakeNoStep) {
  // Leaves a repeat's step, code 65, on top of the history. If one of the unchanged vamp or effect
  // edits below made a step, the codes on top would differ.
  editor.EditEventIntValue(Stored("R1"), 9);
  ASSERT_EQ(editor.GetEditedCodes(), std::vector<int>{65});
  editor.EditEventIntValue(Stored("V1"), Stored("V1").int_value());
  editor.EditEventStartEndValues(Stored("V1"), 1000, 2000);
  editor.EditEventSFXPropertyValues(Stored("FX1"), Stored("FX1").sfx_properties());
  EXPECT_EQ(editor.GetEditedCodes(), std::vector<int>{65});
  const auto undone = editor.Undo();
  ASSERT_EQ(undone.size(), 1u);
  EXPECT_EQ(undone.front().code, 65);
}

TEST_F(EditorTest, UndoAndRedoReportWhatTheyTouched) {
  editor.AddEvent(CL::Marker(960, "m", "M2"));
  editor.DeleteEvent(Stored("CL1"));
  // Two steps were made, but the answer covers the last one alone, the deleted click.
  EXPECT_EQ(editor.GetEditedCodes(), std::vector<int>{76});

  auto undone = editor.Undo();
  ASSERT_EQ(undone.size(), 1u);
  // The item describes the step as it was first made, not its reversal: undoing a deletion still
  // reports Delete, with the removed event in before and nothing in after.
  EXPECT_EQ(undone.front().action, CL::HistoryItem::Action::Delete);
  EXPECT_EQ(undone.front().songNumber, "12");
  ASSERT_NE(undone.front().before, nullptr);
  EXPECT_EQ(undone.front().before->EventId(), "CL1");
  EXPECT_EQ(undone.front().after, nullptr);
  auto more = editor.Undo();
  undone.splice(undone.end(), more);
  // The list holds the click, 76, ahead of the marker, 69, because undo runs backwards; the codes
  // come out in ascending order. Redo then starts with the older step, the marker.
  EXPECT_EQ(CL::GetAffectedCodes(undone), (std::vector<int>{69, 76}));
  EXPECT_EQ(CL::GetAffectedCodes(editor.Redo()), std::vector<int>{69});
}

TEST(EditorHistoryTest, EmptyHistoryThrowsItsOwnError) {
  CL::Editor e;
  EXPECT_FALSE(e.CanUndo());
  EXPECT_FALSE(e.CanRedo());
  EXPECT_THROW(e.Undo(), CL::EditorHistoryNoActionError);
  EXPECT_THROW(e.Redo(), CL::EditorHistoryNoActionError);
  EXPECT_THROW(e.GetEditedCodes(), CL::EditorHistoryNoActionError);
  e.SelectSongLogForEditing("1");
  // Selecting a song makes no step, so the error stays the same. GetAffectedCodes, by contrast,
  // answers an empty list with an empty result.
  EXPECT_THROW(e.GetEditedCodes(), CL::EditorHistoryNoActionError);
  EXPECT_TRUE(CL::GetAffectedCodes({}).empty());
}

TEST_F(EditorTest, EachSongKeepsItsOwnStacksAndANewEditClearsRedo) {
  editor.SelectSongLogForEditing("13");
  EXPECT_FALSE(editor.CanUndo());
  editor.AddEvent(CL::Marker(10, "thirteen", ""));
  editor.AddEvent(CL::Marker(20, "again", ""));
  editor.Undo();
  EXPECT_TRUE(editor.CanRedo());

  editor.SelectSongLogForEditing("12");
  EXPECT_TRUE(editor.CanUndo());
  EXPECT_FALSE(editor.CanRedo());
  EXPECT_EQ(editor.GetEditedCodes(), std::vector<int>{76});  // the set-up's last step in song 12
  // Undo acts on the selected song alone: it removes the click of song 12 and leaves song 13 with
  // the one marker that was not undone there.
  editor.Undo();
  EXPECT_EQ(editor.GetEventsByEventId().count("CL1"), 0u);
  EXPECT_EQ(editor.GetChangeLog().GetSongLog("13")->GetMarkers().size(), 1u);

  editor.SelectSongLogForEditing("13");
  // The step undone earlier in song 13 survived the visit to song 12. Only the new marker in song
  // 13 drops it.
  EXPECT_TRUE(editor.CanRedo());
  editor.AddEvent(CL::Marker(30, "new", ""));
  EXPECT_FALSE(editor.CanRedo());
}

TEST_F(EditorTest, ReplacingTheChangeLogClearsHistoryAndKeepsTheSong) {
  // Old steps refer to events the new log does not have, so they must go. The selection stays, and
  // song 12 has an empty log rather than a null one even though the new change log was empty.
  editor.ReplaceChangeLog(CL::ChangeLog());
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_EQ(editor.GetSelectedSongNumber(), "12");
  ASSERT_NE(editor.GetSelectedSongLog(), nullptr);
  EXPECT_TRUE(editor.GetSelectedSongLog()->IsEmpty());
}

// ---- ids ----

TEST_F(EditorTest, SuggestedIdsUseBarAndBeatAndSkipTakenOnes) {
  // Tick 23040 is bar 13, beat 1; tick 23520 is bar 13, beat 2.
  EXPECT_EQ(editor.GetSuggestedEventIdAtTick(23040, codes::kVamp), "V13.1");
  // A tick inside a beat counts as that beat: 23600 lies between 23520 and 24000. Bars count from
  // tick 0, not from the song's start at 480: 23040 is 48 beats of 480, or twelve full bars.
  EXPECT_EQ(editor.GetSuggestedEventIdAtTick(23600, codes::kMarker), "M13.2");
  EXPECT_EQ(editor.GetSuggestedEventIdAtTick(23040, codes::kVamp), "V13.1");  // nothing consumed
  editor.AddEvent(CL::Vamp(23040, 23500, "", 1));
  EXPECT_TRUE(editor.GetEventsByEventId().count("V13.1"));
  EXPECT_EQ(editor.GetSuggestedEventIdAtTick(23040, codes::kVamp), "V13.1-2");
  editor.AddEvent(CL::Vamp(23500, 24000, "V13.1-2", 1));
  // Tick 23100 is still in the first beat, so the base is V13.1 again. That id and V13.1-2 are
  // taken, which leaves V13.1-3.
  EXPECT_EQ(editor.GetSuggestedEventIdAtTick(23100, codes::kVamp), "V13.1-3");
  EXPECT_THROW(editor.GetSuggestedEventIdAtTick(0, 1), std::invalid_argument);
}

TEST(EditorIdTest, WithoutGeometryIdsUseTicks) {
  CL::Editor e;
  // With no geometry there are no bars or beats, so the tick itself becomes the number in the id,
  // and a repeated id gets the same "-2" ending.
  e.SelectSongLogForEditing("3");
  EXPECT_EQ(e.GetSuggestedEventIdAtTick(11520, codes::kVamp), "V11520");
  const auto* cue = e.AddEvent(CL::Sfx(11520, "", Effect("a")));
  EXPECT_EQ(cue->EventId(), "FX11520");
  EXPECT_EQ(e.AddEvent(CL::Sfx(11520, "", Effect("b")))->EventId(), "FX11520-2");
}

TEST_F(EditorTest, EventsByIdCoverTheSelectedSongOnly) {
  const auto byId = editor.GetEventsByEventId();
  // Eleven events from the set-up; the instance "sfx.1" is not among them. An editor with no song
  // selected gives an empty map instead of throwing.
  EXPECT_EQ(byId.size(), 11u);
  EXPECT_EQ(byId.at("AFX1")->start(), 8000u);
  EXPECT_EQ(byId.at("AFX1")->end(), 9000u);
  editor.SelectSongLogForEditing("13");
  EXPECT_TRUE(editor.GetEventsByEventId().empty());
  EXPECT_TRUE(CL::Editor().GetEventsByEventId().empty());
}

// ---- sound-effect instances, attacca, networks ----

TEST_F(EditorTest, InstanceIdsNeverComeBack) {
  // Asking twice gives the same answer, so a preview does not use up a number.
  EXPECT_EQ(editor.PreviewNextSfxEventId(), "sfx.2");
  EXPECT_EQ(editor.PreviewNextSfxEventId(), "sfx.2");
  const std::string id = "sfx." + editor.GetNextSfxEventIdSuffix();
  EXPECT_EQ(id, "sfx.2");
  EXPECT_EQ(editor.AddSoundEffect(CL::Sfx(0, id, Effect("x")))->EventId(), "sfx.2");
  EXPECT_EQ(editor.AddSoundEffect(CL::Sfx(0, "", Effect("y")))->EventId(), "sfx.3");
  editor.DeleteSoundEffect("sfx.3");
  // Number 3 is not given out again after its deletion, so an old reference to "sfx.3" cannot come
  // to mean a different effect.
  EXPECT_EQ(editor.PreviewNextSfxEventId(), "sfx.4");
  // An id chosen by the caller moves the numbering on: after "sfx.10" the next is 11, and the gap
  // from 4 to 9 is not filled.
  EXPECT_EQ(editor.AddSoundEffect(CL::Sfx(0, "sfx.10", Effect("z")))->EventId(), "sfx.10");
  EXPECT_EQ(editor.PreviewNextSfxEventId(), "sfx.11");
  EXPECT_EQ(editor.GetEditedCodes(), std::vector<int>{76});  // instances are not part of the history
}

TEST_F(EditorTest, DeletingInstancesWhileLoopingOverThem) {
  editor.AddSoundEffect(CL::Sfx(0, "", Effect("a")));
  editor.AddSoundEffect(CL::Sfx(0, "", Effect("b")));
  // A reference to the live list, not a copy. Deleting empties the slot and keeps the list's
  // length, so the loop can go on; code that walks this list must expect null entries, as the
  // check in the loop does.
  const auto& effects = editor.GetSoundEffects();
  const size_t size = effects.size();
  for (const auto& effect : effects) {
    if (effect && effect->sfx_properties().effectId != "b") editor.DeleteSoundEffect(effect->EventId());
  }
  EXPECT_EQ(effects.size(), size);
  // Saving leaves the empty slots out: of three slots one effect comes back, "sfx.3". The two logs
  // still compare equal, so empty slots do not count as a difference.
  const CL::ChangeLog reloaded(editor.GetChangeLog().SaveToVector(cltest::Key1(), cltest::Key2()), cltest::Key1(),
                               cltest::Key2());
  ASSERT_EQ(reloaded.GetSoundEffects().size(), 1u);
  EXPECT_EQ(reloaded.GetSoundEffects()[0]->EventId(), "sfx.3");
  EXPECT_EQ(reloaded, editor.GetChangeLog());
}

TEST_F(EditorTest, InstancesAreChangedInPlace) {
  // The list gives out instances that can be changed, and writing through the pointer changes the
  // change log directly, with no editing call in between.
  CL::Sfx* instance = editor.GetSoundEffects()[0].get();
  instance->sfx_properties().fadeIn = 1500;
  EXPECT_EQ(editor.GetChangeLog().GetSoundEffects()[0]->sfx_properties().fadeIn, 1500);
}

TEST_F(EditorTest, AttaccaIsKeptPerSongOutsideTheHistory) {
  EXPECT_FALSE(editor.GetAttacca("13").has_value());
  // Song 12 is the one selected, so attacca goes by the number passed in. Until it is set the
  // answer is empty, which is distinct from a value of 0. A bad value throws invalid_argument; a
  // song outside the show throws EditorError.
  editor.SetAttacca("13", 1);
  EXPECT_EQ(editor.GetAttacca("13"), 1);
  EXPECT_EQ(editor.GetChangeLog().GetSongLog("13")->GetAttacca(), 1);
  EXPECT_THROW(editor.SetAttacca("13", 3), std::invalid_argument);
  EXPECT_THROW(editor.SetAttacca("99", 0), CL::EditorError);
  EXPECT_EQ(editor.GetEditedCodes(), std::vector<int>{76});
}

TEST_F(EditorTest, NetworksAndOutputPathsAreReplacedWhole) {
  const CL::NetworkPathVectorT networks = {CL::NetworkPath("Lights", "NETWORK0", "127.0.0.1", 8000),
                                           CL::NetworkPath("Desk", "NETWORK1", "127.0.0.1", 8001, 1)};
  editor.UpdateNetworks(networks);
  EXPECT_EQ(editor.GetNetworks(), networks);
  editor.SetOutputPath(CL::OutputPath("p1", "Lobby", "", ""));
  // The same id, "p1", replaces the earlier path instead of adding a second one.
  editor.SetOutputPath(CL::OutputPath("p1", "Foyer", "hw:1", "Card"));
  EXPECT_EQ(editor.GetChangeLog().GetOutputPaths().at("p1").name, "Foyer");
  editor.RemoveOutputPath("p1");
  EXPECT_TRUE(editor.GetChangeLog().GetOutputPaths().empty());
  EXPECT_THROW(editor.SetOutputPath(CL::OutputPath()), CL::EditorError);
}

TEST_F(EditorTest, VersionAndTimeAreStampedWithoutHistory) {
  editor.SetVersion({4, 1});
  editor.SetModificationTime(42);
  EXPECT_EQ(editor.GetVersion(), (cmn::RIDUVersion{4, 1}));
  EXPECT_EQ(editor.GetChangeLog().GetModificationTime(), 42);
  // The stamped version has no part in making a log read-only; in the refusal table that came from
  // the format number of the file.
  EXPECT_FALSE(editor.ChangelogIsReadOnly());
}

}  // namespace

// The editor keeps each song's ids beside its log: a suggestion must see every way an id is taken or freed.
TEST_F(EditorTest, SuggestedIdsFollowDeletionsUndoRedoAndAnotherLog) {
  auto suggest = [&] { return editor.GetSuggestedEventIdAtTick(23040, codes::kVamp); };
  // The fixture is visible here because an unnamed namespace is open to the rest of its source
  // file. All three vamps start in the first beat of bar 13, before 23520, so they get V13.1,
  // V13.1-2 and V13.1-3.
  const cmn::RiduEvent* first = editor.AddEvent(CL::Vamp(23040, 23100, "", 1));
  editor.AddEvent(CL::Vamp(23200, 23300, "", 1));
  const cmn::RiduEvent* third = editor.AddEvent(CL::Vamp(23400, 23500, "", 1));
  EXPECT_EQ(third->EventId(), "V13.1-3");
  EXPECT_EQ(suggest(), "V13.1-4");
  editor.DeleteEvent(*editor.GetSelectedSongLog()->FindById("V13.1-2").front());
  EXPECT_EQ(suggest(), "V13.1-2");  // the lowest free one, below those looked at before
  // Undoing the deletion takes V13.1-2 again, so 4 is once more the lowest free number. Had undo
  // bypassed the ids kept for the song, the suggestion would clash with a stored event.
  editor.Undo();
  EXPECT_EQ(suggest(), "V13.1-4");
  // The last use of this pointer: the undo that follows brings the event back as a new object.
  editor.DeleteEvent(*first);
  EXPECT_EQ(suggest(), "V13.1");
  editor.Undo();
  editor.Undo();  // the third add
  EXPECT_EQ(suggest(), "V13.1-3");
  editor.Redo();
  EXPECT_EQ(suggest(), "V13.1-4");
  EXPECT_THROW(editor.AddEvent(CL::Marker(30, "taken by a vamp", "V13.1-3")), CL::EditorError);
  // Another log: its own ids count, the old ones are gone.
  CL::ChangeLog other;
  // Inserted into the log before the editor sees it, so the ids have to be gathered when the log
  // is replaced. A marker holds V13.1 here, and the suggestion for a vamp still avoids it: ids are
  // unique across kinds.
  other.GetOrCreateSongLog("12").Insert(CL::Marker(23040, "x", "V13.1"));
  editor.ReplaceChangeLog(std::move(other));
  EXPECT_EQ(suggest(), "V13.1-2");
}
