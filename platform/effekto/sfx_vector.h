#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ridu::audio::sfx {

// A list of library effects as (effect id, file path), in the library's order. Immutable once built.
class SfxVector {
 public:
  SfxVector() = default;
  explicit SfxVector(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {}

  // The index of the first entry with this effect id; -1 when none (or for null).
  int Find(const char* effectId) const;
  // The file path of an entry; std::out_of_range for an index outside the list.
  const std::string& GetPath(int index) const;
  const std::string& GetId(int index) const;
  size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace ridu::audio::sfx
