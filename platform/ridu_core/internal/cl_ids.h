#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ridu_core/cl_song_log.h"

namespace CL::internal {

// The id prefix of an event kind ("V" for a vamp); std::invalid_argument for a code a changelog does not store.
std::string IdPrefixOfCode(uint8_t code);

// base when no event of the log has it, else base + "-2", "-3" ... the first that is free. A null log takes
// base as free.
std::string FirstFreeId(const SongLog* log, const std::string& base);

// Hands out free ids as FirstFreeId does, for many events at once: it knows every id taken (those given at
// construction and those it handed out) and, per base, where its last search ended, so filling n ids costs
// about n lookups however many share a base.
class IdAllocator {
 public:
  explicit IdAllocator(std::unordered_set<std::string> used = {});
  // Room for this many ids in all, so that filling a long log does not rehash the set again and again.
  void Reserve(size_t count) { used_.reserve(count); }
  // Marks an id as taken.
  void Use(const std::string& id) { used_.insert(id); }
  // base when free, else the first free base + "-N", N = 2, 3, ...; the result counts as taken.
  std::string Take(const std::string& base);

 private:
  std::unordered_set<std::string> used_;
  std::unordered_map<std::string, uint64_t> next_;  // base -> the first N not yet known to be taken
};

// N of "sfx.N" (decimal, no sign, no leading zero unless N is 0, fits 32 bits); nothing for other texts.
std::optional<uint32_t> SfxNumberOfId(const std::string& eventId);

inline constexpr const char* kSfxIdPrefix = "sfx.";

}  // namespace CL::internal
