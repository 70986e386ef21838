#pragma once

// A sound-effect cue target that logs its calls ("Play S1", "Stop S1", "StopAll") and answers Play from a
// table (event id -> handle; ids not in the table answer 0). Any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "effekto/sfx_cue_target.h"

namespace ridu::audio::testing {

class RecordingSfxCueTarget : public SfxCueTarget {
 public:
  explicit RecordingSfxCueTarget(std::map<std::string, uint64_t> handles = {}) : handles_(std::move(handles)) {}

  uint64_t Play(const std::string& eventId) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("Play " + eventId);
    const auto found = handles_.find(eventId);
    return found != handles_.end() ? found->second : 0;
  }
  void Stop(const std::string& eventId) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("Stop " + eventId);
  }
  void StopAll() override {
    std::lock_guard lock(mutex_);
    calls_.push_back("StopAll");
  }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, uint64_t> handles_;
  std::vector<std::string> calls_;
};

}  // namespace ridu::audio::testing
