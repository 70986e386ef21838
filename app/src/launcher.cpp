#include "launcher.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtQml/QQmlApplicationEngine>

#include <iostream>
#include <stdexcept>
#include <utility>

#include "dialog_controller.h"
#include "dialog_type.h"
#include "input_dialog_controller.h"
#include "musical_app.h"
#include "musical_main_controller.h"
#include "renderer_choice.h"
#include "ridu_core/cl_errors.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_player_core/interface.h"
#include "show_downloader_controller.h"

namespace ridu::qt {

namespace {

const char* const kUnsavedChangesMessage =
    "You have unsaved changes.  If you quit now, they will be lost forever.";
const char* const kFilesWereUpdatedTitle = "Files Were Updated";
const char* const kOpeningFailedTitle = "Opening the Show Failed";
const char* const kSlotFailureTitle = "Error";

// Shortens the web API client's request time-out for its lifetime: the start-up check runs before any window
// shows, so a silent service must not hold the program for long.
class RequestTimeoutScope {
 public:
  explicit RequestTimeoutScope(int milliseconds) : previous_(ridu::networking::GetRequestTimeout()) {
    ridu::networking::SetRequestTimeout(milliseconds);
  }
  ~RequestTimeoutScope() { ridu::networking::SetRequestTimeout(previous_); }
  RequestTimeoutScope(const RequestTimeoutScope&) = delete;
  RequestTimeoutScope& operator=(const RequestTimeoutScope&) = delete;

 private:
  const int previous_;
};

}  // namespace

Launcher::Launcher(QQmlApplicationEngine* engine, std::unique_ptr<ridu::PlayerFactory>&& factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), engine_(engine) {
  try {
    if (!factory_) throw std::invalid_argument("The launcher needs a player factory.");
    // The generic data location joined with the product's identifier, created when missing.
    const std::string dataFolder = factory_->appDataDirectory();
    store_ = std::make_shared<ShowRecordStore>(dataFolder);
    if (!store_->HasCurrentRecord()) {
      throw NoShowSelectedError("No show is selected in the show records of \"" + dataFolder + "\"");
    }
    const std::string showFolder = store_->GetCurrentShowFolderPath().string();
    const ShowCredentials credentials = store_->GetCurrentShowRecord().GetCredentials();

    auto plan = std::make_unique<DownloadPlan>(CheckShowFilesForUpdate_(credentials, showFolder));
    if (!plan->entries.empty()) {
      StartDownload_(std::move(plan));
      return;
    }
    plan.reset();
    try {
      OpenMainWindow_(false);
    } catch (const CL::ChangeLogVersionError& e) {
      ShowNotOpened_(LoadingEditsFailedMessage(e.what()), kLoadingEditsFailedTitle);
    } catch (const ridu::PlayerUnavailableError& e) {
      ShowNotOpened_(e.what(), kOpeningFailedTitle);
    }
  } catch (...) {
    // The members go in the destructor's order (the main window before the factory it borrows), then the
    // failure passes to the application object.
    Release_();
    throw;
  }
}

Launcher::~Launcher() { Release_(); }

void Launcher::Release_() {
  // The question window is the asker's to delete; the message windows go with their controllers. The
  // download window joins its worker, which reports into it.
  if (savePromptWindow_) delete savePromptWindow_.data();
  savePrompt_.reset();
  errorDialog_.reset();
  downloadWindow_.reset();
  mainController_.reset();
  store_.reset();
  factory_.reset();
}

QObject* Launcher::MessageWindow() const { return errorDialog_ ? errorDialog_->GetQmlObject() : nullptr; }

QString Launcher::ComposeUpdateNotice_(const DownloadPlan& plan) {
  bool logUpdated = false;
  bool otherUpdated = false;
  QString version;
  for (const DownloadPlanEntry& entry : plan.entries) {
    if (entry.fileType == "LOG") {
      logUpdated = true;
      version = QString::number(entry.majorVersion) + "." + QString::number(entry.minorVersion);
    } else {
      otherUpdated = true;
    }
  }
  if (logUpdated && otherUpdated) {
    return "The event log has been updated to version " + version +
           " and the show files have been repaired or updated to the latest version.";
  }
  if (logUpdated) return "The event log has been updated to version " + version + ".";
  if (otherUpdated) return "The show files have been repaired or updated to the latest version.";
  return QString();
}

std::string Launcher::LoadingEditsFailedMessage(const std::string& reason) {
  return "Loading show edits failed with the following error: " + reason + ". " + "\n\n" +
         "Because the error is related to log versioning, you may be able to fix this issue by downloading the "
         "latest version of the application from the RIDU website.";
}

DownloadPlan Launcher::CheckShowFilesForUpdate_(const ShowCredentials& credentials, const std::string& showFolder) {
  using ridu::networking::NetworkApiInterface;
  NetworkApiInterface::RequestResult<ridu::networking::FileInfoList> result;
  {
    RequestTimeoutScope timeout(kUpdateCheckTimeoutMs);
    NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
    api.SetCredentials(credentials, static_cast<CredentialType>(factory_->credentialType()));
    result = api.GetAllShowFiles();
  }
  if (result.code != NetworkApiInterface::API_SUCCESS) {
    std::string message = result.GetDisplayMessage();
    if (message.empty()) message = "No error message. Possible network failure.";
    std::cerr << "Getting file list failed: " << message << '\n';
  }
  if (!result.payload) {
    // A 200 whose body is no file list (malformed, nested past reason) fails the check as plainly as an error.
    if (result.code == NetworkApiInterface::API_SUCCESS) {
      std::cerr << "Getting file list failed: The service's answer could not be read.\n";
    }
    return DownloadPlan();
  }
  // One bad answer (a key that is not hex, an unknown cipher type) must not stop the program: the show on
  // disk opens as it is.
  try {
    return ValidateDownloadPlan(GetDownloadPlan(*result.payload), showFolder);
  } catch (const std::exception& e) {
    std::cerr << "Checking the show files failed: " << e.what() << '\n';
    return DownloadPlan();
  }
}

void Launcher::StartDownload_(std::unique_ptr<DownloadPlan> plan) {
  downloadWindow_ = std::make_unique<ShowDownloaderController>(
      engine_, nullptr, static_cast<CredentialType>(factory_->credentialType()));
  qRegisterMetaType<ShowRecord>("ShowRecord");
  ShowDownloaderController* window = downloadWindow_.get();
  // All queued: the completion and the end come from the worker, the cancel may come from it too, and the
  // window's closing arrives inside its own close handling, where deleting the window must not happen.
  connect(window, &ShowDownloaderController::ActivationCompleteSignal, this, &Launcher::OnDownloadCompleted_,
          Qt::QueuedConnection);
  connect(window, &ShowDownloaderController::Cancelled, this, &Launcher::OnDownloadAbandoned_,
          Qt::QueuedConnection);
  connect(window, &ShowDownloaderController::Closing, this, &Launcher::OnDownloadAbandoned_, Qt::QueuedConnection);
  connect(window, &ShowDownloaderController::DownloadEnded, this, &Launcher::OnDownloadEnded_,
          Qt::QueuedConnection);
  updateNotice_ = ComposeUpdateNotice_(*plan);
  downloadRunning_ = true;
  // The folder the plan was checked against is the current show's: the download verifies that it writes
  // there.
  window->Download(store_->GetCurrentShowRecord(), std::move(plan));
}

void Launcher::OnDownloadCompleted_(ShowRecord record) {
  // An empty record follows an acknowledged failure; after a cancel a completion tells nothing new either.
  OpenMainWindowGuarded_(!record.IsEmpty() && !downloadAbandoned_);
}

void Launcher::OnDownloadAbandoned_() {
  if (opened_) return;
  downloadAbandoned_ = true;
  try {
    // A window closed by the window manager cancels like the button does.
    if (downloadRunning_ && downloadWindow_ && !downloadWindow_->IsCancelled()) downloadWindow_->Cancel_();
  } catch (const std::exception& e) {
    std::cerr << "Cancelling the show download failed: " << e.what() << '\n';
  }
  // Deleting the window joins its worker, which notices the cancel only between its phases: wait for its
  // end rather than freeze the event loop. The files on disk are then complete ones.
  if (!downloadRunning_) OpenMainWindowGuarded_(false);
}

void Launcher::OnDownloadEnded_() {
  downloadRunning_ = false;
  if (downloadAbandoned_) OpenMainWindowGuarded_(false);
}

void Launcher::LaunchDrMainController() { OpenMainWindowGuarded_(!updateNotice_.isEmpty() && !downloadAbandoned_); }

void Launcher::OpenMainWindow_(bool withNotice) {
  if (opened_) return;
  opened_ = true;
  // First the download window: its destructor joins the worker, so the player never reads a file that is
  // still being written.
  CancelDownload();

  auto controller = std::make_unique<MusicalMainController>(engine_, factory_.get());
  std::unique_ptr<MusicalMainController> previous = std::exchange(mainController_, std::move(controller));
  previous.reset();
  connect(mainController_.get(), SIGNAL(Closing()), this, SLOT(ClosingSaveQuery()));
  connect(mainController_.get(), SIGNAL(SaveCompleted()), this, SLOT(CloseAfterSave()));
  ReportRendererChoice();

  // A damaged newest changelog was passed over: the show is open, and the user learns which file failed and
  // which edits are in use (with the update notice, if there is one: one dialog shows at a time).
  const std::shared_ptr<Interface> player = mainController_->GetPlayer();
  std::string failure = player ? player->GetChangelogLoadFailure() : std::string();
  if (!failure.empty()) {
    if (withNotice && !updateNotice_.isEmpty()) failure += "\n\n" + updateNotice_.toStdString();
    ShowErrorDialog_(failure, kLoadingEditsFailedTitle, mainController_->GetQmlObject());
  } else if (withNotice && !updateNotice_.isEmpty()) {
    // The launcher's own dialog, so that it does not displace a message of the main window.
    errorDialog_ = std::make_unique<DialogController>(updateNotice_.toStdString(), kFilesWereUpdatedTitle,
                                                      DialogType::Info, mainController_->GetQmlObject(), engine_);
  }
}

void Launcher::OpenMainWindowGuarded_(bool withNotice) {
  try {
    OpenMainWindow_(withNotice);
  } catch (const CL::ChangeLogVersionError& e) {
    ShowNotOpened_(LoadingEditsFailedMessage(e.what()), kLoadingEditsFailedTitle);
  } catch (const ridu::PlayerUnavailableError& e) {
    ShowNotOpened_(e.what(), kOpeningFailedTitle);
  } catch (const std::exception& e) {
    FailFromEventLoop_(e);
  } catch (...) {
    FailFromEventLoop_(std::runtime_error("Unknown exception."));
  }
}

void Launcher::ShowNotOpened_(const std::string& message, const std::string& title) {
  ShowErrorDialog_(message, title, nullptr);
  QObject* window = MessageWindow();
  if (window == nullptr) {
    // Nothing to dismiss: end as soon as the loop runs (an exit before it starts would be forgotten).
    QMetaObject::invokeMethod(this, &Launcher::EndNotOpened_, Qt::QueuedConnection);
    return;
  }
  // No other window is left, and hiding the last one never ends the program: dismissing this one does, with
  // the status of a failed start.
  connect(window, SIGNAL(accepted()), this, SLOT(EndNotOpened_()));
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(EndNotOpened_()));
}

void Launcher::EndNotOpened_() { QCoreApplication::exit(kStartFailedExitCode); }

void Launcher::ShowErrorDialog_(const std::string& message, const std::string& title, QObject* parentItem) {
  errorDialog_.reset();
  errorDialog_ = std::make_unique<DialogController>(message, title, DialogType::Error, parentItem, engine_);
}

void Launcher::FailFromEventLoop_(const std::exception& e) {
  std::string dataFolder;
  try {
    dataFolder = factory_->appDataDirectory();
  } catch (...) {
    // The log then lands in the working folder.
  }
  const std::string version = (factory_->versionString() + " - " + factory_->buildTag()).toStdString();
  ReportStartFailure(dataFolder, factory_->displayName().toStdString(), version, e);
  QCoreApplication::exit(kStartFailedExitCode);
}

void Launcher::ReportSlotFailure_(const std::string& message) {
  try {
    ShowErrorDialog_(message, kSlotFailureTitle, mainController_ ? mainController_->GetQmlObject() : nullptr);
  } catch (const std::exception& e) {
    std::cerr << message << " (" << e.what() << ")\n";
  }
}

void Launcher::CancelDownload() {
  std::unique_ptr<ShowDownloaderController> window = std::move(downloadWindow_);
  window.reset();
}

void Launcher::CloseApp() { QCoreApplication::exit(0); }

void Launcher::ClosingSaveQuery() {
  try {
    if (!mainController_ || !mainController_->HasUnsavedChanges()) {
      CloseApp();
      return;
    }
    closePending_ = true;
    QObject* window = ShowSavePrompt_("Save and Close", "Close Without Saving");
    if (window == nullptr) return;  // the reason is on standard error; the program stays open
    // The answer arrives inside the window's button handler; the save opens a message window and may end
    // the program, so it runs once that handler has returned.
    connect(window, SIGNAL(accepted()), this, SLOT(SaveAndClose_()), Qt::QueuedConnection);
    connect(window, SIGNAL(cancelled()), this, SLOT(CloseApp()));
    connect(window, SIGNAL(negated()), this, SLOT(NegateClose()));
    connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(OnSavePromptClosed_()));
  } catch (const std::exception& e) {
    ReportSlotFailure_(e.what());
  }
}

QObject* Launcher::ShowSavePrompt_(const QString& acceptText, const QString& cancelText) {
  // An earlier question still open goes: one question at a time.
  if (savePromptWindow_) savePromptWindow_->deleteLater();
  savePromptWindow_.clear();
  savePrompt_.reset();
  // The question's controller is owned here alone: a QObject parent would own it a second time.
  savePrompt_ = std::make_unique<InputDialogController>(kUnsavedChangesMessage, "Unsaved Changes",
                                                        DialogType::Warning, nullptr, engine_, nullptr, false);
  savePrompt_->SetConfirmationPreamble("Unsaved Changes Detected:");
  savePrompt_->SetProperty("acceptButtonText", acceptText);
  savePrompt_->SetProperty("cancelButtonText", cancelText);
  savePrompt_->SetProperty("negateButtonText", "Cancel");
  savePrompt_->SetProperty("showNegateButton", true);
  savePrompt_->SetProperty("showInputField", false);
  savePrompt_->SetProperty("visible", true);

  QObject* window = savePrompt_->GetQmlObject();
  if (window == nullptr) return nullptr;
  savePromptWindow_ = window;
  // Every answer, and a close by the frame (which answers nothing), ends the window.
  connect(window, SIGNAL(accepted()), this, SLOT(deleteSavePromptDialog()));
  connect(window, SIGNAL(cancelled()), this, SLOT(deleteSavePromptDialog()));
  connect(window, SIGNAL(negated()), this, SLOT(deleteSavePromptDialog()));
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SLOT(deleteSavePromptDialog()));
  return window;
}

void Launcher::SaveAndClose_() {
  if (!mainController_) return;
  // The save runs and reports SaveCompleted before it returns; a save that fails (a dialog says why) or
  // is refused leaves the program open with nothing pending.
  // onSaveButton reports its own failures and throws nothing.
  savingToClose_ = true;
  mainController_->onSaveButton();
  savingToClose_ = false;
  closePending_ = false;
}

void Launcher::OnSavePromptClosed_() { closePending_ = false; }

void Launcher::CloseAfterSave() {
  if (closePending_ && savingToClose_) CloseApp();
}

void Launcher::NegateClose() { closePending_ = false; }

void Launcher::deleteSavePromptDialog() {
  if (QObject* window = sender()) window->deleteLater();
}

}  // namespace ridu::qt
