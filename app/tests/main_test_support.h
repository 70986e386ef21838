#pragma once

// What the main window's tests share: a data folder of their own holding the demo show, a player that
// records the calls the program makes on it (the engine's test player on the manual clock and the recording
// sink underneath), a factory that makes it, and a check for threads left behind.

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_show/demo_show.h"
#include "mixer_controller.h"
#include "player_factory.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/cl_song_log.h"
#include "ridu_core/internal/cl_file_format.h"
#include "ridu_core/ridu_event.h"
#include "ridu_core/show_record.h"
#include "ridu_security/cipher.h"
#include "test_player.h"
#include "test_support.h"

namespace main_test {

// The calls made on a player, in order, from any thread.
class CallLog {
 public:
  void Add(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int Count(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
  }
  // The calls that start with one of the prefixes, in order.
  std::vector<std::string> Only(const std::vector<std::string>& prefixes) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> kept;
    for (const std::string& call : calls_) {
      for (const std::string& prefix : prefixes) {
        if (call.rfind(prefix, 0) == 0) {
          kept.push_back(call);
          break;
        }
      }
    }
    return kept;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The engine's test player, recording each transport call before doing it. A call named in throwOn throws
// std::runtime_error instead.
class RecordingPlayer : public engine_test::TestPlayer {
 public:
  RecordingPlayer(ridu_midi::ShowData& show, const ridu::PlayerOptions& options, std::shared_ptr<CallLog> log)
      : TestPlayer(show, options), log_(std::move(log)) {}

  std::string throwOn;
  // What GetMinStartTickIndex gives: the earliest tick a caesura or OSC cue may be placed at.
  uint32_t minStartTick = 0;

  uint32_t GetMinStartTickIndex() override { return minStartTick; }
  void Play() override {
    Record_("Play");
    TestPlayer::Play();
  }
  void Pause(bool fadeCompleted) override {
    Record_("Pause");
    TestPlayer::Pause(fadeCompleted);
  }
  void Stop() override {
    Record_("Stop");
    TestPlayer::Stop();
  }
  void Continue() override {
    Record_("Continue");
    TestPlayer::Continue();
  }
  void FlowControlExit() override {
    Record_("FlowControlExit");
    TestPlayer::FlowControlExit();
  }
  bool NextSong() override {
    Record_("NextSong");
    return TestPlayer::NextSong();
  }
  void PreviousSong() override {
    Record_("PreviousSong");
    TestPlayer::PreviousSong();
  }
  void Fade(std::function<void()> done, float seconds) override {
    Record_("Fade " + Number_(seconds));
    TestPlayer::Fade(std::move(done), seconds);
  }
  void FadeTo(std::function<void()> done, float seconds, float level) override {
    Record_("FadeTo " + Number_(seconds) + " " + Number_(level));
    TestPlayer::FadeTo(std::move(done), seconds, level);
  }
  void CancelFade(bool resetGain) override {
    Record_("CancelFade");
    TestPlayer::CancelFade(resetGain);
  }
  void SeekLeft() override {
    Record_("SeekLeft");
    TestPlayer::SeekLeft();
  }
  void SeekRight() override {
    Record_("SeekRight");
    TestPlayer::SeekRight();
  }
  void SeekToNextMeasure() override {
    Record_("SeekToNextMeasure");
    TestPlayer::SeekToNextMeasure();
  }
  void SeekToPreviousMeasure() override {
    Record_("SeekToPreviousMeasure");
    TestPlayer::SeekToPreviousMeasure();
  }
  void Seek(uint32_t tick) override {
    Record_("Seek " + std::to_string(tick));
    TestPlayer::Seek(tick);
  }
  void Shutdown() override {
    Record_("Shutdown");
    TestPlayer::Shutdown();
  }

 private:
  void Record_(const std::string& call) {
    log_->Add(call);
    if (!throwOn.empty() && call.rfind(throwOn, 0) == 0) throw std::runtime_error("The player refused " + call + ".");
  }
  static std::string Number_(double value) { return QString::number(value).toStdString(); }

  std::shared_ptr<CallLog> log_;
};

// An Interface over the recording player; also records the device and volume it is given.
class RecordingInterface : public Interface {
 public:
  RecordingInterface(const std::string& showDirectory, const std::string& dataDirectory,
                     ridu::PlayerOptions options, std::shared_ptr<CallLog> log)
      : Interface(showDirectory, dataDirectory, false, std::move(options)), log_(std::move(log)) {
    player_ = std::make_unique<RecordingPlayer>(GetShowData(), GetPlayerOptions(), log_);
    if (!GetShowData().GetSongs().empty()) player_->LoadSong(GetSongNamesBySongNumber().begin()->first);
    log_->Clear();
  }
  ~RecordingInterface() override {
    Shutdown();
    player_.reset();
  }

  SongNames GetSongNamesBySongNumber() override {
    SongNames names;
    for (const auto& song : GetShowData().GetSongs()) names[song->GetSongNumber()] = song->GetTitle();
    return names;
  }
  uint32_t GetCurrentStartTickIndex() override { return player_->GetShowControl().GetStartTickIndex(); }
  Player& GetPlayer() override { return *player_; }
  RecordingPlayer& Recording() { return *player_; }

  void SetOutputDeviceUid(const char* uid) override {
    log_->Add(std::string("SetOutputDeviceUid ") + uid);
    Interface::SetOutputDeviceUid(uid);
  }
  void SetVolume(double volume) override {
    log_->Add("SetVolume " + QString::number(volume).toStdString());
    Interface::SetVolume(volume);
  }
  void SetOscControlDefaultPort(uint16_t port) override {
    log_->Add("SetOscControlDefaultPort " + std::to_string(port));
    Interface::SetOscControlDefaultPort(port);
  }
  void DoOscProcessing(bool on) override {
    log_->Add(std::string("DoOscProcessing ") + (on ? "true" : "false"));
    Interface::DoOscProcessing(on);
  }
  void LoadNewChangeLog() override {
    log_->Add("LoadNewChangeLog");
    Interface::LoadNewChangeLog();
  }
  void SetVolume(double volume, ridu_audio::VolumeType type) override {
    log_->Add("SetVolume " + QString::number(volume).toStdString() + " " +
              std::to_string(static_cast<int>(type)));
    Interface::SetVolume(volume, type);
  }

 private:
  std::shared_ptr<CallLog> log_;
  std::unique_ptr<RecordingPlayer> player_;
};

// The product's names and folders with the switches a test chooses; its players are RecordingInterfaces
// on the manual clock. The rig must outlive the players it made.
class TestFactory : public ridu::PlayerFactory {
 public:
  TestFactory() {
    displayName_ = "Pal|lado";
    identifier_ = "pallado";
    credentialType_ = 2;
    versionMajor_ = 2;
    logoUrl_ = "qrc:/images/pl_app_logo_long.png";
    iconUrl_ = "qrc:/images/pallado";
    showAlbumArtImage_ = true;
    showFade_ = true;
    showScore_ = true;
    showMixer_ = true;
    timelineFlag_ = false;
    oscEnable_ = false;
  }

  void SetShowFade(bool on) { showFade_ = on; }
  void SetShowMixer(bool on) { showMixer_ = on; }
  void SetShowAlbumArtImage(bool on) { showAlbumArtImage_ = on; }
  void SetOscEnable(bool on) { oscEnable_ = on; }
  void SetShowAudioManager(bool on) { showAudioManager_ = on; }

  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback> callback) override {
    auto made = std::make_unique<RecordingInterface>(showFolder.toStdString(), playerDataDirectory().toStdString(),
                                                     rig.Options(), log);
    log->Add("createPlayer " + showFolder.toStdString() + (callback ? " with callback" : ""));
    if (callback) made->SetOscCallback(callback);
    player = made.get();
    return made;
  }

  std::unique_ptr<ridu::qt::MixerController> createMixerController(QQmlApplicationEngine* engine, QObject* item,
                                                                   std::shared_ptr<Interface> player,
                                                                   std::shared_ptr<ridu::AppSettings> settings) override {
    ++mixerRequests;
    return PlayerFactory::createMixerController(engine, item, std::move(player), std::move(settings));
  }

  void mainWindowReady() override { ++windowReadyCalls; }

  engine_test::TestRig rig;
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  // The last player made; it lives as long as whoever holds it.
  RecordingInterface* player = nullptr;
  int mixerRequests = 0;
  int windowReadyCalls = 0;
};

// Points the data folders at a fresh temporary folder (before anything reads them) and writes the demo show
// into the application data folder as the current show. The demo's sound-effect library goes where the
// program looks for it: the first shared data folder (XDG_DATA_DIRS), a folder of the temporary one.
class DemoData {
 public:
  DemoData() {
    qputenv("XDG_DATA_HOME", QDir(home_.path()).filePath("share").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath("config").toUtf8());
    const QString library = QDir(home_.path()).filePath("library");
    previousDataDirs_ = qgetenv("XDG_DATA_DIRS");
    const QByteArray dataDirs = previousDataDirs_.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : previousDataDirs_;
    qputenv("XDG_DATA_DIRS", library.toUtf8() + ":" + dataDirs);
    ridu_demo::WriteDemoSfxLibrary(library.toStdString());
  }
  ~DemoData() {
    if (previousDataDirs_.isEmpty()) {
      qunsetenv("XDG_DATA_DIRS");
    } else {
      qputenv("XDG_DATA_DIRS", previousDataDirs_);
    }
  }
  DemoData(const DemoData&) = delete;
  DemoData& operator=(const DemoData&) = delete;
  // The folder of the demo's effect files and manifest.json.
  QString SfxLibrary() const { return QDir(home_.path()).filePath("library/ridu_data/sfx"); }

  // The factory's application data folder with the demo show in it as the current show.
  ShowRecord Create(const ridu::PlayerFactory& factory, const ridu_demo::DemoOptions& options = {}) {
    record_ = ridu_demo::CreateDemoShow(factory.appDataDirectory(), options);
    return record_;
  }
  const ShowRecord& Record() const { return record_; }
  std::filesystem::path ShowFolder() const { return record_.GetShowFolder(); }
  QString Home() const { return home_.path(); }

  // Replaces the demo changelog by one whose format is newer: a newer minor loads read-only, a newer major
  // is refused.
  void MakeChangelogNewer(uint16_t majorStep, uint16_t minorStep) const {
    const std::filesystem::path path = ShowFolder() / ridu_demo::kDemoChangelogFileName;
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record_.GetKeyFilePath());
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const ridu_sec::Bytes plain = ridu_sec::generic_noinitval_decrypt(file.data(), file.size(), keys.first, keys.third);
    const CL::internal::Envelope envelope = CL::internal::UnwrapBody(plain.data(), plain.size());
    const std::vector<uint8_t> wrapped = CL::internal::WrapBody(
        static_cast<uint16_t>(envelope.formatMajor + majorStep), static_cast<uint16_t>(envelope.formatMinor + minorStep),
        envelope.body);
    const ridu_sec::Bytes cipher = ridu_sec::generic_noinitval_encrypt(wrapped.data(), wrapped.size(), keys.first, keys.third);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(cipher.data()), static_cast<std::streamsize>(cipher.size()));
  }

  // Adds edits that the player fixes on loading and reports: an impossible click count and a tempo scale
  // out of range, in song 1.
  void AddEditsThatNeedFixing() const {
    const std::filesystem::path path = ShowFolder() / ridu_demo::kDemoChangelogFileName;
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record_.GetKeyFilePath());
    CL::ChangeLog log(path.string(), record_.GetKeyFilePath());
    CL::SongLog& song = log.GetOrCreateSongLog("1");
    const uint32_t bar2 = ridu_demo::DemoBarTick("1", "2");
    const uint32_t bar3 = ridu_demo::DemoBarTick("1", "3");
    song.Insert(CL::Click(bar2, bar3, "CL.fix", 40));
    song.Insert(CL::TempoScale(bar2, bar3, "TS.fix", 3.0));
    log.SaveToFile(path.string(), keys.first, keys.third);
  }

  void RemoveFile(const std::string& name) const { std::filesystem::remove(ShowFolder() / name); }

 private:
  QTemporaryDir home_;
  QByteArray previousDataDirs_;
  ShowRecord record_;
};

// Threads of this process that the engine started: std::threads keep the process's name (Qt names its own),
// and engine threads that name themselves start with "ridu-". The main thread is left out.
inline std::set<std::string> EngineThreads() {
  auto readName = [](const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string name;
    std::getline(in, name);
    return name;
  };
  const std::string self = readName("/proc/self/comm");
  const std::string mainTid = std::to_string(::getpid());
  std::set<std::string> threads;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    const std::string tid = task.path().filename().string();
    if (tid == mainTid) continue;
    const std::string name = readName(task.path() / "comm");
    if (name == self || name.rfind("ridu-", 0) == 0) threads.insert(tid + " " + name);
  }
  return threads;
}

// What a main window opens over: a fresh data folder holding the demo show, a factory of Factory's kind and
// a QML engine that finds the compiled-in modules. Open() makes them; Close() ends them in the order the
// window's leftovers need (the engine and the deletions it scheduled, then the factory, then the data).
// CloseEngine() alone lets a test check what the engine left behind before the factory goes.
template <class Factory = TestFactory>
struct WindowRig {
  std::unique_ptr<DemoData> data;
  std::unique_ptr<Factory> factory;
  std::unique_ptr<QQmlApplicationEngine> engine;

  void Open() {
    data = std::make_unique<DemoData>();
    factory = std::make_unique<Factory>();
    data->Create(*factory);
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath("qrc:/qt/qml");
  }
  void CloseEngine() {
    engine.reset();
    test_support::FlushDeletes();
  }
  void Close() {
    CloseEngine();
    factory.reset();
    data.reset();
  }
};

}  // namespace main_test
