#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ridu_core/cl_changelog.h"
#include "ridu_core/cl_errors.h"
#include "ridu_core/cl_song_geometry.h"
#include "ridu_core/ridu_event.h"

namespace CL {

// One change of one stored event, as undo and redo report it. before and after are copies of the event
// (as its kind class): an addition has no before, a deletion no after.
struct HistoryItem {
    enum class Action { Add, Delete, Modify };

    Action action = Action::Modify;
    std::string songNumber;
    uint8_t code = 0;
    std::shared_ptr<const cmn::RiduEvent> before;
    std::shared_ptr<const cmn::RiduEvent> after;
};

// An event of a loaded log that the editor would refuse, and the refusal's text. Position rules (order of
// start and end, inside the song, overlaps, crossings, two caesuras at one tick) are checked against the
// events before it in log order that passed them; value rules (ranges, cue settings) on their own.
struct EventRuleBreak {
    enum class Kind { Value, Position };
    const cmn::RiduEvent* event = nullptr;
    Kind kind = Kind::Value;
    std::string text;
};

// Runs the editor's refusal rules over every event of a log as it was loaded (at most one break per event:
// the value rule first). bounds: the song's, when known.
std::vector<EventRuleBreak> FindRuleBreaks(const SongLog& log, const std::optional<SongBounds>& bounds);

// The event codes that the items touch, distinct and ascending.
std::vector<int> GetAffectedCodes(const std::list<HistoryItem>& history);

// Edits a changelog, which it owns. GUI thread only; not thread-safe.
//
// Events are edited in the song log selected with SelectSongLogForEditing. The event given to an edit is
// matched to the stored one by code and id in the selected song (a copy held by a panel finds its event);
// when several stored events share the id, the one equal to the given event in every field is taken, else
// the one with the same start and end. Every edit returns the stored event, whose address stays the same
// across edits, undo and redo of a modification; only a deletion (or undoing an addition) frees it.
//
// Refusals throw EditorError with a message for the user and change nothing. Each call that changes events
// is one undo step of its song; a call that changes nothing makes none. Undo and redo restore stored copies
// in place without checking them again. Sound-effect instances, networks, attacca and output paths are not
// undoable. Every song keeps its own undo and redo stacks; a new edit clears that song's redo stack.
//
// With a geometry provider (SetSongGeometry) the editor refuses events outside their song and unknown songs,
// and suggests ids made of bar and beat ("V12.1"); without one, bounds are not checked and ids use ticks
// ("V11520").
class Editor {
public:
    // Starts with an empty changelog.
    Editor();
    explicit Editor(ChangeLog changeLog);
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;
    ~Editor();

    // The changelog under edit. The reference stays valid for the editor's life; its content changes with
    // every edit and with ReplaceChangeLog.
    const ChangeLog& GetChangeLog() const;
    // Takes another changelog (another file was loaded): every history is cleared and the selected song is kept
    // (its log is created if missing). Pointers into the old changelog become invalid.
    void ReplaceChangeLog(ChangeLog changeLog);

    // Stamped by the engine's save and share steps; not edits (never refused, not undoable).
    void SetVersion(cmn::RIDUVersion version);
    void SetModificationTime(int64_t secondsSinceEpoch);

    // Geometry of the show's songs; null removes it.
    void SetSongGeometry(std::shared_ptr<const SongGeometryProvider> provider);

    // Song selection. Creates an empty log for a song that has none. Refuses an empty number and, with
    // geometry, a song that the geometry does not know. Switches the undo and redo stacks to that song's.
    void SelectSongLogForEditing(const std::string& songNumber);
    const std::string& GetSelectedSongNumber() const;
    // The selected song's log; null when none is selected. Valid until the next edit or song change.
    const SongLog* GetSelectedSongLog() const;
    // Id -> stored event of the selected song (with shared ids, the first in kind and sequence order); empty
    // when no song is selected.
    std::map<std::string, const cmn::RiduEvent*> GetEventsByEventId() const;

    // Event edits; each returns the stored event.
    const cmn::RiduEvent* AddEvent(const cmn::RiduEvent& event);
    // New start and end ticks. adjustLeft alone keeps the stored end, adjustRight alone keeps the stored start;
    // neither (or both) takes both values. A point kind takes only the start.
    const cmn::RiduEvent* EditEventStartEndValues(const cmn::RiduEvent& event, uint32_t start, uint32_t end,
                                                                                                bool adjustLeft = false, bool adjustRight = false);
    const cmn::RiduEvent* EditEventIntValue(const cmn::RiduEvent& event, int value);
    const cmn::RiduEvent* EditEventFloatValue(const cmn::RiduEvent& event, double value);
    const cmn::RiduEvent* EditEventStringValue(const cmn::RiduEvent& event, const std::string& value);
    const cmn::RiduEvent* EditEventOscPropertyValues(const cmn::RiduEvent& event, const OscProperties& properties);
    // Stores the record whole.
    const cmn::RiduEvent* EditEventSFXPropertyValues(const cmn::RiduEvent& event, const SfxProperties& properties);
    void DeleteEvent(const cmn::RiduEvent& event);

    // History of the selected song. Undo and Redo return the items of the step they undid or redid; with an
    // empty stack they throw EditorHistoryNoActionError. GetEditedCodes gives the codes of the latest step
    // (GetAffectedCodes of it) and throws EditorHistoryNoActionError when there is none.
    bool CanUndo() const;
    bool CanRedo() const;
    std::list<HistoryItem> Undo();
    std::list<HistoryItem> Redo();
    std::vector<int> GetEditedCodes() const;

    // Kind prefix + bar + "." + beat ("V12.1"), or prefix + tick without geometry ("V11520"); "-2", "-3" ... is
    // added while the id is taken in the selected song. Consumes nothing. std::invalid_argument for a code that a
    // changelog does not store.
    std::string GetSuggestedEventIdAtTick(uint32_t tick, uint8_t code) const;

    // Sound-effect instances of the show (not undoable). AddSoundEffect gives an empty id the next "sfx.N";
    // DeleteSoundEffect nulls the first entry with that id (the vector keeps its size, so a loop over it
    // survives).
    const CL::Sfx* AddSoundEffect(const CL::Sfx& soundEffect);
    void DeleteSoundEffect(const std::string& eventId);
    // "N" of the next "sfx.N"; consumes it.
    std::string GetNextSfxEventIdSuffix();
    // "sfx.N" that the next instance will get; consumes nothing.
    std::string PreviewNextSfxEventId() const;
    const ChangeLog::SoundEffectList& GetSoundEffects() const;

    // Per-song attacca state (0, 1 or 2), kept in the changelog (not undoable). Nothing when never set.
    std::optional<uint8_t> GetAttacca(const std::string& songNumber) const;
    void SetAttacca(const std::string& songNumber, uint8_t state);

    // Replaces the show's network destinations (not undoable). Ids must be present and distinct.
    void UpdateNetworks(const NetworkPathVectorT& networks);
    const NetworkPathVectorT& GetNetworks() const;

    // The show's output paths (not undoable).
    void SetOutputPath(const OutputPath& path);
    void RemoveOutputPath(const std::string& id);

    cmn::RIDUVersion GetVersion() const;
    bool ChangelogIsReadOnly() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace CL
