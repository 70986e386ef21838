/*
 * Builds ids for changelog events and reads the number out of sound-effect ids. FirstFreeId finds
 * a single id against a log and leaves the numbering to a temporary IdAllocator; a caller with
 * many events keeps one allocator, whose record of taken ids grows with each Take.
 */
#include "ridu_core/internal/cl_ids.h"

#include <stdexcept>
#include <utility>

namespace CL::internal {

std::string IdPrefixOfCode(uint8_t code) {
  switch (code) {
    case codes::kVamp: return "V";
    case codes::kRepeat: return "R";
    case codes::kCut: return "C";
    case codes::kTranspose: return "T";
    case codes::kTempoScale: return "TS";
    case codes::kMarker: return "M";
    case codes::kClick: return "CL";
    case codes::kFermata: return "SK";
    case codes::kCaesura: return "CS";
    case codes::kSfx: return "FX";
    case codes::kSfxAmbient: return "AFX";
    case codes::kOsc: return "OSC";
    default: throw std::invalid_argument("A changelog stores no events of code " + std::to_string(code));
  }
}

std::string FirstFreeId(const SongLog* log, const std::string& base) {
  if (log == nullptr || !log->HasEventId(base)) return base;
  // One pass over the log, then each candidate is a lookup.
  std::unordered_set<std::string> used;
  for (const cmn::RiduEvent* event : log->GetAllEvents()) used.insert(event->EventId());
  IdAllocator allocator(std::move(used));
  return allocator.Take(base);
}

IdAllocator::IdAllocator(std::unordered_set<std::string> used) : used_(std::move(used)) {}

std::string IdAllocator::Take(const std::string& base) {
  if (used_.insert(base).second) return base;
  // try_emplace leaves an existing counter alone, so a later search for the same base resumes
  // where the last one stopped. With "V" and "V-2" taken, Take("V") returns "V-3" and leaves the
  // counter at 4.
  uint64_t& next = next_.try_emplace(base, 2).first->second;
  for (;; ++next) {
    std::string candidate = base + "-" + std::to_string(next);
    if (used_.insert(candidate).second) {
      ++next;
      return candidate;
    }
  }
}

std::optional<uint32_t> SfxNumberOfId(const std::string& eventId) {
  const std::string prefix = kSfxIdPrefix;
  // The size test also turns away a bare "sfx.", so digits holds at least one character.
  if (eventId.size() <= prefix.size() || eventId.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string digits = eventId.substr(prefix.size());
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit value. Refusing "sfx.07"
  // leaves each number a single spelling.
  if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can still be too many: 4294967296 is refused here.
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

}  // namespace CL::internal
