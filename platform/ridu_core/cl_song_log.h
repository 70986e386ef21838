#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ridu_core/ridu_event.h"

namespace CL {

// The changelog events of one song: one sequence per kind, each kept in (start, event id) order; events with
// equal start and id keep the order in which they were inserted. Each event is owned by its own unique_ptr,
// so a stored event keeps its address while the sequence is re-sorted; only Remove frees one.
//
// Also holds the song's optional attacca state (0 plays when cued, 1 runs on into the next song, 2 skipped).
//
// Not thread-safe: the live log is used on the GUI thread; other threads read a const snapshot (see
// ActiveChangeLogShared).
class SongLog {
public:
    using EventList = std::vector<std::unique_ptr<cmn::RiduEvent>>;

    SongLog() = default;
    explicit SongLog(std::string songNumber);
    // Deep copies: every event is copied into a new object of its kind class.
    SongLog(const SongLog& other);
    SongLog& operator=(const SongLog& other);
    SongLog(SongLog&&) noexcept = default;
    SongLog& operator=(SongLog&&) noexcept = default;
    ~SongLog();

    const std::string& GetSongNumber() const { return songNumber_; }
    void SetSongNumber(std::string songNumber) { songNumber_ = std::move(songNumber); }

    // Each sequence in (start, id) order.
    const EventList& GetVamps() const { return Sequence(codes::kVamp); }
    const EventList& GetRepeats() const { return Sequence(codes::kRepeat); }
    const EventList& GetCuts() const { return Sequence(codes::kCut); }
    const EventList& GetTranspositions() const { return Sequence(codes::kTranspose); }
    const EventList& GetTempoScales() const { return Sequence(codes::kTempoScale); }
    const EventList& GetMarkers() const { return Sequence(codes::kMarker); }
    const EventList& GetClicks() const { return Sequence(codes::kClick); }
    const EventList& GetFermatas() const { return Sequence(codes::kFermata); }
    const EventList& GetCaesuras() const { return Sequence(codes::kCaesura); }
    // Every caesura, for the timeline.
    const EventList& GetDisplayCaesurasRef() const { return Sequence(codes::kCaesura); }
    const EventList& GetSfxs() const { return Sequence(codes::kSfx); }
    const EventList& GetSfxAmbients() const { return Sequence(codes::kSfxAmbient); }
    const EventList& GetOscs() const { return Sequence(codes::kOsc); }

    // The sequence of one kind; std::invalid_argument for a code that a changelog does not store.
    const EventList& GetEventsOfCode(uint8_t code) const { return Sequence(code); }

    // Every event, ordered by start, then code, then sequence order. The pointers stay valid until the event is
    // removed.
    std::vector<const cmn::RiduEvent*> GetAllEvents() const;
    size_t GetEventCount() const;
    bool IsEmpty() const { return GetEventCount() == 0; }

    // The stored events with this id, in kind order then sequence order.
    std::vector<cmn::RiduEvent*> FindById(const std::string& eventId) const;
    bool HasEventId(const std::string& eventId) const;
    // True when the pointer is one of this log's stored events (compared as an address; never dereferenced).
    bool Owns(const cmn::RiduEvent* event) const;

    // Stores a copy of the event (as its kind class) and returns the stored object. std::invalid_argument for a
    // code that a changelog does not store. No validation: that is the editor's job.
    cmn::RiduEvent* Insert(const cmn::RiduEvent& event);
    // Takes ownership of the object as it is, keeping its address.
    cmn::RiduEvent* Insert(std::unique_ptr<cmn::RiduEvent> event);
    // Removes a stored event and hands it back; null when the pointer is not stored here.
    std::unique_ptr<cmn::RiduEvent> Remove(const cmn::RiduEvent* event);
    // Moves a stored event to its place after its start or id changed in place.
    void Resort(const cmn::RiduEvent* event);

    std::optional<uint8_t> GetAttacca() const { return attacca_; }
    // 0, 1 or 2; anything else throws std::invalid_argument.
    void SetAttacca(uint8_t state);
    void ClearAttacca() { attacca_.reset(); }

    // Same song number, attacca and events (kind by kind, in order).
    bool operator==(const SongLog& other) const;
    bool operator!=(const SongLog& other) const { return !(*this == other); }

private:
    static constexpr size_t kKindCount = 12;
    static size_t IndexOfCode(uint8_t code);  // std::invalid_argument for other codes
    const EventList& Sequence(uint8_t code) const { return kinds_[IndexOfCode(code)]; }
    EventList& Sequence(uint8_t code) { return kinds_[IndexOfCode(code)]; }

    std::string songNumber_;
    std::optional<uint8_t> attacca_;
    EventList kinds_[kKindCount];
};

}  // namespace CL
