#include "effekto/internal/engine.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "effekto/sfx_player_controller_impl.h"
#include "effekto/sfx_player_interface.h"

namespace ridu::audio::internal {

namespace {

std::mutex& CurrentMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<Engine>& CurrentEngine() {
  static std::shared_ptr<Engine> engine;
  return engine;
}

struct PathTable {
  std::mutex mutex;
  std::map<std::string, int> numbers;
  std::vector<std::string> ids{""};
};

PathTable& Paths() {
  static PathTable table;
  return table;
}

float ClampGain(float gain) {
  if (!std::isfinite(gain) || gain < 0.0f) return 0.0f;
  return std::min(gain, 4.0f);
}

float ClampPan(float pan) {
  if (!std::isfinite(pan)) return 0.5f;
  return std::clamp(pan, 0.0f, 1.0f);
}

}  // namespace

Engine::Engine(std::unique_ptr<SfxBackend> backend, std::unique_ptr<SfxRepository> repository)
    : backend_(std::move(backend)), controller_(new SfxPlayerControllerImpl()), repository_(std::move(repository)) {}

Engine::~Engine() { Shutdown(); }

std::shared_ptr<Engine> Engine::Current() {
  std::lock_guard lock(CurrentMutex());
  return CurrentEngine();
}

void Engine::SetCurrent(std::shared_ptr<Engine> engine) {
  std::lock_guard lock(CurrentMutex());
  CurrentEngine() = std::move(engine);
}

void Engine::TakeRepository(std::unique_ptr<SfxRepository>& holder) {
  std::lock_guard lock(mutex_);
  if (!repository_ && !shutDown_) repository_ = std::move(holder);
}

SfxRepository* Engine::Repository() const {
  std::lock_guard lock(mutex_);
  return repository_.get();
}

bool Engine::IsGuiThread_() const {
  const QCoreApplication* application = QCoreApplication::instance();
  return application == nullptr || QThread::currentThread() == application->thread();
}

bool Engine::EnsureOpen() {
  if (open_.load(std::memory_order_acquire)) return true;
  if (!IsGuiThread_()) return false;
  std::unique_lock lock(mutex_);
  if (shutDown_ || openTried_) return open_.load();
  openTried_ = true;
  backend_->Open(*this);
  open_.store(backend_->ChannelCount() > 0, std::memory_order_release);
  const bool open = open_.load();
  lock.unlock();
  if (open && QCoreApplication::instance() != nullptr && finished_.Descriptor() >= 0) {
    notifier_ = new QSocketNotifier(finished_.Descriptor(), QSocketNotifier::Read, controller_);
    QObject::connect(notifier_, &QSocketNotifier::activated, controller_, [this] { DrainFinished(); });
  }
  if (open) {
    std::lock_guard relock(mutex_);
    // Routes to devices set before the output opened.
    if (std::any_of(routes_.begin(), routes_.end(), [](const auto& route) { return !route.second.empty(); })) {
      RoutedDevicesChanged_();
    }
    loaderWake_.notify_all();
  }
  return open;
}

void Engine::HoldOpening() { ++openingHolds_; }

void Engine::ReleaseOpening() {
  if (openingHolds_ == 0 || --openingHolds_ > 0 || !openWanted_) return;
  openWanted_ = false;
  EnsureOpen();
}

void Engine::ScheduleRefresh() {
  {
    std::lock_guard lock(mutex_);
    if (shutDown_ || refreshPending_) return;
    refreshPending_ = true;
  }
  QMetaObject::invokeMethod(controller_, [this] { Refresh(); }, Qt::QueuedConnection);
}

void Engine::Refresh() {
  {
    std::lock_guard lock(mutex_);
    refreshPending_ = false;
    if (shutDown_) return;
  }
  if (openingHolds_ > 0) {
    openWanted_ = true;
  } else {
    EnsureOpen();
  }
  {
    // A routed device that came back since it went away plays its paths again.
    std::lock_guard lock(mutex_);
    if (open_.load() && !shutDown_) backend_->CheckDevices();
  }
  SfxRepository* repository = Repository();
  if (repository != nullptr) repository->Rebuild();

  std::set<std::string> used;
  if (repository != nullptr) {
    for (const auto& dto : repository->Entries()) used.insert(dto->effectPath());
  }
  // The stamps of the used files in the cache, compared with the files outside the lock (a slow disk).
  std::vector<std::pair<std::string, std::optional<FileStamp>>> cached;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [path, count] : retained_) used.insert(path);
    for (const std::string& path : used) {
      const auto stamp = stamps_.find(path);
      if (stamp != stamps_.end() && cache_.count(path) != 0) cached.emplace_back(path, stamp->second);
    }
  }
  std::set<std::string> changed;
  for (const auto& [path, stamp] : cached) {
    if (StampOf_(path) != stamp) changed.insert(path);
  }
  std::vector<QString> ready;
  std::vector<std::shared_ptr<SfxSample>> freed;
  {
    std::lock_guard lock(mutex_);
    // Failures are forgotten: a file mended, or copied in, since is read again.
    for (const std::string& path : failed_) {
      if (used.count(path) != 0) mending_.emplace(path, false);
    }
    failed_.clear();
    for (const std::string& path : used) {
      if (cache_.count(path) == 0) {
        Queue_(path);
        continue;
      }
      ready.push_back(QString::fromStdString(path));
      if (changed.count(path) != 0 && reload_.insert(path).second) {
        mending_[path] = true;
        Queue_(path);
      }
    }
    for (auto it = cache_.begin(); it != cache_.end();) {
      if (used.count(it->first) != 0) {
        ++it;
        continue;
      }
      for (int channel = 0; channel < kMaxChannels; ++channel) {
        if (voices_[channel].active && voices_[channel].sample == it->second) backend_->Halt(channel);
      }
      stamps_.erase(it->first);
      reload_.erase(it->first);
      mending_.erase(it->first);
      freed.push_back(std::move(it->second));
      it = cache_.erase(it);
    }
  }
  // The voices that used the freed files ended with the halts above; drain them before the samples go.
  DrainFinished();
  freed.clear();
  for (const QString& path : ready) emit controller_->sfxIsReady(path);
}

void Engine::Queue_(const std::string& path) {
  if (failed_.count(path) != 0 || std::find(loadQueue_.begin(), loadQueue_.end(), path) != loadQueue_.end()) return;
  loadQueue_.push_back(path);
  if (!loader_.joinable()) loader_ = std::thread([self = shared_from_this()] { self->LoaderLoop_(); });
  loaderWake_.notify_all();
}

void Engine::LoaderLoop_() {
  pthread_setname_np(pthread_self(), "sfx-load");
  std::unique_lock lock(mutex_);
  for (;;) {
    loaderWake_.wait(lock, [this] { return stopLoader_ || (!loadQueue_.empty() && open_.load()); });
    if (stopLoader_) break;
    const std::string path = loadQueue_.front();
    loadQueue_.pop_front();
    const bool reload = reload_.erase(path) != 0;
    if (cache_.count(path) != 0 && !reload) continue;
    loading_ = true;
    loadingPath_ = path;
    lock.unlock();
    // Taken before the file is read: a change while it is read shows at the next refresh.
    const std::optional<FileStamp> stamp = StampOf_(path);
    std::string error;
    std::shared_ptr<SfxSample> sample = backend_->Load(path, error);
    if (!sample) {
      std::cerr << "Sound effect " << path << " could not be loaded: " << error << std::endl;
    }
    lock.lock();
    loading_ = false;
    loadingPath_.clear();
    if (stopLoader_) {
      // Shut down while this file was decoded: the file goes, and the backend closes here when Shutdown left
      // that to the loader.
      const bool close = closeByLoader_;
      lock.unlock();
      sample.reset();
      if (close) backend_->Close();
      return;
    }
    // The sound a changed file had before; voices playing it keep it until they end.
    std::shared_ptr<SfxSample> stale;
    const auto mending = mending_.find(path);
    const std::optional<bool> mended =
        mending != mending_.end() ? std::optional<bool>(mending->second) : std::nullopt;
    if (mending != mending_.end()) mending_.erase(mending);
    if (sample && !FitsCacheBudget_(path, *sample)) sample.reset();
    if (sample) {
      std::shared_ptr<SfxSample>& cached = cache_[path];
      stale = std::move(cached);
      cached = std::move(sample);
      stamps_[path] = stamp;
      lock.unlock();
      stale.reset();
      if (mended) {
        std::cerr << "Sound effect " << path
                  << (*mended ? " changed on disk; the new file is loaded." : " is loaded now; it could not be loaded before.")
                  << std::endl;
      }
      emit controller_->sfxIsReady(QString::fromStdString(path));
      lock.lock();
    } else {
      failed_.insert(path);
      if (const auto found = cache_.find(path); reload && found != cache_.end()) {
        // What plays is what the file holds: a file that no longer loads takes its old sound with it.
        stale = std::move(found->second);
        cache_.erase(found);
        stamps_.erase(path);
      }
    }
    loaderIdle_.notify_all();
  }
  loaderIdle_.notify_all();
}

std::optional<Engine::FileStamp> Engine::StampOf_(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const auto nanoseconds = [](const timespec& time) { return int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; };
  return FileStamp{static_cast<int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

bool Engine::FitsCacheBudget_(const std::string& path, const SfxSample& sample) const {
  uint64_t cached = 0;
  for (const auto& [cachedPath, held] : cache_) {
    // A changed file's new sound takes the place of its old one.
    if (cachedPath != path) cached += held->DecodedBytes();
  }
  if (cached + sample.DecodedBytes() <= kMaxCachedBytes) return true;
  std::cerr << "Sound effect " << path << " left out: it takes " << sample.DecodedBytes() / 1000000
            << " MB decoded, and with the " << cached / 1000000 << " MB of the effects loaded before it that is more than the "
            << kMaxCachedBytes / 1000000 << " MB all effects may take together." << std::endl;
  return false;
}

void Engine::WaitForLoads() {
  std::unique_lock lock(mutex_);
  loaderIdle_.wait(lock, [this] { return stopLoader_ || !open_.load() || (loadQueue_.empty() && !loading_); });
}

uint64_t Engine::Play(const std::string& eventId) {
  EnsureOpen();
  SfxRepository* repository = Repository();
  if (repository == nullptr) return 0;
  const std::shared_ptr<const sfx::SfxDto> dto = repository->Find(eventId);
  if (!dto) return 0;
  return StartVoice(*dto, InternPath(dto->outputPath()));
}

void Engine::Stop(const std::string& eventId) {
  SfxRepository* repository = Repository();
  const std::shared_ptr<const sfx::SfxDto> dto = repository != nullptr ? repository->Find(eventId) : nullptr;
  const int fadeOut = dto ? dto->fadeOut() : 0;
  std::lock_guard lock(mutex_);
  if (shutDown_ || !open_.load()) return;
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    if (voices_[channel].active && voices_[channel].eventId == eventId && busy_[channel].load()) {
      backend_->FadeOut(channel, std::max(fadeOut, 5));
    }
  }
}

void Engine::StopAll() {
  std::lock_guard lock(mutex_);
  if (shutDown_ || !open_.load()) return;
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    if (voices_[channel].active && busy_[channel].load()) backend_->FadeOut(channel, 5);
  }
}

SfxPlayerInterface* Engine::GetPlayer(const std::string& eventId) {
  SfxRepository* repository = Repository();
  if (repository == nullptr || !repository->Find(eventId)) return nullptr;
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return nullptr;
  }
  std::unique_ptr<SfxPlayerInterface>& player = players_[eventId];
  if (!player) player = std::make_unique<SfxPlayerInterface>(*this, eventId);
  return player.get();
}

int Engine::PickChannel_() {
  for (;;) {
    const int count = std::min(backend_->ChannelCount(), kMaxChannels);
    for (int channel = 0; channel < count; ++channel) {
      bool expected = false;
      if (busy_[channel].compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return channel;
    }
    if (count >= kMaxChannels || backend_->AllocateChannels(std::min(count * 2, kMaxChannels)) <= count) return -1;
  }
}

std::string Engine::SilentReason_(const sfx::SfxDto& dto) const {
  if (!open_.load()) return "there is no audio output";
  const std::string& path = dto.effectPath();
  if (path.empty()) return "it has no file";
  if (cache_.count(path) != 0) return {};
  if (failed_.count(path) != 0) return "its file " + path + " could not be loaded";
  if (loadingPath_ == path || std::find(loadQueue_.begin(), loadQueue_.end(), path) != loadQueue_.end()) {
    return "its file " + path + " is still loading";
  }
  return "its file " + path + " is not loaded";
}

uint64_t Engine::StartVoice(const sfx::SfxDto& dto, int output, int64_t startMs) {
  uint64_t handle = 0;
  std::string silent;
  bool report = false;
  const std::string& key = dto.eventId().empty() ? dto.effectPath() : dto.eventId();
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return 0;
    silent = SilentReason_(dto);
    const int channel = silent.empty() ? PickChannel_() : -1;
    if (silent.empty() && channel < 0) silent = "every channel is busy";
    if (silent.empty()) {
      Voice& voice = voices_[channel];
      if (voice.active) {
        // The voice that played here ended and the GUI thread has not drained it yet.
        endedBeforeDrain_.push_back(voice.eventId);
      }
      voice.handle = ++nextHandle_;
      voice.generation = generation_[channel].fetch_add(1, std::memory_order_acq_rel) + 1;
      voice.active = true;
      voice.eventId = dto.eventId();
      voice.sample = cache_.find(dto.effectPath())->second;

      VoiceSettings settings;
      settings.gain = ClampGain(dto.volume());
      settings.pan = ClampPan(dto.pan());
      settings.loops = dto.repeats() < 0 ? -1 : dto.repeats();
      settings.fadeInMs = dto.fadeIn();
      settings.startMs = std::max<int64_t>(startMs, 0);
      if (const std::string pathId = PathIdOf(output); !pathId.empty()) {
        if (const auto route = routes_.find(pathId); route != routes_.end()) settings.device = route->second;
      }
      if (backend_->Start(channel, voice.sample, settings)) {
        handle = voice.handle;
      } else {
        voice = Voice{};
        busy_[channel].store(false, std::memory_order_release);
        silent = "the output did not start it";
      }
    }
    if (handle != 0) {
      silentReported_.erase(key);
    } else {
      report = silentReported_.insert(key).second;
    }
  }
  if (report) std::cerr << "Sound effect \"" << key << "\" did not sound: " << silent << "." << std::endl;
  return handle;
}

void Engine::StopVoice(uint64_t handle, int fadeOutMs) {
  if (handle == 0) return;
  std::lock_guard lock(mutex_);
  if (shutDown_ || !open_.load()) return;
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    if (voices_[channel].active && voices_[channel].handle == handle) {
      if (busy_[channel].load()) backend_->FadeOut(channel, std::max(fadeOutMs, 5));
      return;
    }
  }
}

bool Engine::IsVoiceActive(uint64_t handle) const {
  if (handle == 0) return false;
  std::lock_guard lock(mutex_);
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    if (voices_[channel].active && voices_[channel].handle == handle) return busy_[channel].load();
  }
  return false;
}

void Engine::RetainFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (shutDown_ || path.empty()) return;
  ++retained_[path];
  if (cache_.count(path) == 0) Queue_(path);
}

void Engine::ReleaseFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto found = retained_.find(path);
  if (found != retained_.end() && --found->second <= 0) retained_.erase(found);
}

bool Engine::IsLoaded(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return cache_.count(path) != 0;
}

int Engine::InternPath(const std::string& pathId) {
  if (pathId.empty()) return 0;
  PathTable& table = Paths();
  std::lock_guard lock(table.mutex);
  const auto [found, added] = table.numbers.emplace(pathId, static_cast<int>(table.ids.size()));
  if (added) table.ids.push_back(pathId);
  return found->second;
}

std::string Engine::PathIdOf(int output) {
  PathTable& table = Paths();
  std::lock_guard lock(table.mutex);
  return output > 0 && static_cast<size_t>(output) < table.ids.size() ? table.ids[static_cast<size_t>(output)] : "";
}

void Engine::SetRoute(const std::string& pathId, const std::string& deviceId) {
  if (pathId.empty()) return;
  std::string device = deviceId;
  if (!device.empty()) {
    const std::vector<AudioDevice> devices = backend_->OutputDevices();
    const bool present = std::any_of(devices.begin(), devices.end(),
                                     [&](const AudioDevice& candidate) { return candidate.id == device; });
    if (!present) {
      std::cerr << "Output path " << pathId << ": the device \"" << device
                << "\" is not present; it plays on the main device." << std::endl;
      device.clear();
    }
  }
  std::lock_guard lock(mutex_);
  routes_[pathId] = device;
  RoutedDevicesChanged_();
}

void Engine::RemoveRoute(const std::string& pathId) {
  std::lock_guard lock(mutex_);
  routes_.erase(pathId);
  RoutedDevicesChanged_();
}

void Engine::RoutedDevicesChanged_() {
  if (shutDown_ || !open_.load() || !IsGuiThread_()) return;
  std::set<std::string> devices;
  for (const auto& [path, device] : routes_) {
    if (!device.empty()) devices.insert(device);
  }
  backend_->SetRoutedDevices(devices);
}

std::string Engine::RouteOf(const std::string& pathId) const {
  std::lock_guard lock(mutex_);
  const auto found = routes_.find(pathId);
  return found != routes_.end() ? found->second : std::string();
}

void Engine::ChannelFinished(int channel) noexcept {
  if (channel < 0 || channel >= kMaxChannels) return;
  const uint32_t generation = generation_[channel].load(std::memory_order_acquire);
  busy_[channel].store(false, std::memory_order_release);
  finished_.Push(static_cast<uint32_t>(channel), generation);
}

void Engine::DevicesChanged() noexcept {
  devicesChanged_.store(true, std::memory_order_release);
  finished_.Wake();
}

void Engine::DrainFinished() {
  std::vector<std::string> ended;
  {
    std::lock_guard lock(mutex_);
    if (IsGuiThread_() && devicesChanged_.exchange(false, std::memory_order_acq_rel) && open_.load() && !shutDown_) {
      backend_->CheckDevices();
    }
    ended.swap(endedBeforeDrain_);
    const bool overflowed = finished_.Drain([&](uint32_t channel, uint32_t generation) {
      if (channel >= kMaxChannels) return;
      Voice& voice = voices_[channel];
      if (voice.active && voice.generation == generation) {
        ended.push_back(voice.eventId);
        voice = Voice{};
      }
    });
    if (overflowed) {
      for (int channel = 0; channel < kMaxChannels; ++channel) {
        if (voices_[channel].active && !busy_[channel].load()) {
          ended.push_back(voices_[channel].eventId);
          voices_[channel] = Voice{};
        }
      }
    }
  }
  Emit_(ended);
}

void Engine::Emit_(const std::vector<std::string>& eventIds) {
  for (const std::string& eventId : eventIds) {
    const auto found = players_.find(eventId);
    if (found != players_.end()) emit found->second->sfxFinished(QString::fromStdString(eventId));
  }
}

void Engine::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (shutDown_) return;
    shutDown_ = true;
    stopLoader_ = true;
    loaderWake_.notify_all();
    loaderIdle_.notify_all();
  }
  std::map<std::string, std::shared_ptr<SfxSample>> cache;
  {
    std::lock_guard lock(mutex_);
    if (open_.load()) {
      backend_->Halt(-1);
      backend_->SetRoutedDevices({});
    }
    for (Voice& voice : voices_) voice = Voice{};
    cache.swap(cache_);
    repository_.reset();
  }
  cache.clear();
  players_.clear();
  delete notifier_;
  notifier_ = nullptr;
  // A loader still decoding a file is not waited for: it closes the backend once that file is done.
  bool loaderCloses = false;
  {
    std::lock_guard lock(mutex_);
    loaderCloses = loading_ && (open_.load() || openTried_);
    closeByLoader_ = loaderCloses;
  }
  if (loader_.joinable()) {
    if (loaderCloses || loader_.get_id() == std::this_thread::get_id()) {
      loader_.detach();
    } else {
      loader_.join();
    }
  }
  if (!loaderCloses && (open_.load() || openTried_)) backend_->Close();
  open_.store(false);
  delete controller_;
  controller_ = nullptr;
}

}  // namespace ridu::audio::internal
