// MusicalMainController: changelog versions, local save, save and share, the server's newest log and the
// changelog manager window's picks.
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "editing/changelog_manager_controller.h"
#include "dialog_type.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "editing/local_log_files.h"
#include "input_dialog_controller.h"
#include "musical_main_controller.h"
#include "player_factory.h"
#include "ridu_core/cl_editor.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/changelog_upload.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_player_core/changelog_files.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace fs = std::filesystem;

namespace ridu::qt {

namespace {

const char* const kLocalSaveMessage =
    "These changes are only saved locally and are NOT distributed to your cast. We always recommend sharing "
    "changes when possible.";
const char* const kShareMessage = "Your edits are now available in Pal|lado and Dros|sick.";

// Marks a changelog operation as running for its scope; one that waits for the web service also shows a note
// (through show) until it ends.
class BusyScope {
 public:
  // Holds the flag by reference, so the flag must outlive the scope. With the default arguments
  // just the flag is set, which is how onSaveButton uses it, since that save makes no web request
  // and has no note to show.
  explicit BusyScope(bool& flag, std::function<void(const QString&)> show = {}, const QString& note = {})
      : flag_(flag), show_(std::move(show)) {
    flag_ = true;
    if (show_) show_(note);
  }
  // Runs on early returns and on exceptions alike, so an operation that fails cannot leave the
  // flag set and block the next one. The empty string clears the note.
  ~BusyScope() {
    flag_ = false;
    if (show_) show_(QString());
  }
  // A copy's destructor would clear the flag while the original operation is still running.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
  std::function<void(const QString&)> show_;
};

// Hands busy back so that a slot can test and return in one line. It does not set the flag: the
// caller creates a BusyScope for that once it goes on.
bool Ignored(bool busy, const char* what) {
  if (busy) std::cerr << what << " ignored: another changelog operation is still running.\n";
  return busy;
}

// Adds the backup description as a separate paragraph after a blank line. When DescribeBackups has
// nothing to tell, text comes back unchanged, so callers need not test for an empty list.
std::string WithBackups(const std::string& text, const std::vector<LogBackup>& backups, const std::string& newer) {
  const std::string told = DescribeBackups(backups, newer);
  return told.empty() ? text : text + "\n\n" + told;
}

std::string WithBackups(const std::string& text, const std::optional<LogBackup>& backup, const std::string& newer) {
  return backup ? WithBackups(text, std::vector<LogBackup>{*backup}, newer) : text;
}

}  // namespace

// Works in the order name, move aside, save, compare. Needs a player; both callers check for one
// first. Exceptions of the save reach the caller once the earlier file has been put back.
std::optional<LogBackup> MusicalMainController::SaveVersion_(uint8_t major, uint8_t minor) {
  const std::string name = player_->GetChangelogFileNameFor(major, minor);
  std::optional<LogBackup> backup = MoveToBackup(showFolder_, name);
  try {
    player_->SaveChangelog(major, minor);
  } catch (...) {
    // The error_code overload keeps a failed rename from throwing here, which would replace the
    // save's own exception, the one the user should read.
    std::error_code ignored;
    // Renaming over an existing file replaces it, so whatever a failed save left under the name
    // gives way to the earlier log.
    if (backup) fs::rename(fs::path(showFolder_) / backup->backup, fs::path(showFolder_) / name, ignored);
    throw;
  }
  return DropBackupIfSame(showFolder_, std::move(backup));
}

// Reads the version out of the newest file's name and does not open the file. Both outputs are
// zeroed first, so a caller that ignores the result still gets 0.0 for a folder without a
// versioned log.
bool MusicalMainController::GetLatestLocalVersion_(uint8_t& major, uint8_t& minor) {
  major = 0;
  minor = 0;
  const std::string newest = FindNewestLocalLogFile_();
  const auto version = ridu_engine::ParseChangelogVersion(newest);
  if (!version) return false;
  major = version->major;
  minor = version->minor;
  return true;
}

std::string MusicalMainController::FindNewestLocalLogFile_() { return ridu_engine::NewestChangelogFile(showFolder_); }

// The edit controller is looked up at each call, not when the function is made: BusyScope keeps
// the function across nested event loops and calls it again at the end, when the controller may be
// gone.
std::function<void(const QString&)> MusicalMainController::BusyNote_() {
  return [this](const QString& note) {
    if (editController_) editController_->SetBusyText(note);
  };
}

void MusicalMainController::ReloadCurrentSong_() {
  if (!player_ || !showManager_) return;
  // Must be read before LoadSong, which stops the player; afterwards a song that was playing could
  // not be told from one already stopped.
  const bool wasStopped = player_->IsStopped();
  player_->LoadSong(showManager_->GetCurrentSongNumber());
  // Loading stops the player without a "playback stopped" event: the window would show Play lit over a
  // silent player. The stop is shown in line with the player's events already on their way.
  if (!wasStopped && player_->IsStopped()) OnPlayerEvent_(1, 0, "");
  emit ChangeLogLoaded();
}

void MusicalMainController::OnChangelogSaved_(bool uploaded) {
  if (!editController_) return;
  if (uploaded) {
    editController_->OnChangeLogSavedAndUploaded();
  } else {
    editController_->OnChangeLogSaved();
  }
}

// Needs an open show, since showManager_ and player_ are used without a check. Exceptions pass to
// the caller; the callers here run it inside a try and turn them into a dialog.
void MusicalMainController::UseChangelogFile_(const std::string& fileName) {
  // The edit side lets go of the old changelog's events before the player frees them, and reads the new one
  // before control returns to the event loop.
  if (editController_) editController_->ForgetChangeLog_();
  showManager_->SetChangelogFilename(fileName);
  if (editController_) {
    editController_->SetSong(showManager_->GetCurrentSongNumber());
    EditModel& model = editController_->GetEditModel();
    // The log just loaded is what lies on disk, so nothing is unsaved, whatever was edited in the
    // log before it.
    model.SetNeedsSave(false);
    // Sharing saves a log as major.0 and a local save raises the minor, so a minor other than 0
    // means edits that were not shared. Loading 5.0 leaves the mark off, loading 5.2 sets it.
    model.SetNeedsUpload(player_->GetChangeLogEditor()->GetVersion().minor != 0);
    editController_->OnChangeLogSaved();
  }
  ReloadCurrentSong_();
}

void MusicalMainController::onSaveButton() {
  if (Ignored(changelogBusy_, "Save")) return;
  BusyScope busy(changelogBusy_);
  std::optional<LogBackup> backup;
  try {
    if (!player_) throw std::runtime_error("No show is open.");
    uint8_t major = 0;
    uint8_t minor = 0;
    // The result is ignored on purpose of the defaults: with no versioned log in the folder the
    // version stays 0.0, and the first local save becomes 0.1.
    GetLatestLocalVersion_(major, minor);
    // The minor is a uint8_t, so one more than 255 would wrap to 0: after 3.255 the save would go
    // out as 3.0, the form of number a shared log carries.
    if (minor == 255) {
      const std::string m = std::to_string(major);
      onError("Local version " + m + ".255 is the last local version of log " + m +
                  ". Share the edits to start a new version.",
              "Save Failed");
      return;
    }
    // The next version counts from the newest file in the folder, not from the log in use. With
    // 3.4 as the newest file, the edits become 3.5 even when 3.1 is loaded, so 3.2 to 3.4 are not
    // overwritten.
    backup = SaveVersion_(major, static_cast<uint8_t>(minor + 1));
    player_->LoadNewChangeLog();
  } catch (const std::exception& e) {
    onError(e.what(), "Save Failed");
    return;
  }
  // Reached after a successful save and reload; the failures above return early and leave the edit
  // side's marks as they were.
  OnChangelogSaved_(false);
  emit SaveCompleted();
  onInformation(WithBackups(kLocalSaveMessage, backup, "the saved log"), "Save Complete");
}

void MusicalMainController::onSaveAndUploadButton() {
  if (Ignored(changelogBusy_, "Share")) return;
  BusyScope busy(changelogBusy_, BusyNote_(), QObject::tr("Sharing edits..."));
  const char* const title = "Save and Share Failed";
  std::optional<LogBackup> backup;
  // Captures backup by reference, so a failure after SaveVersion_ also tells the user where the
  // earlier file went, although the lambda is made while backup is still empty.
  const auto failed = [&](const std::string& text) { onError(WithBackups(text, backup, "the shared log"), title); };
  try {
    if (!player_) throw std::runtime_error("No show is open.");
    const ridu::core::DataVector director = player_->GetDirectorData();
    // Checked before the web request and before the save, so a show that cannot share leaves the
    // folder untouched.
    if (director.empty()) {
      onError("This show has no director code, so its edits cannot be shared. Save them locally.", title);
      return;
    }
    ridu::networking::NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
    api.SetCredentials(showCredentials_, CredentialType::General);
    const auto logs = api.GetAvailableLogs();
    // No payload means the request failed, which differs from an empty list. Going on would number
    // the log from 0 and could clash with one already on the server.
    if (!logs.payload) {
      onError("Failed to get current log on server. Check internet connectivity?", "Server Error on Save");
      return;
    }
    // Kept as int so that the limit test below can see 256. An empty list gives 1.0, a greatest
    // major of 254 gives 255.0, and 255 is refused before anything is saved.
    int greatest = 0;
    for (const auto& log : logs.payload->logs) greatest = std::max(greatest, static_cast<int>(log.major));
    if (greatest + 1 > 255) {
      onError("The server's log versions are used up.", title);
      return;
    }
    // A service whose list is empty or lags names a version that may exist here: that file is kept aside.
    backup = SaveVersion_(static_cast<uint8_t>(greatest + 1), 0);
    // Must come before the upload: the version and the file name passed there are read from the
    // player, and have to be those of the log just saved.
    player_->LoadNewChangeLog();
    const cmn::RIDUVersion version = player_->GetChangeLogEditor()->GetVersion();
    const bool uploaded = ridu::networking::UploadChangelog(
        director, player_->GetChangelogFilename(), version.major, version.minor, showCredentials_, showFolder_,
        static_cast<CredentialType>(factory_->credentialType()));
    // The saved file stays in the folder and the edit marks stay unchanged. If the server's
    // greatest major is 4, a retry saves as 5.0 again, and SaveVersion_ moves the first 5.0 aside
    // unless the bytes are the same.
    if (!uploaded) {
      failed("The edits failed to upload. Upload returned an error.");
      return;
    }
  } catch (const std::exception& e) {
    failed(std::string("The edits failed to upload. ") + e.what());
    return;
  }
  OnChangelogSaved_(true);
  const std::string saved = (fs::path(showFolder_) / player_->GetChangelogFilename()).string();
  // The share has already succeeded here, so a failure to set the file time goes to standard error
  // and does not turn the result into an error dialog.
  if (!TouchFile_(QString::fromStdString(saved))) std::cerr << "Could not touch \"" << saved << "\".\n";
  onInformation(WithBackups(kShareMessage, backup, "the shared log"), "Share Complete");
}

void MusicalMainController::GetLatestLogClicked_() {
  if (Ignored(changelogBusy_, "Download Latest Log")) return;
  // Nothing on disk changes before the user agreed to drop unsaved edits.
  AskBeforeReplacingEdits_([this] { DownloadLatestLog_(); });
}

void MusicalMainController::DownloadLatestLog_() {
  // Tested again because the user's answer may come long after the click, when another changelog
  // operation may have started.
  if (Ignored(changelogBusy_, "Download Latest Log")) return;
  // Declared outside the try so that the error dialog can still name files moved aside before a
  // later step threw.
  std::vector<LogBackup> backups;
  uint8_t major = 0;
  uint8_t minor = 0;
  try {
    // Ends with the try block, so the note is gone and the flag is clear before the dialogs appear
    // and the log is loaded.
    BusyScope busy(changelogBusy_, BusyNote_(), QObject::tr("Getting the log..."));
    if (!player_) throw std::runtime_error("No show is open.");
    ridu::networking::NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
    api.SetCredentials(showCredentials_, static_cast<CredentialType>(factory_->credentialType()));
    const auto latest = api.GetLatestLog();
    // Failed requests are thrown so that they share the catch below, which puts "Log failed to
    // download. " in front and adds the backups.
    if (!latest.payload) throw std::runtime_error("Get Latest Log Version Failed. " + latest.GetDisplayMessage());
    major = latest.payload->major;
    minor = latest.payload->minor;
    const auto link = api.GetChangelogLinkByVersion(major, minor);
    if (!link.payload) throw std::runtime_error("Latest Log Link Request Failed. " + link.GetDisplayMessage());
    const std::string name = ChangelogManagerController::FetchServerLog(
        *link.payload, major, minor, showFolder_, (fs::path(showFolder_) / ShowRecordStore::kKeyFileName).string(),
        backups);
    // The file in use is about to be replaced, so it gets no protection of its own here.
    for (LogBackup& b : ChangelogManagerController::PruneLogs(showFolder_, name, {})) backups.push_back(std::move(b));
  } catch (const std::exception& e) {
    onError(WithBackups(std::string("Log failed to download. ") + e.what(), backups, "the downloaded log"),
            "Download Error");
    return;
  }
  onInformation(WithBackups("Log version " + std::to_string(major) + "." + std::to_string(minor) +
                                " has been downloaded.",
                            backups, "the downloaded log"),
                "Download successful");
  try {
    // The file to load is looked up by the newest-name rule and not taken from the fetched name,
    // unlike LoadServerLog_, which loads exactly the file it downloaded.
    UseChangelogFile_(FindNewestLocalLogFile_());
  } catch (const std::exception& e) {
    onError(std::string("Log failed to download. ") + e.what(), "Download Error");
  }
}

void MusicalMainController::ShowChangelogManager_() {
  if (Ignored(changelogBusy_, "View Past Logs")) return;
  BusyScope busy(changelogBusy_, BusyNote_(), QObject::tr("Reading logs..."));
  try {
    // A copy, so that setting the folder for the manager leaves showRecord_ as it was read.
    auto record = std::make_shared<ShowRecord>(showRecord_);
    record->SetShowFolder(showFolder_);
    // The earlier manager goes before the new one is made; if the constructor throws, the member
    // is null instead of holding the old window's controller.
    changelogManager_.reset();
    auto manager = std::make_shared<ChangelogManagerController>(Engine(), record, nullptr);
    changelogManager_ = manager;
    // A pick arrives inside the window's "Load Selected" handler; the load may wait for the web service in a
    // nested event loop and replaces the window, so it runs once that handler has returned.
    connect(manager.get(), &ChangelogManagerController::ChangelogLocalSelected, this,
            &MusicalMainController::ChangelogLocalSelected_, Qt::QueuedConnection);
    connect(manager.get(), &ChangelogManagerController::ChangelogServerSelected, this,
            &MusicalMainController::ChangelogServerSelected_, Qt::QueuedConnection);
    // Connected directly, unlike the picks, because the slot merely schedules the release and does
    // nothing to the manager inside its signal.
    connect(manager.get(), &ChangelogManagerController::Closing, this,
            &MusicalMainController::ChangelogManagerClosing_);
    manager->Show();
  } catch (const std::exception& e) {
    onError(e.what(), "Log Manager Error");
    ReleaseChangelogManagerLater_();
  }
}

void MusicalMainController::ChangelogManagerClosing_() { ReleaseChangelogManagerLater_(); }

// The weak pointer remembers which manager was meant without keeping it alive. If another one was
// opened before the timer fires, the two differ and the new manager stays. The first test keeps
// two null pointers from counting as a match.
void MusicalMainController::ReleaseChangelogManagerLater_() {
  std::weak_ptr<ChangelogManagerController> closing = changelogManager_;
  QTimer::singleShot(0, this, [this, closing] {
    if (changelogManager_ && changelogManager_ == closing.lock()) changelogManager_.reset();
  });
}

void MusicalMainController::ChangelogLocalSelected_(int index) {
  if (Ignored(changelogBusy_, "Load Selected")) return;
  // The pick is queued, so the manager may have been released before it arrives; then nothing is
  // loaded.
  const std::shared_ptr<ChangelogManagerController> manager = changelogManager_;
  if (!manager) return;
  // The index becomes a name right away, because the load may wait for the user's answer and the
  // list's rows could differ by then.
  const std::string name = manager->GetLocalModel()->FileNameAt(index);
  if (name.empty()) return;
  std::error_code ec;
  // With the error_code overload a path that cannot be examined counts as missing instead of
  // throwing out of the slot.
  if (!fs::is_regular_file(fs::path(showFolder_) / name, ec)) {
    std::cerr << "The edits file \"" << name << "\" is gone; nothing is loaded.\n";
    return;
  }
  AskBeforeReplacingEdits_([this, name] {
    try {
      UseChangelogFile_(name);
    } catch (const std::exception& e) {
      onError(e.what(), "Loading Log Failed");
      return;
    }
    // Released after a successful load; a failure returns above and leaves the window open for
    // another pick.
    ReleaseChangelogManagerLater_();
    emit SignalAttaccaUpdate();
  });
}

void MusicalMainController::ChangelogServerSelected_(int index) {
  if (Ignored(changelogBusy_, "Load Selected")) return;
  const std::shared_ptr<ChangelogManagerController> manager = changelogManager_;
  // The lambda below holds the shared pointer, so the manager and its server list live until the
  // question is answered, even if the window is closed meanwhile.
  if (!manager) return;
  // Nothing on disk changes before the user agreed to drop unsaved edits.
  AskBeforeReplacingEdits_([this, manager, index] { LoadServerLog_(manager, index); });
}

void MusicalMainController::LoadServerLog_(const std::shared_ptr<ChangelogManagerController>& manager, int index) {
  if (Ignored(changelogBusy_, "Load Selected")) return;
  const std::string version = manager->GetServerModel()->VersionAt(index);
  std::string name;
  std::vector<LogBackup> backups;
  {
    // The inner block ends the busy state before the pruning and the load. The backups are copied
    // inside it, while no other operation can start on this manager.
    BusyScope busy(changelogBusy_, BusyNote_(), QObject::tr("Getting log %1...").arg(QString::fromStdString(version)));
    try {
      name = manager->DownloadServerLog_(index);
    } catch (const std::exception& e) {
      onError(std::string("Log failed to download. ") + e.what(), "Download Error");
      return;
    }
    backups = manager->GetLastBackups();
  }
  // A second way to fail: the download did not throw but gave no file name, and the reason is then
  // in the manager's last link error.
  if (name.empty()) {
    std::cerr << "Server file does not exist." << std::endl;
    onError("Log failed to download. " + manager->GetLastLinkError(), "Download Error");
    return;
  }
  try {
    // The file in use is about to be replaced, so it gets no protection of its own here.
    for (LogBackup& b : manager->PruneLocalLogs_(name, {})) backups.push_back(std::move(b));
    UseChangelogFile_(name);
    manager->RefreshLogs();
  } catch (const std::exception& e) {
    onError(WithBackups(std::string("Log failed to download. ") + e.what(), backups, "the downloaded log"),
            "Download Error");
    return;
  }
  // An ordinary load shows no dialog; the user is told just when files were moved aside.
  if (!backups.empty()) {
    onInformation(WithBackups("Log version " + version + " has been downloaded.", backups, "the downloaded log"),
                  "Download successful");
  }
  ReleaseChangelogManagerLater_();
  emit SignalAttaccaUpdate();
}

// Without unsaved edits load runs at once, inside this call; otherwise it runs later or, if the
// user cancels, not at all. It must therefore capture what it needs by value and handle its own
// exceptions.
void MusicalMainController::AskBeforeReplacingEdits_(std::function<void()> load) {
  if (!HasUnsavedChanges()) {
    load();
    return;
  }
  // A question still open is replaced, so one answer at a time can start a load. Its window has to
  // be deleted separately, and is reached through the controller before that is reset.
  if (loadQuestion_) {
    if (QObject* old = loadQuestion_->GetQmlObject()) old->deleteLater();
    loadQuestion_.reset();
  }
  // The question's window is not owned by its controller: both go once it is answered or closed, later,
  // never inside the window's own signal. The answer arrives inside the window's button handler, and the load
  // may wait for the web service in a nested event loop, where the window's deletion would run under that
  // handler: the load is queued too, behind the deletion.
  loadQuestion_ = std::make_unique<InputDialogController>(
      "Edits that are not saved will be lost.", "Load Another Log", DialogType::Warning, nullptr, Engine(),
      [this, load](const std::string&) {
        DropLoadQuestion_();
        QMetaObject::invokeMethod(this, load, Qt::QueuedConnection);
      },
      false);
  loadQuestion_->SetProperty("acceptButtonText", "Load");
  loadQuestion_->SetProperty("cancelButtonText", "Cancel");
  loadQuestion_->SetProperty("showNegateButton", false);
  loadQuestion_->SetProperty("showInputField", false);
  loadQuestion_->SetProperty("visible", true);
  if (QObject* window = loadQuestion_->GetQmlObject()) {
    // The window is a QML object whose signals have no C++ declaration here, so the connections go
    // by signature text. DropLoadQuestion_ must stay a declared slot under that name.
    connect(window, SIGNAL(cancelled()), this, SLOT(DropLoadQuestion_()));
    connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(DropLoadQuestion_()));
  }
}

void MusicalMainController::DropLoadQuestion_() {
  QTimer::singleShot(0, this, [this] {
    // One question can schedule this more than once, for example by an answer followed by the
    // window's closing; the later run finds nothing left to delete.
    if (!loadQuestion_) return;
    if (QObject* window = loadQuestion_->GetQmlObject()) window->deleteLater();
    loadQuestion_.reset();
  });
}

}  // namespace ridu::qt
