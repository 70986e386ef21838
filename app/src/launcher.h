#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <exception>
#include <memory>
#include <string>

#include "player_factory.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/download_plan.h"

class QQmlApplicationEngine;

namespace ridu::qt {

class DialogController;
class InputDialogController;
class MusicalMainController;
class ShowDownloaderController;

// Leads the program from start-up to the main window, and from the main window's close button to the end of
// the event loop.
//
// The constructor opens the show-record store in the application data folder, takes the current show,
// asks the web service which of its files are missing or out of date (a failed check is one line on standard
// error and opens the files on disk), and either opens the main window at once or first runs the download
// window over the files to fetch. The main window opens after the download whatever its outcome: completed,
// failed and acknowledged, cancelled, or its window closed; "Files Were Updated" is told only after a
// completed download. Closing the main window with unsaved edits asks "Save and Close", "Close Without
// Saving" or "Cancel"; the event loop ends with code 0. Only the save that "Save and Close" starts ends the
// program: a question closed by its frame, or a save that fails, leaves no close pending behind, so a later
// save from the edit bar or the menu never quits mid-show.
//
// Failures: a changelog that needs a newer program (or a factory without a player) is shown as a dialog and
// leaves no main window; dismissing it ends the program with kStartFailedExitCode. Any other exception of the
// constructor leaves it (the application object reports it); on the queued paths, where it would cross the
// event loop, it is reported here (error log and one line on standard error) and the event loop ends with
// kStartFailedExitCode.
//
// Owns the factory, the store, the download window, the main window controller, its own dialogs and the
// question window. GUI thread only.
class Launcher : public QObject {
  Q_OBJECT

 public:
  // The start-up update check waits at most this long for a byte from the web service, in milliseconds: no
  // window shows meanwhile.
  static constexpr int kUpdateCheckTimeoutMs = 5000;

  Launcher(QQmlApplicationEngine* engine, std::unique_ptr<ridu::PlayerFactory>&& factory, QObject* parent);
  ~Launcher() override;

  ridu::PlayerFactory* Factory() const { return factory_.get(); }
  // Null before the main window opened and when opening it failed.
  MusicalMainController* MainController() const { return mainController_.get(); }
  // Present only while files are being fetched.
  ShowDownloaderController* DownloadWindow() const { return downloadWindow_.get(); }
  // The open unsaved-changes question window, null when none is open.
  QObject* SavePromptWindow() const { return savePromptWindow_.data(); }
  // The launcher's own message window ("Loading Edits Failed", "Files Were Updated"), null when none.
  QObject* MessageWindow() const;
  bool IsClosePending() const { return closePending_; }
  // The notice composed when the download started; empty when nothing was to be fetched.
  const QString& UpdateNotice() const { return updateNotice_; }

  // The "Files Were Updated" text for a plan: empty for no entry; names the version of the last entry of
  // type exactly "LOG" and/or the other files.
  static QString ComposeUpdateNotice_(const DownloadPlan& plan);

  // The text and title of the dialog for a changelog that needs a newer program.
  static std::string LoadingEditsFailedMessage(const std::string& reason);
  static constexpr const char* kLoadingEditsFailedTitle = "Loading Edits Failed";

 public slots:
  // Opens the main window over the show on disk, with the update notice when there is one. Only the first
  // activation opens it; later ones do nothing.
  void LaunchDrMainController();
  // Deletes the download window controller (joining its worker); nothing when there is none.
  void CancelDownload();
  // Ends the event loop with code 0.
  void CloseApp();
  // The main window's close button: ends at once without unsaved edits, else asks.
  void ClosingSaveQuery();
  // A save completed: ends the program when it is the save that "Save and Close" started.
  void CloseAfterSave();
  // "Cancel" on the question: the program goes on.
  void NegateClose();
  // Deletes the question window that sent the signal, later.
  void deleteSavePromptDialog();

 private slots:
  // From the download window, queued (they come from its worker, or from inside the window's own close
  // handling).
  void OnDownloadCompleted_(ShowRecord record);
  void OnDownloadAbandoned_();
  void OnDownloadEnded_();
  // "Save and Close": saves, and ends the program when the save completes; otherwise nothing stays pending.
  void SaveAndClose_();
  // The question closed by its frame: it answered nothing, and the program goes on as after "Cancel".
  void OnSavePromptClosed_();
  // The show could not be opened and its message was dismissed: ends the event loop with the status of a
  // failed start.
  void EndNotOpened_();

 private:
  DownloadPlan CheckShowFilesForUpdate_(const ShowCredentials& credentials, const std::string& showFolder);
  QObject* ShowSavePrompt_(const QString& acceptText, const QString& cancelText);
  void ShowErrorDialog_(const std::string& message, const std::string& title, QObject* parentItem);
  void StartDownload_(std::unique_ptr<DownloadPlan> plan);
  // Opens the main window unless it was already opened. Exceptions other than the shown ones pass on.
  void OpenMainWindow_(bool withNotice);
  // OpenMainWindow_ from the event loop: nothing may pass.
  void OpenMainWindowGuarded_(bool withNotice);
  // Shows the failure as a dialog with no main window behind it; dismissing the dialog ends the program.
  void ShowNotOpened_(const std::string& message, const std::string& title);
  // Writes the error log, says so on standard error and ends the event loop with kStartFailedExitCode.
  void FailFromEventLoop_(const std::exception& e);
  void ReportSlotFailure_(const std::string& message);
  // Releases the members: the question window, the dialogs, the download window, the main window, then the
  // store and the factory the main window borrows.
  void Release_();

  std::unique_ptr<InputDialogController> savePrompt_;
  // The question window itself: its asker deletes it (on every answer and on its closing).
  QPointer<QObject> savePromptWindow_;
  // Set while the question is open; cleared by every way of leaving it but "Save and Close", and by that
  // one's save once it has run.
  bool closePending_ = false;
  // True only while the save that "Save and Close" started runs.
  bool savingToClose_ = false;
  std::unique_ptr<DialogController> errorDialog_;
  QString updateNotice_;
  std::unique_ptr<MusicalMainController> mainController_;
  std::shared_ptr<ShowRecordStore> store_;
  std::unique_ptr<ShowDownloaderController> downloadWindow_;
  std::unique_ptr<ridu::PlayerFactory> factory_;
  QQmlApplicationEngine* engine_;

  // The main window was opened (or opening it failed): later activations are dropped.
  bool opened_ = false;
  // The download was cancelled or its window closed: no notice, and the main window opens once the worker
  // has ended.
  bool downloadAbandoned_ = false;
  bool downloadRunning_ = false;
};

}  // namespace ridu::qt
