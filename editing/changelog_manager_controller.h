#pragma once

#include <QtCore/QObject>

#include <memory>
#include <string>
#include <vector>

#include "editing/changelog_list_model.h"
#include "editing/local_log_files.h"
#include "qml_controller.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/network_api_interface.h"

class QQmlEngine;

namespace ridu::qt {

// Drives the "Event Log Manager" window: the show folder's changelogs and the web service's, side by side.
// The owner performs the load when ChangelogLocalSelected or ChangelogServerSelected arrives.
//
// GUI thread only. Every web request and the download block in a nested event loop that still delivers user
// input: the owner keeps the controller alive (a shared_ptr copy) for the duration of every call, and the
// window may be closed meanwhile (GetQmlObject() is then null).
class ChangelogManagerController : public QmlController {
  Q_OBJECT

 public:
  // The largest changelog a download keeps.
  static constexpr int64_t kMaxLogBytes = 64ll * 1024 * 1024;

  ChangelogManagerController(QQmlEngine* engine, std::shared_ptr<ShowRecord> record, QObject* parent);
  ~ChangelogManagerController() override;

  // Loads both lists, then shows the window. Throws std::filesystem::filesystem_error when the show folder
  // cannot be listed.
  void Show();
  // Reloads the local list.
  void RefreshLogs();

  // The show folder's "*.logdata" files, read with the show's key file. A file that cannot be read is left
  // out with one line on standard error naming it. Throws std::filesystem::filesystem_error for a folder
  // that cannot be listed.
  void LoadLocalLogs_();
  // The server's logs (GetAvailableLogs_); an empty list when the request failed.
  void LoadServerLogs_();

  // Downloads the server row's log into the show folder and gives its file name; empty when the link request
  // failed ("Link was not successfully received." on standard output; GetLastLinkError() then holds the
  // answer's display message). The file is named after the service's recommended name when that is a safe
  // ".logdata" name carrying the row's version, else "server-<M>.<m>.logdata". It is fetched to
  // "<name>.part", opened as a changelog and only then moved onto its name; a local file of that name with
  // other bytes is first moved to a numbered backup (GetLastBackups()). Any failure (download, a log passing
  // kMaxLogBytes, a log that does not open) removes the part file, leaves the local files as they were and
  // throws std::runtime_error naming the file.
  std::string DownloadServerLog_(int index);
  const std::string& GetLastLinkError() const { return lastLinkError_; }
  const std::vector<LogBackup>& GetLastBackups() const { return lastBackups_; }

  // Drops the duplicates among the "*.logdata" files, grouped by version text (the last '-'-separated part of
  // the name). Each group keeps `keep` when it holds it, else its latest write time in whole seconds (a tie to
  // the smaller name); another file of the group is removed only when its bytes equal the kept one's. In the
  // group of `keep` a file with other bytes is moved to a numbered backup (given back), so that one file
  // carries that version; in the other groups it stays. `inUse` is never touched. A failed removal throws
  // std::filesystem::filesystem_error.
  std::vector<LogBackup> PruneLocalLogs_(const std::string& keep, const std::string& inUse = {});

  // The download and the prune themselves, for a show folder and its key file. A download passing maxBytes
  // (as served) is aborted there. The backups made are appended to `backups`.
  static std::string FetchServerLog(const ridu::networking::ChangelogFullInfo& info, uint8_t major, uint8_t minor,
                                    const std::string& folder, const std::string& keyFile,
                                    std::vector<LogBackup>& backups, int64_t maxBytes = kMaxLogBytes);
  static std::vector<LogBackup> PruneLogs(const std::string& folder, const std::string& keep,
                                          const std::string& inUse);

  ChangelogListModel* GetLocalModel() const { return localModel_; }
  ChangelogListModel* GetServerModel() const { return serverModel_; }

 signals:
  void ChangelogLocalSelected(int index);
  void ChangelogServerSelected(int index);
  void Closing();

 public slots:
  void LoadSelectedLocal_(int index);
  void LoadSelectedServer_(int index);
  std::vector<ridu::networking::ChangelogInfo> GetAvailableLogs_();

 private:
  std::shared_ptr<ShowRecord> record_;
  ChangelogListModel* localModel_;
  ChangelogListModel* serverModel_;
  ridu::networking::NetworkApiInterface api_;
  std::string lastLinkError_;
  std::vector<LogBackup> lastBackups_;
};

}  // namespace ridu::qt
