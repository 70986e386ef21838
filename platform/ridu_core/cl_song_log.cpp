/*
 * Stores one song's events as a sorted vector of owning pointers per kind. An event's code is
 * turned into a vector index through kKindCodes, whose order therefore also decides the order of
 * results that span kinds. Both Insert forms and Resort place events through InsertSorted, whose
 * binary search needs the rest of the sequence in order. After changing a stored event's start or
 * id, call Resort before anything else is inserted into that sequence or changed in it.
 */
#include "ridu_core/cl_song_log.h"

#include <algorithm>
#include <stdexcept>

#include "ridu_core/internal/cl_event_clone.h"

namespace CL {

namespace {

// The kinds in ascending code order; a kind's index here is its sequence's index.
constexpr uint8_t kKindCodes[] = {codes::kVamp,    codes::kRepeat, codes::kCut,     codes::kTranspose,
                                  codes::kTempoScale, codes::kMarker, codes::kClick,   codes::kFermata,
                                  codes::kCaesura, codes::kSfx,    codes::kSfxAmbient, codes::kOsc};

// The strict order of every sequence. Ids break ties as text, so at one start "V12.10" comes
// before "V12.2".
bool Before(const cmn::RiduEvent& a, const cmn::RiduEvent& b) {
  if (a.start() != b.start()) return a.start() < b.start();
  return a.EventId() < b.EventId();
}

void InsertSorted(SongLog::EventList& list, std::unique_ptr<cmn::RiduEvent> event) {
  // A log read from a file arrives in order: appending then costs one comparison instead of a binary search
  // whose every step reads another event from memory.
  if (list.empty() || !Before(*event, *list.back())) {
    list.push_back(std::move(event));
    return;
  }
  // upper_bound lands behind equal entries, which keeps events with the same start and id in
  // insertion order.
  auto at = std::upper_bound(list.begin(), list.end(), event,
                             [](const std::unique_ptr<cmn::RiduEvent>& a, const std::unique_ptr<cmn::RiduEvent>& b) {
                               return Before(*a, *b);
                             });
  list.insert(at, std::move(event));
}

}  // namespace

SongLog::SongLog(std::string songNumber) : songNumber_(std::move(songNumber)) {}

SongLog::SongLog(const SongLog& other) : songNumber_(other.songNumber_), attacca_(other.attacca_) {
  // The source's sequences are already sorted, so the clones are appended in the same order
  // without searching.
  for (size_t k = 0; k < kKindCount; ++k) {
    kinds_[k].reserve(other.kinds_[k].size());
    for (const auto& event : other.kinds_[k]) kinds_[k].push_back(internal::CloneEvent(*event));
  }
}

SongLog& SongLog::operator=(const SongLog& other) {
  if (this != &other) {
    // The copy is completed before this log is touched, so an exception while cloning leaves it
    // unchanged. The move then frees the events held so far, and pointers to them become invalid.
    SongLog copy(other);
    *this = std::move(copy);
  }
  return *this;
}

SongLog::~SongLog() = default;

// Every access by code passes through here, so a code outside the table throws instead of reaching
// a wrong sequence.
size_t SongLog::IndexOfCode(uint8_t code) {
  for (size_t k = 0; k < kKindCount; ++k) {
    if (kKindCodes[k] == code) return k;
  }
  throw std::invalid_argument("A changelog stores no events of code " + std::to_string(code));
}

std::vector<const cmn::RiduEvent*> SongLog::GetAllEvents() const {
  std::vector<const cmn::RiduEvent*> all;
  all.reserve(GetEventCount());
  // Collecting kind by kind in ascending code order is what lets the stable sort below settle
  // equal starts by code.
  for (const auto& list : kinds_) {
    for (const auto& event : list) all.push_back(event.get());
  }
  // Stable: equal starts keep kind order, then sequence order.
  std::stable_sort(all.begin(), all.end(),
                   [](const cmn::RiduEvent* a, const cmn::RiduEvent* b) { return a->start() < b->start(); });
  return all;
}

size_t SongLog::GetEventCount() const {
  size_t count = 0;
  for (const auto& list : kinds_) count += list.size();
  return count;
}

// Ids may be shared, within a kind or across kinds, so the scan does not stop at the first match.
// The pointers are mutable although the log is const; a caller that changes a start or id through
// one must call Resort.
std::vector<cmn::RiduEvent*> SongLog::FindById(const std::string& eventId) const {
  std::vector<cmn::RiduEvent*> found;
  for (const auto& list : kinds_) {
    for (const auto& event : list) {
      if (event->EventId() == eventId) found.push_back(event.get());
    }
  }
  return found;
}

bool SongLog::HasEventId(const std::string& eventId) const {
  for (const auto& list : kinds_) {
    for (const auto& event : list) {
      if (event->EventId() == eventId) return true;
    }
  }
  return false;
}

bool SongLog::Owns(const cmn::RiduEvent* event) const {
  if (event == nullptr) return false;
  for (const auto& list : kinds_) {
    for (const auto& stored : list) {
      if (stored.get() == event) return true;
    }
  }
  return false;
}

cmn::RiduEvent* SongLog::Insert(const cmn::RiduEvent& event) {
  IndexOfCode(event.code());  // refuse foreign codes before copying
  return Insert(internal::CloneEvent(event));
}

cmn::RiduEvent* SongLog::Insert(std::unique_ptr<cmn::RiduEvent> event) {
  if (!event) throw std::invalid_argument("A song log cannot store a null event");
  // Looked up before ownership moves into the list: a foreign code throws here with the log
  // unchanged, and the event is freed with the parameter.
  EventList& list = Sequence(event->code());
  // The address is taken now because the unique_ptr is empty after the move.
  cmn::RiduEvent* stored = event.get();
  InsertSorted(list, std::move(event));
  return stored;
}

// Searches by address rather than by sort position, so it still finds an event whose start was
// just changed and which now stands out of order.
std::unique_ptr<cmn::RiduEvent> SongLog::Remove(const cmn::RiduEvent* event) {
  for (auto& list : kinds_) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() == event) {
        // Ownership is taken out before the erase, which would otherwise destroy the event.
        std::unique_ptr<cmn::RiduEvent> removed = std::move(*it);
        list.erase(it);
        return removed;
      }
    }
  }
  return nullptr;
}

// With starts 480, 960 and 1440, changing the first to 1200 and calling this removes it and
// reinserts it between 960 and 1440. Among entries of equal start and id it ends up last. A
// pointer that is not stored here does nothing.
void SongLog::Resort(const cmn::RiduEvent* event) {
  std::unique_ptr<cmn::RiduEvent> removed = Remove(event);
  if (!removed) return;
  EventList& list = Sequence(removed->code());
  InsertSorted(list, std::move(removed));
}

void SongLog::SetAttacca(uint8_t state) {
  if (state > 2) {
    throw std::invalid_argument("An attacca state must be 0, 1 or 2, not " + std::to_string(state));
  }
  attacca_ = state;
}

bool SongLog::operator==(const SongLog& other) const {
  if (songNumber_ != other.songNumber_ || attacca_ != other.attacca_) return false;
  for (size_t k = 0; k < kKindCount; ++k) {
    // The four-iterator form also compares lengths, so a sequence that is merely a prefix of the
    // other is unequal. Events are compared by value, not by address.
    if (!std::equal(kinds_[k].begin(), kinds_[k].end(), other.kinds_[k].begin(), other.kinds_[k].end(),
                    [](const auto& a, const auto& b) { return *a == *b; })) {
      return false;
    }
  }
  return true;
}

}  // namespace CL
