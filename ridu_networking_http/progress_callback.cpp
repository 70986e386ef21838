/*
 * Keeps the figures of one transfer and passes its progress and failures on. Construction stamps
 * the start, each call of the object updates the count and the bytes, and DownloadComplete stamps
 * the end and derives the duration; DownloadFailed reports without touching the metrics. Callbacks
 * and console output run after the lock is released, so a callback may call GetMetrics without
 * deadlock.
 */
#include "ridu_networking_http/progress_callback.h"

#include "ridu_networking_http/internal/console.h"

#include <chrono>
#include <sstream>

namespace ridu::networking {
namespace {

double NowSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) / 1000.0;
}

}  // namespace

ProgressCallback::ProgressCallback(const std::string& name)
    : name(name), metrics(std::make_shared<DownloadMetrics>()), lock(std::make_shared<std::mutex>()) {
  metrics->start = NowSeconds();
}

ProgressCallback::~ProgressCallback() = default;

double ProgressCallback::operator()(long dltotal, long dlnow, long ultotal, long ulnow) {
  uint64_t count = 0;
  {
    std::lock_guard guard(*lock);
    count = ++metrics->callbacks;
    // The latest figure replaces the previous one rather than being added; a negative one is
    // stored as 0.
    metrics->totalDownload = dlnow > 0 ? static_cast<uint64_t>(dlnow) : 0;
  }
  if (verbosity > 2) {
    std::ostringstream line;
    line << "Callback (" << count << ") " << dltotal << '\t' << dlnow << "\n";
    internal::WriteStdout(line.str());
  }
  if (callbacks && callbacks->progressCallback) {
    // A total of 0 or below arrives as 0, so a receiver must check it before dividing.
    callbacks->progressCallback(name, dlnow > 0 ? static_cast<uint64_t>(dlnow) : 0,
                                dltotal > 0 ? static_cast<uint64_t>(dltotal) : 0);
  }
  DataCallback_(dltotal, dlnow, ultotal, ulnow);
  return 0;
}

void ProgressCallback::DataCallback_(long, long, long, long) {}

std::string ProgressCallback::FailureText(int code, const std::string& message) {
  return "Download failed with code " + std::to_string(code) + ": " + message;
}

void ProgressCallback::DownloadFailed(int code, const std::string& message) {
  const std::string text = FailureText(code, message);
  if (callbacks && callbacks->failureCallback) {
    callbacks->failureCallback(text);
  }
  if (verbosity > 0) {
    internal::WriteStdout(text + "\n");
  }
}

std::string ProgressCallback::FormatCompletionLine(const std::string& name, const DownloadMetrics& m) {
  // A local stream: the process-wide std::cout keeps its own locale.
  std::ostringstream line;
  // The locale owns the facet and deletes it.
  line.imbue(std::locale(std::locale::classic(), new comma_numpunct));
  const double mib = static_cast<double>(m.totalDownload) / 1024.0 / 1024.0;
  // 10485760 bytes in 4 seconds give 20. The test also covers a negative duration, possible when
  // the system clock is set back.
  const double mbps = m.duration > 0 ? static_cast<double>(m.totalDownload) / m.duration * 8 / 1024 / 1024 : 0.0;
  line << "[" << name << "] Download Complete: callbacks: " << m.callbacks << " totalDownload: " << mib
       << " time: " << m.duration << " Down Mbps: ";
  line.precision(2);
  line << mbps << "\n";
  return line.str();
}

void ProgressCallback::DownloadComplete() {
  DownloadMetrics copy;
  {
    std::lock_guard guard(*lock);
    metrics->end = NowSeconds();
    metrics->duration = metrics->end - metrics->start;
    copy = *metrics;
  }
  if (verbosity > 0) {
    internal::WriteStdout(FormatCompletionLine(name, copy));
  }
}

DownloadMetrics ProgressCallback::GetMetrics() const {
  std::lock_guard guard(*lock);
  return *metrics;
}

void ProgressCallback::SetGuiCallback(std::shared_ptr<DownloadCallbacks> gui) {
  // Copies made earlier keep their old pointer. The lock does not cover this member, so set it
  // before another thread starts reporting.
  callbacks = std::move(gui);
}

}  // namespace ridu::networking
