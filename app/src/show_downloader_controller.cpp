#include "show_downloader_controller.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <chrono>
#include <exception>
#include <iostream>
#include <limits>
#include <ratio>

#include "ridu_networking_http/show_download.h"

namespace ridu::qt {

namespace {

const char* const kWindowUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/ShowDownloader.qml";

int64_t SteadyTicks() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ShowDownloaderController::ShowDownloaderController(QQmlEngine* engine, QObject* parent, CredentialType type,
                                                   TickClock clock)
    : QmlController(engine, QUrl(kWindowUrl), parent, true, {}),
      clock_(clock ? std::move(clock) : TickClock(&SteadyTicks)),
      credentialType_(type) {
  // The record crosses from the worker in a queued signal, and receivers connect by signature text.
  qRegisterMetaType<ShowRecord>("ShowRecord");
  lastProgressTime_ = clock_();

  QObject* window = GetQmlObject();
  if (window == nullptr) return;  // the reason is on standard error; Download still runs without a window
  PostWindowProperty_("visible", true);

  connect(window, SIGNAL(cancel()), this, SLOT(Cancel_()));
  connect(window, SIGNAL(downloadErrorAcknowledged()), this, SLOT(ActivationComplete_()));
  connect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SIGNAL(Closing()));
  connect(this, SIGNAL(statusChanged(QString)), window, SIGNAL(statusChanged(QString)));
  // Queued, never blocking: the GUI thread may be joining the worker (Download, the destructor) while the
  // worker reports. Queued calls keep their order, so the dialog has the text before the window hides.
  connect(this, SIGNAL(downloadError(QString)), window, SIGNAL(downloadError(QString)), Qt::QueuedConnection);
  connect(this, SIGNAL(totalProgressChanged(int,int)), window, SIGNAL(totalProgressChanged(int,int)));
  connect(this, SIGNAL(progressChanged(int,int)), window, SIGNAL(progressChanged(int,int)));
}

ShowDownloaderController::~ShowDownloaderController() {
  if (worker_.joinable()) {
    cancel_.exchange(true);
    worker_.join();
  }
  // Functors still queued to this object are dropped with it.
}

void ShowDownloaderController::Download(ShowRecord record, std::unique_ptr<DownloadPlan> plan) {
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard lock(mutex_);
    ResetProgress_();
  }
  worker_ = std::thread(&ShowDownloaderController::Run_, this, std::move(record), std::move(plan));
}

std::shared_ptr<ridu::networking::DownloadCallbacks> ShowDownloaderController::MakeDownloadCallbacks() {
  auto callbacks = std::make_shared<ridu::networking::DownloadCallbacks>();
  auto* reporter = static_cast<ridu::networking::IReportProgressCallback*>(this);
  callbacks->statusCallback = [this](std::string text) { ReportStatus(std::move(text)); };
  callbacks->failureCallback = [reporter](std::string text) { reporter->ReportStatus(std::move(text)); };
  callbacks->progressCallback = [reporter](std::string name, uint64_t received, uint64_t total) {
    reporter->ReportProgress(std::move(name), received, total);
  };
  callbacks->totalSizeCallback = [this](long total) { SetTotalSize(total > 0 ? static_cast<uint64_t>(total) : 0); };
  callbacks->errorCallback = [this](std::string text) { ReportFailure_(text); };
  return callbacks;
}

void ShowDownloaderController::ReportStatus(std::string text) {
  const QString status = QString::fromStdString(text);
  std::lock_guard lock(mutex_);
  statusText_ = std::move(text);
  emit statusChanged(status);
}

// In this order: a report without a file total is dropped; a report less than kProgressInterval after the
// last accepted one is dropped (exactly the interval passes); the file's bytes go out as progressChanged;
// before the whole total is known nothing else happens; otherwise the file's bytes since its last accepted
// report are added to the running sum, which goes out as totalProgressChanged, and the report's time becomes
// the last accepted time. A dropped report leaves the file's entry alone, so no byte is lost or counted twice.
void ShowDownloaderController::ReportProgress(std::string fileName, uint64_t received, uint64_t total) {
  if (total == 0) return;
  std::lock_guard lock(mutex_);
  const int64_t now = clock_();
  if (now < lastProgressTime_ + kProgressInterval) return;
  emit progressChanged(ToWindow_(received), ToWindow_(total));
  if (totalSize_ == 0) return;
  FileProgress& file = fileProgress_[fileName];
  receivedSoFar_ = receivedSoFar_ - file.received + received;
  file = FileProgress{received, total};
  emit totalProgressChanged(ToWindow_(receivedSoFar_), ToWindow_(totalSize_));
  lastProgressTime_ = now;
}

void ShowDownloaderController::SetTotalSize(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  totalSize_ = bytes;
  uint64_t scale = 1;
  while (bytes / scale > kLargestUnscaledTotal) scale *= 1024;
  if (scale != sizeScale_) {
    sizeScale_ = scale;
    // Under the lock, so it reaches the window before any value of the new scale.
    SetWindowProperty_("sizeScale", static_cast<double>(scale));
  }
}

std::string ShowDownloaderController::GetStatusText() const {
  std::lock_guard lock(mutex_);
  return statusText_;
}

ShowRecord ShowDownloaderController::GetRecord() const {
  std::lock_guard lock(mutex_);
  return record_;
}

uint64_t ShowDownloaderController::GetReceivedSoFar() const {
  std::lock_guard lock(mutex_);
  return receivedSoFar_;
}

uint64_t ShowDownloaderController::GetTotalSize() const {
  std::lock_guard lock(mutex_);
  return totalSize_;
}

void ShowDownloaderController::Cancel_() {
  PostWindowProperty_("visible", false);
  cancel_.exchange(true);
  emit Cancelled();
}

void ShowDownloaderController::ActivationComplete_() { emit ActivationCompleteSignal(GetRecord()); }

void ShowDownloaderController::Run_(ShowRecord record, std::unique_ptr<DownloadPlan> plan) {
  // Nothing may leave this function: an exception on a std::thread ends the process.
  try {
    try {
      const ShowRecord result = ridu_download::PerformShowDownload(
          record.GetCredentials(), MakeDownloadCallbacks(), &cancel_, std::string(), credentialType_, plan.get());
      {
        std::lock_guard lock(mutex_);
        record_ = result;
      }
      if (result.IsEmpty()) {
        Cancel_();  // the library saw the cancel flag and gave up
      } else {
        emit ActivationCompleteSignal(result);
      }
    } catch (const ridu_download::DownloadException& e) {
      ReportFailure_(e.what());
    } catch (const std::exception& e) {
      std::cerr << "An error occured: " << e.what() << "\n";
      ReportFailure_(e.what());
      ReportStatus("Error!");
    } catch (...) {
      std::cerr << "An error occured: Unknown error.\n";
      ReportFailure_("Unknown error.");
      ReportStatus("Error!");
    }
  } catch (...) {
    std::cerr << "The show download could not report how it ended.\n";
  }
  emit DownloadEnded();
}

void ShowDownloaderController::ReportFailure_(const std::string& message) {
  {
    // No download completed: the acknowledgement must hand on an empty record.
    std::lock_guard lock(mutex_);
    record_ = ShowRecord();
  }
  emit downloadError(QString::fromStdString(message));
  PostWindowProperty_("visible", false);
}

void ShowDownloaderController::SetWindowProperty_(const char* name, const QVariant& value) {
  if (QThread::currentThread() == thread()) {
    if (QObject* window = GetQmlObject()) window->setProperty(name, value);
    return;
  }
  PostWindowProperty_(name, value);
}

// Queued to this controller rather than to the window: the worker never reads the window pointer, which the
// GUI thread may clear, and a functor queued to a controller that is gone is dropped with it. Every event
// queued to the GUI thread is delivered in the order it was posted, whatever its receiver.
void ShowDownloaderController::PostWindowProperty_(const char* name, const QVariant& value) {
  QMetaObject::invokeMethod(
      this,
      [this, property = QByteArray(name), value] {
        if (QObject* window = GetQmlObject()) window->setProperty(property.constData(), value);
      },
      Qt::QueuedConnection);
}

void ShowDownloaderController::ResetProgress_() {
  fileProgress_.clear();
  receivedSoFar_ = 0;
  totalSize_ = 0;
  if (sizeScale_ != 1) {
    sizeScale_ = 1;
    SetWindowProperty_("sizeScale", 1.0);
  }
}

int ShowDownloaderController::ToWindow_(uint64_t bytes) const {
  const uint64_t value = bytes / sizeScale_;
  return value > static_cast<uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(value);
}

}  // namespace ridu::qt
