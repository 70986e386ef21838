#include "ridu_networking_http/show_download.h"

#include "ridu_core/core_helpers.h"
#include "ridu_core/directories.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/internal/console.h"
#include "ridu_networking_http/internal/etype_conversion.h"
#include "ridu_networking_http/internal/file_transfer.h"
#include "ridu_networking_http/internal/http_common.h"
#include "ridu_networking_http/internal/plain_http.h"
#include "ridu_networking_http/internal/temp_file.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_networking_http/progress_callback.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "utilo/path.h"

#include <QNetworkAccessManager>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace ridu_download {

namespace fs = std::filesystem;
using ridu::networking::NetworkApiInterface;

namespace {

const char* const kNetworkErrorText =
    "There has been a network error. Please check your network connection and try again.";
const char* const kUnreadableAnswer = "The service's answer could not be read.";

ridu::core::DataVector SelectKey1(int32_t selector, const ridu_sec::ShowKeyData& keys) {
  switch (selector) {
    case 0: return {};
    case 1: return keys.first;
    default: throw std::runtime_error("Unknown encryption key for destination.");
  }
}

ridu::core::DataVector SelectKey2(int32_t selector, const ridu_sec::ShowKeyData& keys) {
  switch (selector) {
    case 0: return {};
    case 1: return keys.third;
    case 2: return keys.second;
    case 3: return ridu_sec::GenerateRandomVector(16);
    default: throw std::runtime_error("Unknown encryption key for destination.");
  }
}

std::string ProductFolderName(CredentialType type) {
  switch (type) {
    case CredentialType::Drossick: return "drossick";
    case CredentialType::Pallado: return "pallado";
    default:
      throw std::runtime_error("Shows of credential type " + ridu::CredentialTypeToString(type) +
                               " cannot be downloaded by this program.");
  }
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Status(const std::shared_ptr<DownloadCallbacks>& callbacks, const std::string& text) {
  if (callbacks && callbacks->statusCallback) {
    callbacks->statusCallback(text);
  }
}

std::string Normalized(const std::string& folder) {
  std::string text = fs::path(folder).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

// One file to fetch: where from, where to, and its conversion.
struct FileJob {
  std::string cloudId;
  std::string link;
  std::string target;   // full path on disk
  std::string subject;  // the file in messages: its path inside the show folder
  int64_t listedSize = 0;
  std::string sha256;   // empty: not checked
  std::string sourceEType;
  ridu::core::DataVector sourceKey;
  std::string destinationEType;
  ridu::core::DataVector key1;
  ridu::core::DataVector key2;
};

struct FileOutcome {
  std::string staged;  // the complete disk form under its temporary name; empty unless it succeeded
  std::string error;   // the failure text; empty when it succeeded or was cancelled
  bool cancelled = false;
};

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Fetches one file over manager (over connection when there is one, http:// and https://) into a temporary file
// beside its target, converting it to its disk form as it arrives (CommitStaged flushes it). Never throws: a
// failure is the outcome's error (also reported through the file's ProgressCallback and written to standard
// error).
FileOutcome FetchToStaging(QNetworkAccessManager& manager, const FileJob& job,
                           const std::shared_ptr<DownloadCallbacks>& callbacks, const std::atomic<bool>* cancel,
                           ridu::networking::internal::PlainHttpConnection* connection) {
  using ridu::networking::internal::TransferResult;
  FileOutcome outcome;
  ridu::networking::ProgressCallback progress(job.target);
  progress.SetGuiCallback(callbacks);
  try {
    ridu::networking::internal::TempFile temp(job.target);
    if (!temp.Open()) {
      progress.DownloadFailed(0, "Failed to open output file. " + job.subject + ": " + temp.ErrorString() + ".");
      outcome.error = ridu::networking::ProgressCallback::FailureText(
          0, "Failed to open output file. " + job.subject + ": " + temp.ErrorString() + ".");
      return outcome;
    }
    ridu::networking::internal::FormConverter converter(
        job.sourceEType, job.sourceKey, job.destinationEType, job.key1, job.key2,
        [&temp](const uint8_t* data, size_t size) {
          if (!temp.Write(data, size)) throw std::runtime_error("it cannot be written: " + temp.ErrorString());
        },
        "Unknown EType on " + job.cloudId + ".");
    ridu::networking::internal::TransferRequest request;
    request.url = job.link;
    request.subject = job.subject;
    request.listedSize = job.listedSize;
    request.sha256 = job.sha256;
    request.inactivityMs = ridu::networking::GetDownloadInactivityTimeout();
    request.deadlineMs = ridu::networking::DownloadDeadlineFor(job.listedSize);
    request.cancel = cancel;
    request.progress = &progress;
    request.connection = connection;
    request.onData = [&converter](const uint8_t* data, size_t size) { converter.Feed(data, size); };
    const TransferResult result = ridu::networking::internal::Transfer(manager, request);
    switch (result.kind) {
      case TransferResult::Kind::Ok: break;
      case TransferResult::Kind::Cancelled: outcome.cancelled = true; return outcome;
      case TransferResult::Kind::Data: std::rethrow_exception(result.dataError);
      default:
        progress.DownloadFailed(result.code, result.message);
        outcome.error = ridu::networking::ProgressCallback::FailureText(result.code, result.message);
        return outcome;
    }
    if (result.received == 0) {
      throw std::runtime_error(kNetworkErrorText);
    }
    converter.Finish();
    if (!temp.Finish(false)) {  // flushed with the other files before any is renamed
      throw std::runtime_error(job.subject + " cannot be written: " + temp.ErrorString());
    }
    temp.Keep();
    outcome.staged = temp.Path();
    progress.DownloadComplete();
  } catch (const std::exception& e) {
    const std::string text = e.what();
    outcome.error = text == kNetworkErrorText || text.rfind(job.subject, 0) == 0 ? text : job.subject + ": " + text;
  } catch (...) {
    outcome.error = job.subject + ": unknown error.";
  }
  if (!outcome.error.empty()) {
    ridu::networking::internal::WriteStderr(outcome.error + "\n");
  }
  return outcome;
}

// Flushes the staged files to the disk, puts them under their targets, in order (a later file of the same target
// wins), then flushes each folder once. Throws std::runtime_error naming the first file that cannot be renamed (the files after it stay
// staged, removed by the caller or the next tidying).
void CommitStaged(const std::vector<std::pair<std::string, std::string>>& staged) {
  std::vector<std::string> temporaries;
  for (const auto& [temporary, target] : staged) temporaries.push_back(temporary);
  std::string reason;
  if (!ridu::networking::internal::SyncFiles(temporaries, 32, &reason)) {
    throw std::runtime_error("The downloaded files cannot be flushed to the disk: " + reason + ".");
  }
  std::set<std::string> folders;
  for (const auto& [temporary, target] : staged) {
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
      throw std::runtime_error("The file " + target + " cannot be replaced: " + ec.message() + ".");
    }
    folders.insert(fs::path(target).parent_path().string());
  }
  for (const std::string& folder : folders) {
    ridu::networking::internal::SyncFolder(folder);
  }
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

// A show folder that a first download makes: unless the download finishes (`made` cleared), it is taken away
// again with all it holds (the key file, the files' empty folders), so no half-made show is left beside the
// others. A folder that was there before is never touched.
struct NewFolderCleanup {
  explicit NewFolderCleanup(std::string folder) : path(std::move(folder)) {
    std::error_code error;
    made = !fs::exists(path, error) && !error;
  }
  ~NewFolderCleanup() {
    if (!made) return;
    std::error_code error;
    fs::remove_all(path, error);
  }
  NewFolderCleanup(const NewFolderCleanup&) = delete;
  NewFolderCleanup& operator=(const NewFolderCleanup&) = delete;

  std::string path;
  bool made = false;
};

// Fetches every job on up to kMaxFileThreads workers, each with one network access manager and one kept
// connection (plain or TLS) for all its files (the connection stays open between them). The workers take jobs
// in order from a shared index; after the first failure no further job is handed out (the running ones end on
// their own), and a cancel aborts the running transfers. Returns the staged files in job order, or throws
// DownloadException with the error of the failed job that comes first in order; sets `cancelled` and returns
// nothing on a cancel.
// Nothing staged is left behind by a failure or a cancel.
std::vector<std::pair<std::string, std::string>> FetchAll(const std::vector<FileJob>& jobs,
                                                          const std::shared_ptr<DownloadCallbacks>& callbacks,
                                                          std::atomic<bool>* cancel, bool& cancelled) {
  std::vector<FileOutcome> outcomes(jobs.size());
  std::mutex mutex;
  size_t next = 0;
  bool failed = false;
  auto work = [&] {
    QNetworkAccessManager manager;
    ridu::networking::internal::PlainHttpConnection connection;
    for (;;) {
      size_t index = 0;
      {
        std::lock_guard lock(mutex);
        if (failed || next >= jobs.size() || (cancel != nullptr && cancel->load())) return;
        index = next++;
      }
      FileOutcome outcome = FetchToStaging(manager, jobs[index], callbacks, cancel, &connection);
      std::lock_guard lock(mutex);
      if (!outcome.error.empty()) failed = true;
      outcomes[index] = std::move(outcome);
    }
  };
  std::vector<std::thread> workers;
  try {
    const size_t count = std::min(jobs.size(), kMaxFileThreads);
    for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  } catch (...) {
    {
      std::lock_guard lock(mutex);
      failed = true;
    }
    for (std::thread& worker : workers) worker.join();
    for (const FileOutcome& outcome : outcomes) RemoveQuietly(outcome.staged);
    throw;
  }
  for (std::thread& worker : workers) worker.join();

  cancelled = cancel != nullptr && cancel->load();
  const std::string* firstError = nullptr;
  for (const FileOutcome& outcome : outcomes) {
    if (!outcome.error.empty()) {
      firstError = &outcome.error;
      break;
    }
  }
  std::vector<std::pair<std::string, std::string>> staged;
  if (cancelled || firstError != nullptr) {
    for (const FileOutcome& outcome : outcomes) {
      if (!outcome.staged.empty()) RemoveQuietly(outcome.staged);
    }
    if (cancelled) return staged;
    throw DownloadException(*firstError);
  }
  for (size_t i = 0; i < jobs.size(); ++i) staged.emplace_back(outcomes[i].staged, jobs[i].target);
  return staged;
}

// The record built from the service's answer, with every field it leaves empty taken from the stored record of
// the same show (above all the director code, which the service never sends).
ShowRecord MergeWithStored(ShowRecord record, const ShowRecord& stored) {
  if (record.GetShowName().empty()) record.SetShowName(stored.GetShowName());
  if (record.GetCustomerName().empty()) record.SetCustomerName(stored.GetCustomerName());
  if (record.GetCredentialType() == CredentialType::General) record.SetCredentialType(stored.GetCredentialType());
  if (record.GetCredentials().empty()) record.SetCredentials(stored.GetCredentials());
  if (record.GetDirectorCode().empty()) record.SetDirectorCode(stored.GetDirectorCode());
  if (record.GetCreatedTime() == 0) record.SetCreatedTime(stored.GetCreatedTime());
  if (record.GetUpdatedTime() == 0) record.SetUpdatedTime(stored.GetUpdatedTime());
  return record;
}

}  // namespace

DownloadException::DownloadException(std::string message) : message_(std::move(message)) {}
DownloadException::~DownloadException() = default;
const char* DownloadException::what() const noexcept {
  return message_.c_str();
}

void DownloadThread::Run(std::string name, std::string link, std::string path, std::string sourceEType,
                         ridu::core::DataVector sourceKey, std::string destinationEType, ridu::core::DataVector key1,
                         ridu::core::DataVector key2, std::shared_ptr<DownloadCallbacks> callbacks) {
  // Nothing may escape a thread: an exception here would end the process.
  try {
    Run_(name, link, path, sourceEType, sourceKey, destinationEType, key1, key2, callbacks);
    done = true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unknown error.";
  }
  if (!done) {
    ridu::networking::internal::WriteStderr(error + "\n");
  }
}

void DownloadThread::Run_(const std::string& name, const std::string& link, const std::string& path,
                          const std::string& sourceEType, const ridu::core::DataVector& sourceKey,
                          const std::string& destinationEType, const ridu::core::DataVector& key1,
                          const ridu::core::DataVector& key2, const std::shared_ptr<DownloadCallbacks>& callbacks) {
  ridu::networking::internal::RequireApplication("A file download");
  FileJob job;
  job.cloudId = name;
  job.link = link;
  job.target = path;
  job.subject = fs::path(path).filename().string();
  job.sourceEType = sourceEType;
  job.sourceKey = sourceKey;
  job.destinationEType = destinationEType;
  job.key1 = key1;
  job.key2 = key2;
  QNetworkAccessManager manager;
  FileOutcome outcome = FetchToStaging(manager, job, callbacks, nullptr, nullptr);
  if (!outcome.error.empty()) {
    throw std::runtime_error(outcome.error);
  }
  CommitStaged({{outcome.staged, path}});
}

void DownloadFile(DownloadThreads& threads, const char* name, const char* link, const char* path,
                  const char* sourceEType, const uint8_t* sourceKey, size_t sourceKeyLength,
                  const char* destinationEType, uint8_t* key1, size_t key1Length, uint8_t* key2, size_t key2Length,
                  std::shared_ptr<DownloadCallbacks> callbacks) {
  auto bytes = [](const uint8_t* data, size_t size) {
    return data != nullptr && size > 0 ? ridu::core::DataVector(data, data + size) : ridu::core::DataVector();
  };
  auto text = [](const char* s) { return s != nullptr ? std::string(s) : std::string(); };
  auto state = std::make_unique<DownloadThread>();
  DownloadThread* raw = state.get();
  std::thread thread(&DownloadThread::Run, raw, text(name), text(link), text(path), text(sourceEType),
                     bytes(sourceKey, sourceKeyLength), text(destinationEType), bytes(key1, key1Length),
                     bytes(key2, key2Length), std::move(callbacks));
  threads.emplace_back(std::move(thread), std::move(state));
}

void WaitForAllThreads(DownloadThreads& threads) {
  for (auto& [thread, state] : threads) {
    if (thread.joinable()) {
      thread.join();
    }
  }
  for (auto& [thread, state] : threads) {
    if (!state->done) {
      throw DownloadException(state->error);
    }
  }
  threads.clear();
}

void RemoveExtraFiles(const std::string& showFolder) {
  using ridu::networking::internal::WriteStdout;
  WriteStdout("Removing Extra Files... \n");
  for (const char* name : {"sd_local_info", "sd_server_info", "dr_local_info", "dr_server_info"}) {
    const fs::path path = fs::path(showFolder) / name;
    if (fs::is_regular_file(fs::symlink_status(path))) {
      WriteStdout(std::string("Removing ") + name + " ... ");
      fs::remove(path);
      WriteStdout(" done.\n");
    }
  }
  std::vector<fs::path> leftovers;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(showFolder)) {
    const fs::file_status status = entry.symlink_status();
    if (entry.path().extension() == ".tmp" && (fs::is_regular_file(status) || fs::is_symlink(status))) {
      leftovers.push_back(entry.path());
    }
  }
  for (const fs::path& path : leftovers) {
    fs::remove(path);
  }
}

ShowRecord PerformShowDownload(const ShowCredentials& credentials, std::shared_ptr<DownloadCallbacks> callbacks,
                               std::atomic<bool>* cancel, std::string dataRoot, CredentialType /*productType*/,
                               DownloadPlan* plan) {
  try {
    NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
    api.SetCredentials(credentials, CredentialType::General);

    Status(callbacks, "Getting Show Info...");
    const auto info = api.GetShowInfo();
    if (cancel != nullptr && cancel->load()) {
      return ShowRecord();
    }
    if (info.code != NetworkApiInterface::API_SUCCESS) {
      throw DownloadException(std::string("Unable to Get Show Information. ") + info.GetDisplayMessage());
    }
    if (!info.payload) {
      throw DownloadException(std::string("Unable to Get Show Information. ") + kUnreadableAnswer);
    }

    Status(callbacks, "Getting Show Data...");
    const CredentialType showType = ridu::CredentialTypeFromString(info.payload->license_type);
    const std::string productName = ProductFolderName(showType);
    const std::string root =
        dataRoot.empty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()
                         : dataRoot;
    if (root.empty()) {
      throw std::runtime_error("There is no folder to download the show to.");
    }
    const std::string productFolder = utilo::path::Join(root, productName);

    ShowRecordStore store(productFolder);
    ShowRecord record(info.payload->license_id, info.payload->show_name, info.payload->customer_name, showType,
                      credentials, NowSeconds());
    if (store.HasRecord(record.GetIdentifier())) {
      record = MergeWithStored(record, store.GetRecord(record.GetIdentifier()));
    }

    std::string showFolder = store.GetShowFolderForRecord(record);
    if (showFolder.empty()) {
      throw std::runtime_error("The show has no folder to download to.");
    }
    if (showFolder.back() != '/') {
      showFolder += '/';
    }

    DownloadPlan work;
    if (plan != nullptr) {
      // A plan made at start-up for the current show: its keys and its folder must be those of this show.
      if (!store.HasCurrentRecord() ||
          Normalized(store.GetCurrentShowFolderPath().string()) != Normalized(showFolder)) {
        throw DownloadException("The files to fetch do not belong to the show the service describes.");
      }
      work = *plan;
    } else {
      Status(callbacks, "Getting Show Files...");
      const auto files = api.GetAllShowFiles();
      if (files.code != NetworkApiInterface::API_SUCCESS) {
        throw DownloadException(std::string("Getting file list failed: ") + files.GetDisplayMessage());
      }
      if (!files.payload) {
        throw DownloadException(std::string("Getting file list failed: ") + kUnreadableAnswer);
      }
      work = GetDownloadPlan(*files.payload);
    }

    // A plan may be hand-made: check every entry before any folder is made or any file is fetched.
    for (const DownloadPlanEntry& entry : work.entries) {
      if (!ridu::networking::IsInsideFolder(showFolder, entry.relativePath)) {
        throw DownloadException("The file \"" + entry.relativePath + "\" (" + entry.cloudId +
                                ") would be written outside the show folder.");
      }
      if (ridu::networking::IsReservedShowFileName(entry.relativePath)) {
        throw DownloadException("The file \"" + entry.relativePath + "\" (" + entry.cloudId +
                                ") would replace one of the show folder's own files.");
      }
      if (entry.size < 0 || entry.size > ridu::networking::kMaxListedFileSize) {
        throw DownloadException("The file \"" + entry.relativePath + "\" (" + entry.cloudId + ") has the size " +
                                std::to_string(entry.size) + ", outside 0 to 2^62 bytes.");
      }
      if (entry.key1Selector < 0 || entry.key1Selector > 1 || entry.key2Selector < 0 || entry.key2Selector > 3) {
        throw std::runtime_error("Unknown encryption key for destination.");
      }
    }

    uint64_t total = 0;
    for (const DownloadPlanEntry& entry : work.entries) {
      total += static_cast<uint64_t>(entry.size);
    }
    if (callbacks && callbacks->totalSizeCallback) {
      callbacks->totalSizeCallback(static_cast<long>(total));
    }

    // The plan is accepted: now the folders, the record (in memory until the end) and the keys.
    ridu::MakeDirectoryIfNeeded(productFolder);
    NewFolderCleanup newFolder(showFolder);
    ridu_sec::ShowKeyData keys;
    bool recordAdded = false;
    if (plan != nullptr) {
      keys = store.GetCurrentShowKeys();
    } else {
      recordAdded = !store.HasRecord(record.GetIdentifier());
      store.AddRecord(record);
      keys = ridu_sec::read_show_key_file(showFolder + ShowRecordStore::kKeyFileName);
    }
    ridu::MakeDirectoryIfNeeded(showFolder);

    std::vector<FileJob> jobs;
    jobs.reserve(work.entries.size());
    for (const DownloadPlanEntry& entry : work.entries) {
      FileJob job;
      job.cloudId = entry.cloudId;
      job.link = entry.link;
      job.target = (fs::path(showFolder) / entry.relativePath).lexically_normal().string();
      job.subject = fs::path(entry.relativePath).lexically_normal().generic_string();
      job.listedSize = entry.size;
      if (EqualsIgnoringCase(entry.checksumType, "SHA256")) job.sha256 = entry.checksum;
      job.sourceEType = entry.sourceEType;
      job.sourceKey = entry.key;
      job.destinationEType = entry.destinationEType;
      job.key1 = SelectKey1(entry.key1Selector, keys);
      job.key2 = SelectKey2(entry.key2Selector, keys);
      fs::create_directories(fs::path(job.target).parent_path());
      jobs.push_back(std::move(job));
    }

    bool cancelled = false;
    const auto staged = FetchAll(jobs, callbacks, cancel, cancelled);
    if (cancelled) {
      if (recordAdded) {
        store.RemoveRecord(record.GetIdentifier());  // in memory only: a cancelled download never saves
      }
      if (!newFolder.made) RemoveExtraFiles(showFolder);
      return ShowRecord();
    }
    // Every file arrived and was checked: only now does any of them replace its old copy.
    try {
      CommitStaged(staged);
    } catch (...) {
      for (const auto& [temporary, target] : staged) RemoveQuietly(temporary);
      throw;
    }

    const ShowRecord stored = store.SetCurrentRecord(record);
    store.Save();
    newFolder.made = false;  // the show is in place: keep its folder
    RemoveExtraFiles(showFolder);
    ridu::networking::internal::WriteStdout("Download Complete. The Show '" + record.GetShowName() +
                                            "' is now ready.\n");
    return stored;
  } catch (const std::exception& e) {
    ridu::networking::internal::WriteStderr(std::string(e.what()) + "\n");
    throw;
  }
}

}  // namespace ridu_download
