#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "effekto/internal/finished_queue.h"
#include "effekto/sfx_backend.h"
#include "effekto/sfx_cue_target.h"
#include "effekto/sfx_dto.h"
#include "effekto/sfx_repository.h"

class QSocketNotifier;

namespace ridu::audio {
class SfxPlayerControllerImpl;
class SfxPlayerInterface;
}  // namespace ridu::audio

namespace ridu::audio::internal {

// The process-wide sound-effects engine: the cache of decoded files (by absolute path), the voices on the
// backend's channels, the route table of output paths, the repository and the players by event id.
//
// Threads: Qt objects (controller, players, the finished notifier) live on the GUI thread, which opens the
// backend lazily at the first call that needs sound. Voices start and stop from any thread under mutex_,
// which the audio thread never takes: it only clears a channel's busy flag and pushes the channel into the
// finished queue. The loader thread "sfx-load" decodes files without the lock and stores them under it; it
// keeps the engine alive (a shared pointer) until Shutdown stops it, and Shutdown never waits for a file being
// decoded: the loader then finishes that file, drops it and closes the backend itself.
// Lock order: mutex_, then the backend's (SDL's audio lock). No callback runs under mutex_.
//
// A voice that does not sound (no output, its file still loading or refused, no free channel) is reported on
// standard error, one line per event id until that event sounds again:
//   Sound effect "<event id>" did not sound: its file <path> is still loading.
//
// Always owned by a std::shared_ptr (SfxPlayerController makes it).
class Engine : public SfxCueTarget, private SfxFinishedSink, public std::enable_shared_from_this<Engine> {
 public:
  static constexpr int kMaxChannels = 256;
  // The most the cache's decoded files take together, in bytes: 90 minutes of 48 kHz float stereo, 2,073.6 MB
  // (three times the most one file may take). A file that would pass it is left out, with one line on
  // standard error, and counts as not loaded:
  //   Sound effect <path> left out: it takes <n> MB decoded, and with the <m> MB of the effects loaded before it ...
  static constexpr uint64_t kMaxCachedBytes = uint64_t{90} * 60 * 48000 * 2 * sizeof(float);

  Engine(std::unique_ptr<SfxBackend> backend, std::unique_ptr<SfxRepository> repository);
  ~Engine() override;

  // The engine the start-up owner installed; null before and after.
  static std::shared_ptr<Engine> Current();
  static void SetCurrent(std::shared_ptr<Engine> engine);

  SfxPlayerControllerImpl* Controller() const { return controller_; }
  // Takes the repository when the engine holds none (the holder is left empty); else leaves it.
  void TakeRepository(std::unique_ptr<SfxRepository>& holder);
  SfxRepository* Repository() const;
  SfxBackend& Backend() { return *backend_; }

  // Opens the backend when it is not open; only on the GUI thread (elsewhere it only reports). Returns whether
  // it is open.
  bool EnsureOpen();

  // GUI thread, counted: while any hold lasts, refreshes leave the output closed (their files wait in the
  // loader's queue); the last release opens it when a refresh wanted it. A cue played meanwhile opens it.
  void HoldOpening();
  void ReleaseOpening();

  // GUI thread: one Refresh on the next turn of the event loop.
  void ScheduleRefresh();
  // GUI thread: rebuilds the repository, loads its files (ready signals for those already in), frees files
  // that nothing uses (halting their voices). Files that could not be loaded are tried again, and files that
  // changed on disk since they were loaded (size, modification or status-change time) are loaded again; the old
  // sound stays in use until the new one is in (and goes when the new file cannot be loaded). Each such file
  // that then loads is told in one line:
  //   Sound effect <path> is loaded now; it could not be loaded before.
  //   Sound effect <path> changed on disk; the new file is loaded.
  void Refresh();

  // SfxCueTarget: by event id, through the repository. Any thread (the GUI thread opens the backend).
  uint64_t Play(const std::string& eventId) override;
  void Stop(const std::string& eventId) override;
  void StopAll() override;

  // GUI thread: the player of an event id the repository has, made on first need; null otherwise.
  SfxPlayerInterface* GetPlayer(const std::string& eventId);

  // Any thread. A voice of dto on output (an InternPath number; 0 the main device): its handle, or 0 when the
  // file is not loaded, the backend is not open or no channel is free. startMs: where a voice that loops for
  // ever begins in its file (VoiceSettings::startMs); negative counts as 0.
  uint64_t StartVoice(const sfx::SfxDto& dto, int output, int64_t startMs = 0);
  // Fades a voice out over max(fadeOutMs, 5) ms; nothing for a voice that ended.
  void StopVoice(uint64_t voice, int fadeOutMs);
  bool IsVoiceActive(uint64_t voice) const;
  // A file a manager needs: loaded when it is not, kept by refreshes while retained.
  void RetainFile(const std::string& path);
  void ReleaseFile(const std::string& path);
  bool IsLoaded(const std::string& path) const;

  // Output numbers: the same path id gives the same number in the process; "" gives 0.
  static int InternPath(const std::string& pathId);
  static std::string PathIdOf(int output);
  // The device of an output path ("" the main device). A device the backend does not list plays on the main
  // device, with one line on standard error.
  void SetRoute(const std::string& pathId, const std::string& deviceId);
  void RemoveRoute(const std::string& pathId);
  std::string RouteOf(const std::string& pathId) const;

  // GUI thread: stops the loader (joined unless it is decoding a file; then it closes the backend when that
  // file is done), halts every voice, frees the files and the Qt objects, closes the backend. Every later
  // call is a no-op.
  void Shutdown();

  // Tests: waits until the loader has nothing queued or in progress; drains ended voices now, and has the
  // backend check its devices when it said they changed (GUI thread).
  void WaitForLoads();
  void DrainFinished();

 private:
  // What a file was when it was read: a change of any part means its decoded sound may be stale.
  struct FileStamp {
    int64_t size = 0;
    int64_t modified = 0;  // nanoseconds
    int64_t changed = 0;   // status change, nanoseconds: also set by a copy that keeps the old modification time
    bool operator==(const FileStamp&) const = default;
  };
  // The file's stamp now; nullopt when it cannot be read.
  static std::optional<FileStamp> StampOf_(const std::string& path);

  struct Voice {
    uint64_t handle = 0;
    uint32_t generation = 0;
    bool active = false;
    std::string eventId;
    std::shared_ptr<SfxSample> sample;
  };

  void ChannelFinished(int channel) noexcept override;
  void DevicesChanged() noexcept override;
  bool IsGuiThread_() const;
  void Queue_(const std::string& path);  // under mutex_
  // Under mutex_, GUI thread: the backend's devices follow the route table.
  void RoutedDevicesChanged_();
  void LoaderLoop_();
  // Under mutex_: whether sample fits the cache's budget beside the files cached now; prints the line when not.
  bool FitsCacheBudget_(const std::string& path, const SfxSample& sample) const;
  // Under mutex_: why a voice of dto cannot start now ("" when it can, as far as the files tell).
  std::string SilentReason_(const sfx::SfxDto& dto) const;
  int PickChannel_();  // under mutex_; -1 when none
  void Emit_(const std::vector<std::string>& eventIds);

  std::unique_ptr<SfxBackend> backend_;
  SfxPlayerControllerImpl* controller_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  FinishedQueue finished_;
  std::atomic<bool> devicesChanged_{false};  // set by the backend's threads, taken by DrainFinished

  mutable std::mutex mutex_;
  std::unique_ptr<SfxRepository> repository_;
  std::atomic<bool> open_{false};
  bool openTried_ = false;
  bool shutDown_ = false;
  bool refreshPending_ = false;
  int openingHolds_ = 0;     // GUI thread
  bool openWanted_ = false;  // GUI thread: a refresh found the opening held
  std::map<std::string, std::shared_ptr<SfxSample>> cache_;
  std::set<std::string> failed_;
  std::map<std::string, std::optional<FileStamp>> stamps_;  // of the cached files, taken before they were read
  std::set<std::string> reload_;                // cached files that changed on disk, queued to be read again
  std::map<std::string, bool> mending_;         // queued again by a refresh: true changed, false failed before
  std::map<std::string, int> retained_;
  std::map<std::string, std::string> routes_;
  std::array<Voice, kMaxChannels> voices_;
  std::array<std::atomic<bool>, kMaxChannels> busy_{};
  std::array<std::atomic<uint32_t>, kMaxChannels> generation_{};
  uint64_t nextHandle_ = 0;
  std::vector<std::string> endedBeforeDrain_;

  std::map<std::string, std::unique_ptr<SfxPlayerInterface>> players_;

  std::thread loader_;
  std::condition_variable loaderWake_;
  std::condition_variable loaderIdle_;
  std::deque<std::string> loadQueue_;
  std::string loadingPath_;  // the file being decoded; "" when none
  bool loading_ = false;
  bool stopLoader_ = false;
  bool closeByLoader_ = false;  // Shutdown left the backend's closing to the loader
  std::set<std::string> silentReported_;  // event ids reported as not sounding, until they sound
};

}  // namespace ridu::audio::internal
