#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "effekto/sfx_backend.h"

namespace ridu::audio {

// A backend for tests: it plays nothing and records every call as a line ("open", "start 3 /x/knock.wav gain
// 0.5 pan 0.5 loops 0 fade 0 device Stage", with " from <startMs>" before " device" when the voice does not
// begin at the start, "fadeout 3 5", "halt 3", "halt -1", "close"). A file loads when it exists and is not
// listed as failing; its decoded size is the file's size. Voices end only when a test finishes them, which reports the end as
// the audio thread would. Any thread.
class RecordingBackend : public SfxBackend {
 public:
  RecordingBackend();
  ~RecordingBackend() override;

  void Open(SfxFinishedSink& sink) override;
  void Close() override;
  int ChannelCount() const override;
  int AllocateChannels(int count) override;
  std::shared_ptr<SfxSample> Load(const std::string& path, std::string& error) override;
  bool Start(int channel, const std::shared_ptr<SfxSample>& sample, const VoiceSettings& settings) override;
  void FadeOut(int channel, int ms) override;
  void Halt(int channel) override;
  std::vector<AudioDevice> OutputDevices() override;
  // Recorded as "devices" followed by the ids, each after a blank.
  void SetRoutedDevices(const std::set<std::string>& devices) override;

  // --- For tests ---
  std::vector<std::string> Calls() const;
  void ClearCalls();
  // The channels playing now.
  std::set<int> PlayingChannels() const;
  // The file playing on channel ("" when none).
  std::string FileOn(int channel) const;
  // Ends the voice on channel (or every voice with -1) as if it had played out.
  void Finish(int channel);
  // Files that fail to load; the devices OutputDevices() lists; the most channels AllocateChannels grants.
  void SetFailingFiles(std::set<std::string> paths);
  void SetDevices(std::vector<AudioDevice> devices);
  void SetChannelLimit(int limit);

 private:
  void End_(int channel);

  mutable std::mutex mutex_;
  SfxFinishedSink* sink_ = nullptr;
  int channels_ = 0;
  int channelLimit_ = 256;
  std::vector<std::string> calls_;
  std::map<int, std::string> playing_;
  std::set<std::string> failing_;
  std::vector<AudioDevice> devices_;
};

}  // namespace ridu::audio
