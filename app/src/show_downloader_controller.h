#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "qml_controller.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/download_callbacks.h"
#include "ridu_networking_http/download_plan.h"

class QQmlEngine;

namespace ridu::qt {

// The modal "Downloading Show" window (ShowDownloader.qml) and the whole-show download behind it.
//
// Download() runs ridu_download::PerformShowDownload on a worker thread of this controller; the library's
// callbacks become status lines, a bar over the whole download, and on failure an error dialog. The user may
// cancel; the library gives up at its next cancellation point (after the show information, after the last
// batch of files).
//
// Threads:
// - GUI thread: constructor, Download, the slots, the destructor; every change of the window happens here.
// - The worker: runs the library, calls the status and total-size callbacks, emits statusChanged,
//   downloadError, ActivationCompleteSignal, Cancelled (through Cancel_) and, as its last act, DownloadEnded.
// - The library's file threads (up to 16 at once) call ReportStatus and ReportProgress concurrently.
// The signals reach the window through queued connections; the window's properties are only written by
// functors queued to this controller, so nothing off the GUI thread touches QML. ReportStatus and
// ReportProgress serialise on one mutex and emit under it, so the window sees their values in order:
// receivers connected directly must not call back into this controller.
//
// Deleting the controller sets the cancel flag and joins the worker, which waits until the library reaches
// its next cancellation point. Wait for DownloadEnded() to delete it without blocking the GUI thread.
class ShowDownloaderController : public QmlController, public ridu::networking::IReportProgressCallback {
  Q_OBJECT

 public:
  // A steady clock in 100-ns ticks; the progress throttle reads it. Must be callable from any thread.
  using TickClock = std::function<int64_t()>;

  // Window byte values are ints: for a larger whole total the window's signals carry KiB (the window's
  // sizeScale is 1024), or MiB above 2 TiB, and so on.
  static constexpr uint64_t kLargestUnscaledTotal = 0x7fffffff;
  // Progress reaches the window at most once per this many ticks (0.1 s).
  static constexpr int64_t kProgressInterval = 1'000'000;

  // Creates and shows the window; `type` is passed to the library unchanged. `clock` replaces the steady
  // clock (tests); it is read once here and on every accepted-or-not progress report with a total.
  ShowDownloaderController(QQmlEngine* engine, QObject* parent, CredentialType type, TickClock clock = {});
  ~ShowDownloaderController() override;

  // Starts downloading the show of `record` (its credential hash) along `plan` on a new worker thread and
  // returns at once; a previous worker is joined first. An empty root folder is passed, so the show lands
  // under the writable generic data location. A thread that cannot be started throws std::system_error.
  void Download(ShowRecord record, std::unique_ptr<DownloadPlan> plan);

  // The callback set the worker hands to the library: closures over this controller. The controller must
  // outlive every thread that calls them (the library joins its file threads before it returns).
  std::shared_ptr<ridu::networking::DownloadCallbacks> MakeDownloadCallbacks();

  // Any thread. Stores the status line and emits statusChanged.
  void ReportStatus(std::string text) override;
  // Any thread. Throttled per-file and whole-download progress, in bytes; see the source for the rules.
  void ReportProgress(std::string fileName, uint64_t received, uint64_t total) override;
  // Any thread. The byte total of the whole download, as the library announces it before the first file.
  void SetTotalSize(uint64_t bytes);

  // Any thread: snapshots of the state.
  std::string GetStatusText() const;
  // The record of the last completed download; empty before one and after a failure.
  ShowRecord GetRecord() const;
  uint64_t GetReceivedSoFar() const;
  uint64_t GetTotalSize() const;
  bool IsCancelled() const { return cancel_.load(); }

 signals:
  // Byte values divided by the window's sizeScale (see kLargestUnscaledTotal), at most INT_MAX.
  void progressChanged(int bytesReceived, int total);
  void totalProgressChanged(int bytesReceived, int total);
  void downloadError(QString msg);
  void statusChanged(QString status);
  // After a completed download (the show's record), or after the user acknowledged a failure (an empty
  // record).
  void ActivationCompleteSignal(ShowRecord);
  // The window is closing.
  void Closing();
  // From Cancel_: on the GUI thread when the user cancels, again from the worker when the library gives up.
  void Cancelled();
  // The worker's last act, whatever the outcome: the controller can now be deleted without waiting.
  void DownloadEnded();

 public slots:
  // Hides the window, sets the cancel flag (never cleared) and emits Cancelled(). Any thread.
  void Cancel_();
  // Emits ActivationCompleteSignal with the record member.
  void ActivationComplete_();

 private:
  struct FileProgress {
    uint64_t received = 0;
    uint64_t total = 0;
  };

  void Run_(ShowRecord record, std::unique_ptr<DownloadPlan> plan);
  // Shows the text in the error dialog, then hides the window (in that order, on the GUI thread).
  void ReportFailure_(const std::string& message);
  // Writes a window property on the GUI thread: at once when called there, else queued.
  void SetWindowProperty_(const char* name, const QVariant& value);
  // Writes a window property later on the GUI thread, after everything queued there before. Any thread.
  void PostWindowProperty_(const char* name, const QVariant& value);
  // Resets the progress state for a new download; mutex_ held.
  void ResetProgress_();
  int ToWindow_(uint64_t bytes) const;  // mutex_ held

  const TickClock clock_;
  const CredentialType credentialType_;
  std::thread worker_;
  std::atomic<bool> cancel_{false};

  // Guards everything below: the file threads report concurrently.
  mutable std::mutex mutex_;
  std::string statusText_;
  ShowRecord record_;
  int64_t lastProgressTime_ = 0;
  std::map<std::string, FileProgress> fileProgress_;
  uint64_t receivedSoFar_ = 0;
  uint64_t totalSize_ = 0;
  uint64_t sizeScale_ = 1;
};

}  // namespace ridu::qt
