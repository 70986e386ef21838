#pragma once

// A recording backend whose loads wait at a gate that the test opens: a loader that is slow on purpose. The
// gate outlives the backend (both hold it), so a test can open it, and learn that the backend was closed and
// destroyed, after the engine that owns the backend is gone. A load left waiting opens by itself after a
// minute, so that a fault never hangs a test run for ever.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effekto/recording_backend.h"

namespace ridu::audio::testing {

struct LoadGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;           // loads at the gate now
  bool closed = false;       // the backend's Close ran
  bool destroyed = false;    // the backend is gone

  void Open() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
  // Waits (at most timeout) until pred holds under the gate's lock.
  template <typename Pred>
  bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return pred(*this); });
  }
};

class GatedBackend : public RecordingBackend {
 public:
  explicit GatedBackend(std::shared_ptr<LoadGate> gate) : gate_(std::move(gate)) {}
  ~GatedBackend() override {
    {
      std::lock_guard lock(gate_->mutex);
      gate_->destroyed = true;
    }
    gate_->changed.notify_all();
  }

  std::shared_ptr<SfxSample> Load(const std::string& path, std::string& error) override {
    {
      std::unique_lock lock(gate_->mutex);
      ++gate_->waiting;
      gate_->changed.notify_all();
      gate_->changed.wait_for(lock, std::chrono::minutes(1), [this] { return gate_->open; });
      --gate_->waiting;
    }
    gate_->changed.notify_all();
    return RecordingBackend::Load(path, error);
  }

  void Close() override {
    RecordingBackend::Close();
    {
      std::lock_guard lock(gate_->mutex);
      gate_->closed = true;
    }
    gate_->changed.notify_all();
  }

 private:
  std::shared_ptr<LoadGate> gate_;
};

}  // namespace ridu::audio::testing
