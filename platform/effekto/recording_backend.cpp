/*
 * Stands in for an audio device by keeping a log of calls and a map from channel to file path.
 * Start puts a channel in the map, Halt and Finish take it out through End_, which tells the sink
 * given to Open. One mutex guards all of this state, and the sink is called with it held, so
 * ChannelFinished must not call back into this backend on the same thread.
 */
#include "effekto/recording_backend.h"

#include <filesystem>
#include <sstream>

namespace ridu::audio {

namespace {

class RecordedSample : public SfxSample {
 public:
  RecordedSample(std::string path, uint64_t bytes) : path_(std::move(path)), bytes_(bytes) {}
  double DurationMs() const override { return 500.0; }
  uint64_t DecodedBytes() const override { return bytes_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  uint64_t bytes_;
};

}  // namespace

// These base class definitions are shared: SdlSample in sdl_mixer_backend.cpp also needs the
// SfxSample destructor when linking.
SfxSample::~SfxSample() = default;
SfxBackend::~SfxBackend() = default;

void SfxBackend::SetRoutedDevices(const std::set<std::string>& /*devices*/) {}

void SfxBackend::CheckDevices() {}

RecordingBackend::RecordingBackend() = default;
RecordingBackend::~RecordingBackend() = default;

void RecordingBackend::Open(SfxFinishedSink& sink) {
  std::lock_guard lock(mutex_);
  sink_ = &sink;
  // With the default limit of 256 this gives 64 channels; with a limit of 8 it gives 8.
  channels_ = std::min(64, channelLimit_);
  calls_.push_back("open");
}

void RecordingBackend::Close() {
  std::lock_guard lock(mutex_);
  calls_.push_back("close");
  // Voices still playing are dropped without a ChannelFinished.
  playing_.clear();
  sink_ = nullptr;
}

int RecordingBackend::ChannelCount() const {
  std::lock_guard lock(mutex_);
  return channels_;
}

int RecordingBackend::AllocateChannels(int count) {
  std::lock_guard lock(mutex_);
  // The count never shrinks here: with 64 channels and a limit of 256, asking for 100 gives 100,
  // and asking for 10 afterwards still gives 100.
  channels_ = std::max(channels_, std::min(count, channelLimit_));
  return channels_;
}

std::shared_ptr<SfxSample> RecordingBackend::Load(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  if (failing_.count(path) != 0 || !std::filesystem::is_regular_file(path)) {
    error = "cannot decode " + path;
    return nullptr;
  }
  // With an error code, a file that vanishes after the check above yields a sample of 0 bytes
  // instead of an exception.
  std::error_code failed;
  const uintmax_t size = std::filesystem::file_size(path, failed);
  return std::make_shared<RecordedSample>(path, failed ? 0 : static_cast<uint64_t>(size));
}

bool RecordingBackend::Start(int channel, const std::shared_ptr<SfxSample>& sample, const VoiceSettings& settings) {
  std::lock_guard lock(mutex_);
  // The cast yields null for a null sample or one of another backend's type; a refused start
  // leaves no line in the log.
  const auto* recorded = dynamic_cast<const RecordedSample*>(sample.get());
  if (recorded == nullptr || channel < 0 || channel >= channels_) return false;
  std::ostringstream line;
  line << "start " << channel << " " << recorded->Path() << " gain " << settings.gain << " pan " << settings.pan
       << " loops " << settings.loops << " fade " << settings.fadeInMs;
  if (settings.startMs != 0) line << " from " << settings.startMs;
  line << " device " << settings.device;
  calls_.push_back(line.str());
  // A start on a busy channel replaces its path, and the sink hears no end for the earlier voice.
  playing_[channel] = recorded->Path();
  return true;
}

void RecordingBackend::FadeOut(int channel, int ms) {
  std::lock_guard lock(mutex_);
  // Only logged: the channel keeps playing until Halt, Finish or Close.
  calls_.push_back("fadeout " + std::to_string(channel) + " " + std::to_string(ms));
}

void RecordingBackend::Halt(int channel) {
  std::lock_guard lock(mutex_);
  calls_.push_back("halt " + std::to_string(channel));
  End_(channel);
}

void RecordingBackend::SetRoutedDevices(const std::set<std::string>& devices) {
  std::lock_guard lock(mutex_);
  std::string call = "devices";
  // The set iterates in sorted order, so the line doesn't depend on the order of insertion; an
  // empty set logs just "devices".
  for (const std::string& device : devices) call += " " + device;
  calls_.push_back(call);
}

std::vector<AudioDevice> RecordingBackend::OutputDevices() {
  std::lock_guard lock(mutex_);
  return devices_;
}

std::vector<std::string> RecordingBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingBackend::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::set<int> RecordingBackend::PlayingChannels() const {
  std::lock_guard lock(mutex_);
  std::set<int> channels;
  for (const auto& [channel, path] : playing_) channels.insert(channel);
  return channels;
}

std::string RecordingBackend::FileOn(int channel) const {
  std::lock_guard lock(mutex_);
  const auto found = playing_.find(channel);
  return found != playing_.end() ? found->second : std::string();
}

void RecordingBackend::Finish(int channel) {
  std::lock_guard lock(mutex_);
  End_(channel);
}

// The caller holds mutex_. With channels 2 and 5 playing, -1 reports 2 and then 5, while 3 reports
// nothing. Channels leave playing_ before the sink is told.
void RecordingBackend::End_(int channel) {
  std::vector<int> ended;
  if (channel < 0) {
    for (const auto& [playingChannel, path] : playing_) ended.push_back(playingChannel);
    playing_.clear();
  } else if (playing_.erase(channel) != 0) {
    ended.push_back(channel);
  }
  if (sink_ != nullptr) {
    for (int endedChannel : ended) sink_->ChannelFinished(endedChannel);
  }
}

void RecordingBackend::SetFailingFiles(std::set<std::string> paths) {
  std::lock_guard lock(mutex_);
  failing_ = std::move(paths);
}

void RecordingBackend::SetDevices(std::vector<AudioDevice> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}

void RecordingBackend::SetChannelLimit(int limit) {
  std::lock_guard lock(mutex_);
  // Takes effect at the next Open or AllocateChannels; channels already granted stay.
  channelLimit_ = limit;
}

}  // namespace ridu::audio
