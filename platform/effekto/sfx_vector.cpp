/*
 * Finds effects by a linear search over the list and hands out their ids and paths by checked
 * index.
 */
#include "effekto/sfx_vector.h"

#include <cstring>
#include <stdexcept>

namespace ridu::audio::sfx {

int SfxVector::Find(const char* effectId) const {
  if (effectId == nullptr) return -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == effectId) return static_cast<int>(i);
  }
  return -1;
}

const std::string& SfxVector::GetPath(int index) const {
  // A miss from Find passed on unchecked ends here too: with three entries, 0 to 2 are valid,
  // while -1 and 3 throw.
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
    throw std::out_of_range("No sound effect at index " + std::to_string(index) + ".");
  }
  return entries_[static_cast<size_t>(index)].second;
}

const std::string& SfxVector::GetId(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
    throw std::out_of_range("No sound effect at index " + std::to_string(index) + ".");
  }
  return entries_[static_cast<size_t>(index)].first;
}

}  // namespace ridu::audio::sfx
