/*
 * Edits the events of a changelog one song at a time, with rule checks, unique event ids and undo.
 * An event edit fetches the selected song's log, checks a changed copy, and then updates the log,
 * the id index and that song's history together; a broken rule throws EditorError before the event
 * is stored or altered. Undo and redo replay the recorded steps without checking them again. A
 * song must be selected before its events can be edited. Sound-effect instances, attacca states,
 * networks and output paths need no selection and leave no undo step.
 */
#include "ridu_core/cl_editor.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "ridu_core/internal/cl_event_clone.h"
#include "ridu_core/internal/cl_ids.h"

namespace CL {

namespace {

// Messages of refusals. Each is a sentence that reads well after "The edit could not be made on this song. ".
constexpr const char* kReadOnly =
    "This event log was made by a newer version of the application; it can be played but not edited.";
constexpr const char* kNoSong = "No song is selected for editing.";
constexpr const char* kNotFound = "This event is no longer in the event log of this song.";
constexpr const char* kWrongValueKind = "This kind of event has no such value.";
constexpr const char* kNotStorable = "This kind of event cannot be stored in an event log.";
constexpr const char* kEndBeforeStart = "The end must come after the start.";
constexpr const char* kOutsideSong = "The event must lie between the start and the end of the song.";
constexpr const char* kTwoCaesuras = "There is already a caesura at this position.";
constexpr const char* kTransposeRange = "A transposition must be from -12 to +12 half steps.";
constexpr const char* kTempoRange = "A tempo scale must be from 50% to 200%.";
constexpr const char* kNoClicks = "No click resolution was chosen; this span offers none.";
constexpr const char* kClickRange = "A click resolution must be from 1 to 32 clicks.";
constexpr const char* kOscSlash = "An OSC command must start with \"/\".";
constexpr const char* kOscNetwork = "Choose a network destination for this OSC cue.";
constexpr const char* kNoEffect = "Choose a sound effect for this cue.";
constexpr const char* kSfxRange = "The sound effect's volume, pan or reverb is out of range.";
constexpr const char* kNetworkNeedsId = "A network destination needs an id.";
constexpr const char* kOutputPathNeedsId = "An output path needs an id.";

std::string UnknownSong(const std::string& song) { return "Song " + song + " is not part of this show."; }

// The noreturn attribute matters to callers such as FindStored, which ends on a refusal and has no
// return statement after it.
[[noreturn]] void Refuse(const std::string& message) { throw EditorError(message); }

// Codes whose events may not overlap another event of the same code in one song. Events of
// different codes are not compared here; for flow codes CheckPositionRules does that separately.
bool HasSameKindOverlapRule(uint8_t code) {
  switch (code) {
    case codes::kVamp:
    case codes::kRepeat:
    case codes::kCut:
    case codes::kTranspose:
    case codes::kTempoScale:
    case codes::kClick:
    case codes::kFermata:
      return true;
    default:
      return false;
  }
}

// Flow events: they change the order in which the song is played, so they may nest but not cross.
bool IsFlowCode(uint8_t code) {
  return code == codes::kVamp || code == codes::kRepeat || code == codes::kCut || code == codes::kFermata;
}

// Must list the same codes as IsFlowCode. CheckPositionRules tests the new event with IsFlowCode
// and searches the log through this array, so a code missing from one of them would be checked in
// one direction but not the other.
constexpr uint8_t kFlowCodes[] = {codes::kVamp, codes::kRepeat, codes::kCut, codes::kFermata};

// Codes that EditEventIntValue accepts. A code listed here does not have to have a range:
// CheckValue limits vamp, repeat, transpose and click, while cut, fermata and caesura take any
// int.
bool HasIntValue(uint8_t code) {
  switch (code) {
    case codes::kVamp:
    case codes::kRepeat:
    case codes::kCut:
    case codes::kTranspose:
    case codes::kClick:
    case codes::kFermata:
    case codes::kCaesura:
      return true;
    default:
      return false;
  }
}

// True when exactly one edge of each span lies strictly inside the other. Ticks 0-480 and 240-720
// cross; 0-960 and 240-480 nest and do not. Spans that share a start or an end, or that merely
// touch, do not cross either, because all the comparisons are strict.
bool Crosses(const cmn::RiduEvent& a, const cmn::RiduEvent& b) {
  return (a.start() < b.start() && b.start() < a.end() && a.end() < b.end()) ||
         (b.start() < a.start() && a.start() < b.end() && b.end() < a.end());
}

void CheckSfxProperties(const SfxProperties& p) {
  if (p.effectId.empty()) Refuse(kNoEffect);
  // Volume has no upper limit, but it must be finite like the others, so infinity and NaN fail.
  // Pan and reverb run from 0 to 1, and -1 is the lowest repeat count.
  const bool ok = std::isfinite(p.volume) && std::isfinite(p.pan) && std::isfinite(p.reverb) && p.volume >= 0.0f &&
                  p.pan >= 0.0f && p.pan <= 1.0f && p.reverb >= 0.0f && p.reverb <= 1.0f && p.repeats >= -1;
  if (!ok) Refuse(kSfxRange);
}

// Checks the value of an event by itself, without its position or its neighbours. Codes that fall
// to the default case, such as marker and cut, have no value rule and pass.
void CheckValue(const cmn::RiduEvent& e) {
  switch (e.code()) {
    case codes::kVamp:
    case codes::kRepeat:
      if (e.int_value() < 0 || e.int_value() > 500) {
        Refuse(std::string("A ") + codes::UserNameOfCode(e.code()) + " count must be from 0 (endless) to 500.");
      }
      break;
    case codes::kTranspose:
      if (e.int_value() < -12 || e.int_value() > 12) Refuse(kTransposeRange);
      break;
    case codes::kTempoScale:
      // Written so that NaN fails too.
      if (!(e.float_value() >= 0.5 && e.float_value() <= 2.0)) Refuse(kTempoRange);
      break;
    case codes::kClick:
      // Zero gets its own message, which speaks of a missing choice rather than a number out of
      // range, so it must be tested before the range below.
      if (e.int_value() == 0) Refuse(kNoClicks);
      if (e.int_value() < 0 || e.int_value() > 32) Refuse(kClickRange);
      break;
    case codes::kOsc:
      if (e.osc_properties().Message().empty() || e.osc_properties().Message()[0] != '/') Refuse(kOscSlash);
      if (e.osc_properties().NetworkId().empty()) Refuse(kOscNetwork);
      break;
    case codes::kSfx:
    case codes::kSfxAmbient:
      CheckSfxProperties(e.sfx_properties());
      break;
    default:
      break;
  }
}

// Checks where an event lies against the song's bounds and the events already in log. The
// parameter self is the stored event that e is to replace, or null for a new one; without that
// exclusion a moved event would clash with its own old position. Without bounds the song-limit
// test is skipped and the other rules still hold.
void CheckPositionRules(const SongLog& log, const cmn::RiduEvent& e, const cmn::RiduEvent* self,
                      const std::optional<SongBounds>& bounds) {
  const bool span = e.IsPairedEvent();
  if (span && e.end() <= e.start()) Refuse(kEndBeforeStart);
  if (bounds) {
    // An event without an end is tested by its start alone. Both limits are inclusive, so a span
    // may end exactly on endTick.
    const uint32_t last = span ? e.end() : e.start();
    if (e.start() < bounds->firstTick || last > bounds->endTick) Refuse(kOutsideSong);
  }
  if (HasSameKindOverlapRule(e.code())) {
    for (const auto& other : log.GetEventsOfCode(e.code())) {
      if (other.get() == self) continue;
      // Spans count as half-open: 0-480 and 480-960 may stand side by side, while 0-481 and
      // 480-960 overlap.
      if (e.start() < other->end() && other->start() < e.end()) {
        const std::string name = codes::UserNameOfCode(e.code());
        Refuse("This " + name + " overlaps another " + name + ".");
      }
    }
  }
  if (IsFlowCode(e.code())) {
    for (uint8_t code : kFlowCodes) {
      if (code == e.code()) continue;
      for (const auto& other : log.GetEventsOfCode(code)) {
        if (other.get() != self && Crosses(e, *other)) {
          Refuse("This " + codes::UserNameOfCode(e.code()) + " crosses the edge of a " +
                 codes::UserNameOfCode(code) + "; flow events may nest but not cross.");
        }
      }
    }
  }
  if (e.code() == codes::kCaesura) {
    for (const auto& other : log.GetCaesuras()) {
      if (other.get() != self && other->start() == e.start()) Refuse(kTwoCaesuras);
    }
  }
}

// Makes an own copy for the history, so that later changes to the stored event do not reach it.
// Being const and shared, one copy can serve both the undo step and the items handed to callers.
std::shared_ptr<const cmn::RiduEvent> Snapshot(const cmn::RiduEvent& event) {
  return std::shared_ptr<const cmn::RiduEvent>(internal::CloneEvent(event));
}

}  // namespace

// The set removes duplicates and sorts, so the codes come back once each in ascending order,
// whatever order the changes were made in.
std::vector<int> GetAffectedCodes(const std::list<HistoryItem>& history) {
  std::set<int> found;
  for (const auto& item : history) found.insert(item.code);
  return std::vector<int>(found.begin(), found.end());
}

std::vector<EventRuleBreak> FindRuleBreaks(const SongLog& log, const std::optional<SongBounds>& bounds) {
  std::vector<EventRuleBreak> breaks;
  // Holds the events accepted so far. Each event is compared with this log instead of the full
  // one, so when two events clash, the one that comes later in GetAllEvents is reported and the
  // earlier one is not.
  SongLog passed;
  for (const cmn::RiduEvent* event : log.GetAllEvents()) {
    EventRuleBreak found{event, EventRuleBreak::Kind::Value, {}};
    try {
      CheckValue(*event);
      // Set after CheckValue has passed, so that the catch below can tell from kind which of the
      // two checks threw.
      found.kind = EventRuleBreak::Kind::Position;
      CheckPositionRules(passed, *event, nullptr, bounds);
      passed.Insert(*event);
      continue;
    } catch (const EditorError& e) {
      found.text = e.what();
    }
    // An event whose value breaks a rule still takes its place for the position rules of those after it.
    if (found.kind == EventRuleBreak::Kind::Value) {
      // A second refusal here is dropped on purpose: the event is already reported for its value,
      // so it appears once in the result. If its position is bad too, it stays out of passed and
      // cannot cause reports against later events.
      try {
        CheckPositionRules(passed, *event, nullptr, bounds);
        passed.Insert(*event);
      } catch (const EditorError&) {
      }
    }
    breaks.push_back(std::move(found));
  }
  return breaks;
}

// ---- state ----

struct Editor::Impl {
  // One change of one stored event. serial names the event across its removal and re-creation by undo and
  // redo, since its address changes then.
  struct Change {
    HistoryItem item;
    uint64_t serial = 0;
  };
  using Step = std::vector<Change>;

  // The undo and redo steps of one song. The two maps are inverses of each other and must change
  // together, which Remember and Forget take care of. An event that was already in the log when it
  // was loaded has no entry until its first edit or deletion.
  struct History {
    std::vector<Step> undo;
    std::vector<Step> redo;
    std::unordered_map<uint64_t, cmn::RiduEvent*> bySerial;
    std::unordered_map<const cmn::RiduEvent*, uint64_t> serialOf;
  };

  // The ids of one song's events, so that a new event's id is checked and suggested with lookups instead of a
  // pass over the song (adding n events stays linear). Built on a song's first use; kept in step by every
  // change of its log here; dropped with the changelog.
  struct IdIndex {
    std::unordered_map<std::string, uint32_t> count;  // id -> how many events hold it
    // base -> N such that base + "-2" ... base + "-(N-1)" are all taken: where the search for a free one
    // starts. Lowered when one of them is freed, so the first free one is still the one found.
    std::unordered_map<std::string, uint64_t> nextSuffix;
  };

  ChangeLog changeLog;
  std::shared_ptr<const SongGeometryProvider> geometry;
  std::string selected;
  // Kept by song number, so undo in one song leaves the others alone and a song's steps are still
  // there when it is selected again.
  std::map<std::string, History> histories;
  uint64_t nextSerial = 1;
  // Mutable because const lookups such as FreeId build a song's index on first use and move its
  // search start forward.
  mutable std::map<std::string, IdIndex> ids;

  IdIndex& IdsOf(const std::string& song) const {
    auto [it, made] = ids.try_emplace(song);
    if (made) {
      if (const SongLog* log = changeLog.GetSongLog(song)) {
        for (const cmn::RiduEvent* event : log->GetAllEvents()) ++it->second.count[event->EventId()];
      }
    }
    return it->second;
  }

  bool IdTaken(const std::string& song, const std::string& id) const { return IdsOf(song).count.contains(id); }

  // Call after the event went into the song's log.
  void NoteIdAdded(const std::string& song, const std::string& id) {
    auto it = ids.find(song);
    if (it != ids.end()) ++it->second.count[id];
  }

  // Call after an event holding id left the song's log.
  void NoteIdRemoved(const std::string& song, const std::string& id) {
    auto it = ids.find(song);
    if (it == ids.end()) return;
    IdIndex& index = it->second;
    auto held = index.count.find(id);
    // Events may share an id, so it becomes free when the last holder leaves; until then the count
    // merely drops.
    if (held == index.count.end() || --held->second > 0) {
      return;
    }
    index.count.erase(held);
    // "base-N" is free again: the search for base must not start above N.
    const size_t dash = id.rfind('-');
    // Accepts suffixes that FreeId could have made: to_string writes no leading zero, and at most
    // 18 digits keep the sum below within 64 bits.
    if (dash == std::string::npos || dash + 1 >= id.size() || id[dash + 1] == '0' || id.size() - dash - 1 > 18) {
      return;
    }
    uint64_t n = 0;
    for (size_t i = dash + 1; i < id.size(); ++i) {
      if (id[i] < '0' || id[i] > '9') return;
      n = n * 10 + static_cast<uint64_t>(id[i] - '0');
    }
    auto next = index.nextSuffix.find(id.substr(0, dash));
    // If "x-2" to "x-4" are taken, the search starts at 5; freeing "x-3" lowers it to 3, so the
    // next suggestion fills the gap. Values below 2 are ignored since FreeId never hands them out.
    if (next != index.nextSuffix.end() && n >= 2 && n < next->second) next->second = n;
  }

  // base when no event of the song holds it, else the first free base + "-N", N = 2, 3, ... (nothing taken).
  std::string FreeId(const std::string& song, const std::string& base) const {
    IdIndex& index = IdsOf(song);
    if (!index.count.contains(base)) return base;
    // A reference into the index, so the loop's progress is kept for the next call. It stops on
    // the free number without stepping past it: asking twice without adding an event gives the
    // same id.
    uint64_t& next = index.nextSuffix.try_emplace(base, 2).first->second;
    for (;; ++next) {
      std::string candidate = base + "-" + std::to_string(next);
      if (!index.count.contains(candidate)) return candidate;
    }
  }

  void CheckWritable() const {
    if (changeLog.IsReadOnly()) Refuse(kReadOnly);
  }

  void CheckSongKnown(const std::string& song) const {
    if (song.empty()) Refuse(kNoSong);
    // With no geometry provider there is no list of songs to check against, and any non-empty
    // number is accepted.
    if (geometry && !geometry->GetSongBounds(song)) Refuse(UnknownSong(song));
  }

  // The selected song's log, for a change of its events.
  SongLog& SelectedLogForChange() {
    CheckWritable();
    CheckSongKnown(selected);
    return changeLog.GetOrCreateSongLog(selected);
  }

  // Finds the stored event that the caller's event stands for, by id and code. A single match is
  // taken even if its other values differ, so an outdated copy still works. Among several matches
  // an equal one wins, then one with the same start and end. An event without an id matches
  // nothing and is refused.
  cmn::RiduEvent* FindStored(const SongLog& log, const cmn::RiduEvent& event) const {
    std::vector<cmn::RiduEvent*> candidates;
    if (!event.EventId().empty()) {
      for (cmn::RiduEvent* stored : log.FindById(event.EventId())) {
        if (stored->code() == event.code()) candidates.push_back(stored);
      }
    }
    if (candidates.size() == 1) return candidates.front();
    for (cmn::RiduEvent* stored : candidates) {
      if (*stored == event) return stored;
    }
    for (cmn::RiduEvent* stored : candidates) {
      if (stored->start() == event.start() && stored->end() == event.end()) return stored;
    }
    Refuse(kNotFound);
  }

  void CheckPosition(const SongLog& log, const cmn::RiduEvent& e, const cmn::RiduEvent* self) const {
    std::optional<SongBounds> bounds;
    if (geometry) bounds = geometry->GetSongBounds(selected);
    CheckPositionRules(log, e, self, bounds);
  }

  // Builds the id from the code's prefix and the position: bar and beat when the geometry knows
  // them, as in "12.3" after the prefix, otherwise the tick, as in "480". With no song selected
  // there are no ids to compare with, so the base is returned without a suffix.
  std::string SuggestId(uint32_t tick, uint8_t code) const {
    const std::string prefix = internal::IdPrefixOfCode(code);
    std::string base = prefix + std::to_string(tick);
    if (geometry && !selected.empty()) {
      if (auto at = geometry->GetBarBeatAt(selected, tick)) base = prefix + at->bar + "." + std::to_string(at->beat);
    }
    return selected.empty() ? base : FreeId(selected, base);
  }

  History& HistoryOf(const std::string& song) { return histories[song]; }

  const History* FindHistory(const std::string& song) const {
    auto it = histories.find(song);
    return it == histories.end() ? nullptr : &it->second;
  }

  // Gives an event its serial the first time the history needs to refer to it; later calls return
  // the same number.
  uint64_t SerialOf(History& history, cmn::RiduEvent* event) {
    auto it = history.serialOf.find(event);
    if (it != history.serialOf.end()) return it->second;
    const uint64_t serial = nextSerial++;
    Remember(history, serial, event);
    return serial;
  }

  static void Remember(History& history, uint64_t serial, cmn::RiduEvent* event) {
    history.bySerial[serial] = event;
    history.serialOf[event] = serial;
  }

  static void Forget(History& history, const cmn::RiduEvent* event) {
    auto it = history.serialOf.find(event);
    if (it == history.serialOf.end()) return;
    history.bySerial.erase(it->second);
    history.serialOf.erase(it);
  }

  static cmn::RiduEvent* Stored(const History& history, uint64_t serial) {
    auto it = history.bySerial.find(serial);
    // A logic_error and not a refusal: serials come from recorded steps, so a missing one means
    // that the maps and the log have drifted apart, not that the user asked for something
    // impossible.
    if (it == history.bySerial.end()) throw std::logic_error("An event of the edit history is no longer stored");
    return it->second;
  }

  void Record(History& history, Step step) {
    history.undo.push_back(std::move(step));
    // A new edit starts from the current state, so steps undone before it no longer fit and are
    // dropped. Undo and Redo therefore push onto the stacks directly instead of calling this.
    history.redo.clear();
  }

  // Replays a step (forward: as it was made; backward: undoes it), restoring stored copies without checks.
  std::list<HistoryItem> Apply(const std::string& song, History& history, const Step& step, bool forward) {
    SongLog& log = changeLog.GetOrCreateSongLog(song);
    std::list<HistoryItem> items;
    auto applyOne = [&](const Change& change) {
      const HistoryItem& item = change.item;
      using Action = HistoryItem::Action;
      // Undoing a deletion creates and undoing an addition removes, so both actions reduce to two
      // cases. The copy to restore is item.after when going forward and item.before when going
      // back.
      const bool create = (item.action == Action::Add && forward) || (item.action == Action::Delete && !forward);
      const bool remove = (item.action == Action::Add && !forward) || (item.action == Action::Delete && forward);
      if (create) {
        const cmn::RiduEvent& source = forward ? *item.after : *item.before;
        // The new object has a new address, so its serial is bound again. If serial 7 is added,
        // modified, undone twice and redone twice, the redone modification finds the re-created
        // event through 7.
        Remember(history, change.serial, log.Insert(internal::CloneEvent(source)));
        NoteIdAdded(song, source.EventId());
      } else if (remove) {
        cmn::RiduEvent* stored = Stored(history, change.serial);
        // Copied first, because the event must not be read once the log has removed it.
        const std::string id = stored->EventId();
        Forget(history, stored);
        log.Remove(stored);
        NoteIdRemoved(song, id);
      } else {
        cmn::RiduEvent* stored = Stored(history, change.serial);
        const std::string id = stored->EventId();
        // Assigned in place, so the event keeps its address and the serial maps stay valid. Resort
        // follows because the start may have changed.
        static_cast<cmn::RiduEvent&>(*stored) = forward ? *item.after : *item.before;
        log.Resort(stored);
        if (stored->EventId() != id) {
          NoteIdAdded(song, stored->EventId());
          NoteIdRemoved(song, id);
        }
      }
      // The item is passed on as recorded: undoing an addition returns an item whose action is
      // still Add, and the caller has to know the direction.
      items.push_back(item);
    };
    if (forward) {
      for (const Change& change : step) applyOne(change);
    } else {
      // Later changes of a step may build on earlier ones, so they are undone last to first. The
      // reversal afterwards hands the items back in the order in which they were made.
      for (auto it = step.rbegin(); it != step.rend(); ++it) applyOne(*it);
      items.reverse();
    }
    return items;
  }

  // Validates and stores a changed copy of a stored event in place, as one undo step; a copy equal to the
  // stored event changes nothing and makes no step.
  template <typename Fn>
  const cmn::RiduEvent* Modify(const cmn::RiduEvent& event, bool (*hasValue)(uint8_t), Fn&& change) {
    SongLog& log = SelectedLogForChange();
    cmn::RiduEvent* stored = FindStored(log, event);
    if (hasValue && !hasValue(stored->code())) Refuse(kWrongValueKind);
    cmn::RiduEvent candidate = *stored;
    const bool positionChanged = change(candidate);
    // Tested before the rules, so an edit that changes nothing succeeds even on an event that
    // already breaks one.
    if (candidate == *stored) return stored;
    if (positionChanged) {
      CheckPosition(log, candidate, stored);
    } else {
      CheckValue(candidate);
    }
    History& history = HistoryOf(selected);
    Impl::Change record;
    record.item.action = HistoryItem::Action::Modify;
    record.item.songNumber = selected;
    record.item.code = stored->code();
    // Both snapshots must be taken before the assignment below overwrites the old values; the
    // caller's event may be the stored object itself.
    record.item.before = Snapshot(*stored);
    record.item.after = Snapshot(candidate);
    record.serial = SerialOf(history, stored);
    static_cast<cmn::RiduEvent&>(*stored) = candidate;
    log.Resort(stored);
    Record(history, Step{std::move(record)});
    return stored;
  }
};

// ---- Editor ----

Editor::Editor() : impl_(std::make_unique<Impl>()) {}

Editor::Editor(ChangeLog changeLog) : impl_(std::make_unique<Impl>()) { impl_->changeLog = std::move(changeLog); }

Editor::~Editor() = default;

const ChangeLog& Editor::GetChangeLog() const { return impl_->changeLog; }

// The histories and the id index must go with the old log: the histories hold pointers to its
// events. The selection stays, and its log is created if the new changelog has none. Event
// pointers obtained earlier must not be used after this.
void Editor::ReplaceChangeLog(ChangeLog changeLog) {
  impl_->changeLog = std::move(changeLog);
  impl_->histories.clear();
  impl_->ids.clear();
  if (!impl_->selected.empty()) impl_->changeLog.GetOrCreateSongLog(impl_->selected);
}

void Editor::SetVersion(cmn::RIDUVersion version) { impl_->changeLog.SetVersion(version); }

void Editor::SetModificationTime(int64_t secondsSinceEpoch) {
  impl_->changeLog.SetModificationTime(secondsSinceEpoch);
}

// A null provider switches off the song and bounds checks and makes suggested ids use ticks.
// Events already stored are not checked again.
void Editor::SetSongGeometry(std::shared_ptr<const SongGeometryProvider> provider) {
  impl_->geometry = std::move(provider);
}

// The selection is assigned last, so a refused song number leaves the previous one selected.
void Editor::SelectSongLogForEditing(const std::string& songNumber) {
  impl_->CheckSongKnown(songNumber);
  impl_->changeLog.GetOrCreateSongLog(songNumber);
  impl_->selected = songNumber;
}

const std::string& Editor::GetSelectedSongNumber() const { return impl_->selected; }

const SongLog* Editor::GetSelectedSongLog() const {
  if (impl_->selected.empty()) return nullptr;
  return impl_->changeLog.GetSongLog(impl_->selected);
}

std::map<std::string, const cmn::RiduEvent*> Editor::GetEventsByEventId() const {
  std::map<std::string, const cmn::RiduEvent*> byId;
  const SongLog* log = GetSelectedSongLog();
  if (log == nullptr) return byId;
  for (uint8_t code : {codes::kVamp, codes::kRepeat, codes::kCut, codes::kTranspose, codes::kTempoScale,
                       codes::kMarker, codes::kClick, codes::kFermata, codes::kCaesura, codes::kSfx,
                       codes::kSfxAmbient, codes::kOsc}) {
    // emplace keeps the first entry, so if two events share an id, the one whose code stands
    // earlier in the list above is returned.
    for (const auto& event : log->GetEventsOfCode(code)) byId.emplace(event->EventId(), event.get());
  }
  return byId;
}

const cmn::RiduEvent* Editor::AddEvent(const cmn::RiduEvent& event) {
  SongLog& log = impl_->SelectedLogForChange();
  if (!codes::IsChangeLogEventCode(event.code())) Refuse(kNotStorable);
  // Works on a copy, so a suggested id is not written into the caller's event. All refusals come
  // before Insert and leave the song's events as they were.
  std::unique_ptr<cmn::RiduEvent> candidate = internal::CloneEvent(event);
  if (candidate->EventId().empty()) candidate->SetEventId(impl_->SuggestId(candidate->start(), candidate->code()));
  impl_->CheckPosition(log, *candidate, nullptr);
  CheckValue(*candidate);
  if (impl_->IdTaken(impl_->selected, candidate->EventId())) {
    Refuse("An event with the id \"" + candidate->EventId() + "\" already exists in this song.");
  }
  Impl::History& history = impl_->HistoryOf(impl_->selected);
  Impl::Change record;
  record.item.action = HistoryItem::Action::Add;
  record.item.songNumber = impl_->selected;
  record.item.code = candidate->code();
  record.item.after = Snapshot(*candidate);
  record.serial = impl_->nextSerial++;
  cmn::RiduEvent* stored = log.Insert(std::move(candidate));
  impl_->NoteIdAdded(impl_->selected, stored->EventId());
  Impl::Remember(history, record.serial, stored);
  impl_->Record(history, Impl::Step{std::move(record)});
  return stored;
}

const cmn::RiduEvent* Editor::EditEventStartEndValues(const cmn::RiduEvent& event, uint32_t start, uint32_t end,
                                                      bool adjustLeft, bool adjustRight) {
  // With exactly one flag set, just that edge moves and the other argument is ignored; with both
  // or neither, both edges are set. Returning true selects the position check.
  return impl_->Modify(event, nullptr, [&](cmn::RiduEvent& candidate) {
    if (adjustLeft && !adjustRight) {
      candidate.set_start(start);
    } else if (adjustRight && !adjustLeft) {
      candidate.set_end(end);
    } else {
      candidate.set_start(start);
      candidate.set_end(end);
    }
    return true;
  });
}

const cmn::RiduEvent* Editor::EditEventIntValue(const cmn::RiduEvent& event, int value) {
  return impl_->Modify(event, &HasIntValue, [&](cmn::RiduEvent& candidate) {
    candidate.set_int_value(value);
    return false;
  });
}

const cmn::RiduEvent* Editor::EditEventFloatValue(const cmn::RiduEvent& event, double value) {
  return impl_->Modify(event, [](uint8_t code) { return code == codes::kTempoScale; },
                       [&](cmn::RiduEvent& candidate) {
                         candidate.set_float_value(value);
                         return false;
                       });
}

const cmn::RiduEvent* Editor::EditEventStringValue(const cmn::RiduEvent& event, const std::string& value) {
  return impl_->Modify(event, [](uint8_t code) { return code == codes::kMarker; },
                       [&](cmn::RiduEvent& candidate) {
                         candidate.set_value(value);
                         return false;
                       });
}

const cmn::RiduEvent* Editor::EditEventOscPropertyValues(const cmn::RiduEvent& event,
                                                         const OscProperties& properties) {
  return impl_->Modify(event, [](uint8_t code) { return code == codes::kOsc; },
                       [&](cmn::RiduEvent& candidate) {
                         candidate.set_osc_properties(properties);
                         return false;
                       });
}

const cmn::RiduEvent* Editor::EditEventSFXPropertyValues(const cmn::RiduEvent& event,
                                                         const SfxProperties& properties) {
  return impl_->Modify(event, [](uint8_t code) { return code == codes::kSfx || code == codes::kSfxAmbient; },
                       [&](cmn::RiduEvent& candidate) {
                         candidate.set_sfx_properties(properties);
                         return false;
                       });
}

void Editor::DeleteEvent(const cmn::RiduEvent& event) {
  SongLog& log = impl_->SelectedLogForChange();
  cmn::RiduEvent* stored = impl_->FindStored(log, event);
  Impl::History& history = impl_->HistoryOf(impl_->selected);
  Impl::Change record;
  record.item.action = HistoryItem::Action::Delete;
  record.item.songNumber = impl_->selected;
  record.item.code = stored->code();
  record.item.before = Snapshot(*stored);
  // Taken before Forget, which erases the event's entry. The serial lives on in the record, and
  // undo binds it to the re-created event.
  record.serial = impl_->SerialOf(history, stored);
  const std::string id = stored->EventId();
  Impl::Forget(history, stored);
  log.Remove(stored);
  impl_->NoteIdRemoved(impl_->selected, id);
  impl_->Record(history, Impl::Step{std::move(record)});
}

// Also false when no song is selected, since no history is kept under an empty number.
bool Editor::CanUndo() const {
  const auto* history = impl_->FindHistory(impl_->selected);
  return history != nullptr && !history->undo.empty();
}

bool Editor::CanRedo() const {
  const auto* history = impl_->FindHistory(impl_->selected);
  return history != nullptr && !history->redo.empty();
}

std::list<HistoryItem> Editor::Undo() {
  if (!CanUndo()) throw EditorHistoryNoActionError("There is nothing to undo in this song.");
  Impl::History& history = impl_->HistoryOf(impl_->selected);
  // The step is moved between the stacks and not copied, so its serials and snapshots serve for
  // any number of undos and redos.
  Impl::Step step = std::move(history.undo.back());
  history.undo.pop_back();
  auto items = impl_->Apply(impl_->selected, history, step, false);
  history.redo.push_back(std::move(step));
  return items;
}

std::list<HistoryItem> Editor::Redo() {
  if (!CanRedo()) throw EditorHistoryNoActionError("There is nothing to redo in this song.");
  Impl::History& history = impl_->HistoryOf(impl_->selected);
  Impl::Step step = std::move(history.redo.back());
  history.redo.pop_back();
  auto items = impl_->Apply(impl_->selected, history, step, true);
  history.undo.push_back(std::move(step));
  return items;
}

// Looks at the newest step that is not undone, so the answer changes after Undo and Redo.
std::vector<int> Editor::GetEditedCodes() const {
  if (!CanUndo()) throw EditorHistoryNoActionError("No edit has been made in this song.");
  std::list<HistoryItem> items;
  for (const auto& change : impl_->FindHistory(impl_->selected)->undo.back()) items.push_back(change.item);
  return GetAffectedCodes(items);
}

std::string Editor::GetSuggestedEventIdAtTick(uint32_t tick, uint8_t code) const {
  return impl_->SuggestId(tick, code);
}

const CL::Sfx* Editor::AddSoundEffect(const CL::Sfx& soundEffect) {
  impl_->CheckWritable();
  if (soundEffect.code() != codes::kSfx) Refuse(kNotStorable);
  CheckSfxProperties(soundEffect.sfx_properties());
  auto& effects = impl_->changeLog.GetSoundEffects();
  std::string id = soundEffect.EventId().empty() ? PreviewNextSfxEventId() : soundEffect.EventId();
  for (const auto& effect : effects) {
    if (effect && effect->EventId() == id) Refuse("A sound effect with the id \"" + id + "\" already exists.");
  }
  auto stored = std::make_unique<CL::Sfx>(soundEffect);
  stored->SetEventId(id);
  const uint32_t next = impl_->changeLog.GetNextSfxNumber();
  // Keeps the counter above the numbers in use: adding "sfx.7" while the next number is 3 moves it
  // to 8, and adding "sfx.2" leaves it at 3. The UINT32_MAX test keeps the increment from wrapping
  // to 0.
  if (auto n = internal::SfxNumberOfId(id); n && *n >= next && *n < UINT32_MAX) {
    impl_->changeLog.SetNextSfxNumber(*n + 1);
  }
  effects.push_back(std::move(stored));
  // The entries are held by pointer, so the returned address survives later growth of the vector.
  return effects.back().get();
}

void Editor::DeleteSoundEffect(const std::string& eventId) {
  impl_->CheckWritable();
  for (auto& effect : impl_->changeLog.GetSoundEffects()) {
    if (effect && effect->EventId() == eventId) {
      // Leaves a null slot instead of erasing the entry, so loops over the list must test each
      // one, as the search above does.
      effect.reset();
      return;
    }
  }
  Refuse("The sound effect \"" + eventId + "\" was not found.");
}

// Uses up a number with each call, unlike PreviewNextSfxEventId, and returns it without the
// prefix. UINT32_MAX marks an exhausted counter and is not handed out.
std::string Editor::GetNextSfxEventIdSuffix() {
  const uint32_t n = impl_->changeLog.GetNextSfxNumber();
  if (n == UINT32_MAX) throw std::overflow_error("No sound-effect ids are left in this event log");
  impl_->changeLog.SetNextSfxNumber(n + 1);
  return std::to_string(n);
}

std::string Editor::PreviewNextSfxEventId() const {
  return internal::kSfxIdPrefix + std::to_string(impl_->changeLog.GetNextSfxNumber());
}

const ChangeLog::SoundEffectList& Editor::GetSoundEffects() const { return impl_->changeLog.GetSoundEffects(); }

// An empty result covers both a song without a log and a log without an attacca state.
std::optional<uint8_t> Editor::GetAttacca(const std::string& songNumber) const {
  const SongLog* log = impl_->changeLog.GetSongLog(songNumber);
  return log ? log->GetAttacca() : std::nullopt;
}

void Editor::SetAttacca(const std::string& songNumber, uint8_t state) {
  impl_->CheckWritable();
  impl_->CheckSongKnown(songNumber);
  // Thrown as invalid_argument and not as a refusal, so code that catches just EditorError will
  // not handle it.
  if (state > 2) throw std::invalid_argument("An attacca state must be 0, 1 or 2, not " + std::to_string(state));
  impl_->changeLog.GetOrCreateSongLog(songNumber).SetAttacca(state);
}

// Replaces the whole list. All ids are checked first, so a refused list leaves the old one in
// place.
void Editor::UpdateNetworks(const NetworkPathVectorT& networks) {
  impl_->CheckWritable();
  std::set<std::string> ids;
  for (const auto& network : networks) {
    if (network.NetworkId().empty()) Refuse(kNetworkNeedsId);
    if (!ids.insert(network.NetworkId()).second) {
      Refuse("Two network destinations have the id \"" + network.NetworkId() + "\".");
    }
  }
  impl_->changeLog.SetNetworks(networks);
}

const NetworkPathVectorT& Editor::GetNetworks() const { return impl_->changeLog.GetNetworks(); }

// A path with an id already in use replaces the earlier one. Removing an id that is not there
// changes nothing.
void Editor::SetOutputPath(const OutputPath& path) {
  impl_->CheckWritable();
  if (path.id.empty()) Refuse(kOutputPathNeedsId);
  impl_->changeLog.SetOutputPath(path);
}

void Editor::RemoveOutputPath(const std::string& id) {
  impl_->CheckWritable();
  impl_->changeLog.RemoveOutputPath(id);
}

cmn::RIDUVersion Editor::GetVersion() const { return impl_->changeLog.GetVersion(); }

bool Editor::ChangelogIsReadOnly() const { return impl_->changeLog.IsReadOnly(); }

}  // namespace CL
