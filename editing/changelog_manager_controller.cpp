/*
 * Runs the changelog window: it lists the show's local log files and the server's logs, passes on
 * the user's selections, and downloads and prunes log files. Show fills both models before the
 * window appears, and RefreshLogs reads only the folder again. A download goes from a server row
 * to a link, then to a temporary file that must open as a changelog before it takes its final
 * name. The version in a file name matters throughout, since pruning groups files by it.
 */
#include "editing/changelog_manager_controller.h"

#include <QtCore/QVariant>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "editing/local_log_files.h"
#include "ridu_core/data_vector.h"
#include "ridu_networking_http/download_plan.h"
#include "ridu_networking_http/ridu_downloader.h"
#include "ridu_player_core/changelog_files.h"
#include "ridu_security/show_key_file.h"

namespace fs = std::filesystem;

namespace ridu::qt {

namespace {

const char* const kWindowUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/ChangelogManagerWindow.qml";
constexpr std::string_view kExtension = ".logdata";

bool IsLogName(const std::string& name) {
  // The name must be longer than the extension, so a file called just ".logdata" does not count.
  return name.size() > kExtension.size() && name.ends_with(kExtension);
}

// The regular "*.logdata" files of the folder, by name (the walk's own order is unspecified).
std::vector<std::string> LogFileNames(const std::string& folder) {
  std::vector<std::string> names;
  // Iterating throws if the folder cannot be opened, and the callers here let that pass up. An
  // entry whose type cannot be read is merely skipped, because is_regular_file gets an error code.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry.path().filename().string();
    if (IsLogName(name)) names.push_back(std::move(name));
  }
  // The order matters to PruneLogs, which settles equal times by the first name.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

ChangelogManagerController::ChangelogManagerController(QQmlEngine* engine, std::shared_ptr<ShowRecord> record,
                                                       QObject* parent)
    : QmlController(engine, QUrl(QString::fromLatin1(kWindowUrl)), parent, true, {}),
      record_(std::move(record)),
      localModel_(new ChangelogListModel(this)),
      serverModel_(new ChangelogListModel(this)) {
  if (!record_) throw std::invalid_argument("The changelog manager needs a show.");
  QObject* window = GetQmlObject();
  // Without a window the models exist but nothing is connected.
  if (!window) return;
  window->setProperty("localModel", QVariant::fromValue(static_cast<QObject*>(localModel_)));
  window->setProperty("serverModel", QVariant::fromValue(static_cast<QObject*>(serverModel_)));
  // The signals are declared in QML and have no C++ member to point to, hence the string form of
  // connect. A misspelt signature fails at run time, not when compiling.
  connect(window, SIGNAL(loadSelectedLocal(int)), this, SLOT(LoadSelectedLocal_(int)));
  connect(window, SIGNAL(loadSelectedServer(int)), this, SLOT(LoadSelectedServer_(int)));
  // This connection is made before the one to Closing_, so listeners to the outgoing signal run
  // first.
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SIGNAL(Closing()));
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(Closing_(QQuickCloseEvent*)));
}

ChangelogManagerController::~ChangelogManagerController() = default;

void ChangelogManagerController::Show() {
  LoadLocalLogs_();
  LoadServerLogs_();
  if (GetQmlObject()) SetVisible(true);  // closed while the server answered: nothing to show
}

void ChangelogManagerController::RefreshLogs() {
  LoadLocalLogs_();
  localModel_->ReportAllChanged();
}

void ChangelogManagerController::LoadLocalLogs_() {
  const std::string folder = record_->GetShowFolder();
  const std::string keyFile = record_->GetKeyFilePath();
  std::vector<ChangelogListModel::Entry> entries;
  for (const std::string& name : LogFileNames(folder)) {
    // The try block is inside the loop so that one unreadable file costs only its own row.
    try {
      entries.push_back({CL::ChangeLog((fs::path(folder) / name).string(), keyFile), name});
    } catch (const std::exception& e) {
      std::cerr << "The edits file \"" << name << "\" is not listed: " << e.what() << std::endl;
    }
  }
  localModel_->SetEntries(std::move(entries));
}

void ChangelogManagerController::LoadServerLogs_() {
  std::vector<ChangelogListModel::Entry> entries;
  for (const ridu::networking::ChangelogInfo& info : GetAvailableLogs_()) {
    // The server's list gives only version and time, so the row's log carries no edits. The empty
    // file name tells it from a local row.
    CL::ChangeLog log;
    log.SetVersion(cmn::RIDUVersion{info.major, info.minor});
    log.SetModificationTime(info.update_time);
    entries.push_back({std::move(log), std::string()});
  }
  // After a failed request the list is empty, and this clears the rows of an earlier answer.
  serverModel_->SetEntries(std::move(entries));
}

std::vector<ridu::networking::ChangelogInfo> ChangelogManagerController::GetAvailableLogs_() {
  using ridu::networking::NetworkApiInterface;
  // Credentials are set again before each request, so a change in the record takes effect on the
  // next call.
  api_.SetCredentials(record_->GetCredentials(), CredentialType::General);
  const auto result = api_.GetAvailableLogs();
  if (result.code == NetworkApiInterface::API_SUCCESS && result.payload) return result.payload->logs;
  // Every failure says what it was, on a line of its own.
  std::string cause;
  if (result.code == NetworkApiInterface::API_BAD_REQUEST) {
    cause = "API_BAD_REQUEST";
  } else if (result.code == NetworkApiInterface::API_UNAUTHORIZED) {
    cause = "API_UNAUTHORIZED";
  } else {
    // A success code without a payload also ends here. The reply's own message is preferred; if it
    // is empty, code 503 gives "status 503 from the web service".
    cause = result.GetDisplayMessage();
    if (cause.empty()) {
      cause = result.code == 0 ? "no reply from the web service"
                               : "status " + std::to_string(result.code) + " from the web service";
    }
  }
  std::cout << "Networking Issue: " << cause << std::endl;
  return {};
}

std::string ChangelogManagerController::DownloadServerLog_(int index) {
  using ridu::networking::NetworkApiInterface;
  // Both results describe the current call only, so they are cleared before the first return.
  lastLinkError_.clear();
  lastBackups_.clear();
  if (index < 0 || index >= serverModel_->rowCount()) return {};
  const cmn::RIDUVersion version = serverModel_->VersionValueAt(index);
  const auto major = static_cast<uint8_t>(version.major);
  const auto minor = static_cast<uint8_t>(version.minor);
  api_.SetCredentials(record_->GetCredentials(), CredentialType::General);
  const auto link = api_.GetChangelogLinkByVersion(major, minor);
  // An empty return means that no file was fetched; the reason, if the reply gave one, is left in
  // lastLinkError_. Failures after this point are thrown by FetchServerLog instead.
  if (link.code != NetworkApiInterface::API_SUCCESS || !link.payload) {
    std::cout << "Link was not successfully received." << std::endl;
    lastLinkError_ = link.GetDisplayMessage();
    return {};
  }
  return FetchServerLog(*link.payload, major, minor, record_->GetShowFolder(), record_->GetKeyFilePath(),
                        lastBackups_);
}

std::string ChangelogManagerController::FetchServerLog(const ridu::networking::ChangelogFullInfo& info,
                                                       uint8_t major, uint8_t minor, const std::string& folder,
                                                       const std::string& keyFile, std::vector<LogBackup>& backups,
                                                       int64_t maxBytes) {
  const std::string fallback = "server-" + std::to_string(major) + "." + std::to_string(minor) + ".logdata";
  std::string name = ridu::networking::SafeServerFileName(info.recommendedFilename, fallback);
  const auto named = ridu_engine::ParseChangelogVersion(name);
  // The server's name is used only if it parses to the version asked for. For version 2.5, a name
  // that carries 2.4 or no version is replaced by "server-2.5.logdata", so the file cannot be
  // filed under another version.
  if (!named || named->major != major || named->minor != minor) name = fallback;

  // With ".part" at the end the name no longer counts as a log, so an unfinished download is not
  // listed or pruned.
  const fs::path part = fs::path(folder) / (name + ".part");
  std::error_code ignored;
  try {
    // The keys are read inside the try block, so a bad key file is reported with the log's name
    // like any other failure.
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(keyFile);
    const ridu::core::DataVector sourceKey = ridu::core::convertHexToVecDV(info.key);
    ridu::networking::RIDUDownloader downloader;
    downloader.SetMaxBytes(maxBytes);  // aborts the transfer as soon as it passes the cap
    downloader.Download(info.download_link, part.string(), info.etype, sourceKey.data(), sourceKey.size(), "RIDU0",
                        keys.first.data(), keys.first.size(), keys.third.data(), keys.third.size());
    // Opening the download with the show's key file is the test that it can be used. If it throws,
    // the existing file of that name has not been touched.
    const CL::ChangeLog opened(part.string(), keyFile);
    if (auto backup = ReplaceKeepingDifferent(folder, name, part)) backups.push_back(std::move(*backup));
  } catch (const std::exception& e) {
    // The error code form keeps a failed removal from throwing, which would hide the real cause.
    // It also covers a part file that was never created.
    fs::remove(part, ignored);
    throw std::runtime_error("\"" + name + "\": " + e.what());
  }
  return name;
}

std::vector<LogBackup> ChangelogManagerController::PruneLocalLogs_(const std::string& keep, const std::string& inUse) {
  return PruneLogs(record_->GetShowFolder(), keep, inUse);
}

std::vector<LogBackup> ChangelogManagerController::PruneLogs(const std::string& folder, const std::string& keep,
                                                             const std::string& inUse) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& name : LogFileNames(folder)) {
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos) continue;
    // The key is the text between the last dash and the extension: "server-1.2.logdata" and
    // "my-show-1.2.logdata" both fall under "1.2". Names without a dash are left alone.
    groups[name.substr(dash + 1, name.size() - dash - 1 - kExtension.size())].push_back(name);
  }
  std::vector<LogBackup> backups;
  for (const auto& [key, names] : groups) {
    // If keep is in the group it wins whatever its age, and the search for the newest file below
    // does not run.
    const bool keepsGroup = std::find(names.begin(), names.end(), keep) != names.end();
    std::string kept = keepsGroup ? keep : std::string();
    long long keptSeconds = 0;
    for (size_t i = 0; !keepsGroup && i < names.size(); ++i) {  // by name: a tie keeps the smaller
      const auto time = fs::last_write_time(fs::path(folder) / names[i]);
      const long long seconds =
          std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
      // The first file is taken through the empty test, not by its time, because the file clock's
      // epoch is up to the library and seconds may be negative. Times are cut to whole seconds, so
      // files written within the same second tie.
      if (kept.empty() || seconds > keptSeconds) {
        kept = names[i];
        keptSeconds = seconds;
      }
    }
    for (const std::string& name : names) {
      // The file in use stays even when it is a copy of the kept one.
      if (name == kept || name == inUse) continue;
      // Only a byte-for-byte copy of the kept file is deleted. A file that differs is moved to a
      // backup if the group holds keep, and otherwise stays where it is.
      if (SameFileBytes(fs::path(folder) / name, fs::path(folder) / kept)) {
        fs::remove(fs::path(folder) / name);
      } else if (keepsGroup) {
        // Another log of the version just kept, with other edits: it leaves the version scans, not the folder.
        if (auto backup = MoveToBackup(folder, name)) backups.push_back(std::move(*backup));
      }
    }
  }
  return backups;
}

void ChangelogManagerController::LoadSelectedLocal_(int index) {
  // The row is passed on unchecked, so a receiver must allow for an index that the model does not
  // have.
  emit ChangelogLocalSelected(index);
}

void ChangelogManagerController::LoadSelectedServer_(int index) {
  emit ChangelogServerSelected(index);
}

}  // namespace ridu::qt
