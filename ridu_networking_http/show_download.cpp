#include "ridu_networking_http/show_download.h"

#include "ridu_core/core_helpers.h"
#include "ridu_core/directories.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/internal/console.h"
#include "ridu_networking_http/internal/etype_conversion.h"
#include "ridu_networking_http/internal/temp_file.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_networking_http/synchronous_downloader.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "utilo/path.h"

#include <QStandardPaths>

#include <chrono>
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

// Removes a file when the scope ends, whatever happened.
struct RemoveOnExit {
  std::string path;
  ~RemoveOnExit() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// Joins every file thread still running when PerformShowDownload leaves, also by an exception: the program's
// callbacks, which the threads call, may refer to objects that die with the caller.
struct JoinGuard {
  DownloadThreads& threads;
  ~JoinGuard() {
    for (auto& [thread, state] : threads) {
      if (thread.joinable()) {
        thread.join();
      }
    }
  }
};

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
  using ridu::networking::SynchronousDownloader;
  auto progress = std::make_unique<ridu::networking::ProgressCallback>(path);
  progress->SetGuiCallback(callbacks);

  const RemoveOnExit downloaded{ridu::networking::internal::UniqueTempName(path)};
  SynchronousDownloader transfer;
  if (!transfer.Download(link, downloaded.path, std::move(progress))) {
    throw std::runtime_error(transfer.GetFailureKind() == SynchronousDownloader::FailureKind::Network
                                 ? std::string(kNetworkErrorText)
                                 : transfer.GetFailureText());
  }
  if (fs::file_size(downloaded.path) == 0) {
    throw std::runtime_error(kNetworkErrorText);
  }
  if (sourceEType == "NONE" && destinationEType == "NONE") {
    fs::rename(downloaded.path, path);  // the content as it came, complete: no need to read and rewrite it
    return;
  }
  const ridu::core::DataVector raw = ridu::networking::internal::ReadWholeFile(downloaded.path);
  const ridu::core::DataVector content = ridu::networking::internal::DecodeServerForm(
      raw.data(), raw.size(), sourceEType, sourceKey, "Unknown EType on " + name + ".");
  ridu::networking::internal::WriteFileAtomically(
      path, ridu::networking::internal::EncodeDiskForm(content, destinationEType, key1, key2));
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
  DownloadThreads threads;
  const JoinGuard joinGuard{threads};
  try {
    NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
    api.SetCredentials(credentials, CredentialType::General);

    Status(callbacks, "Getting Show Info...");
    const auto info = api.GetShowInfo();
    if (cancel != nullptr && cancel->load()) {
      return ShowRecord();
    }
    if (info.code != NetworkApiInterface::API_SUCCESS) {
      throw DownloadException("Unable to Get Show Information." + info.GetDisplayMessage());
    }
    if (!info.payload) {
      throw DownloadException(std::string("Unable to Get Show Information.") + kUnreadableAnswer);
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
    ridu::MakeDirectoryIfNeeded(productFolder);

    ShowRecordStore store(productFolder);
    const ShowRecord record(info.payload->license_id, info.payload->show_name, info.payload->customer_name,
                            showType, credentials, NowSeconds());

    std::string showFolder = store.GetShowFolderForRecord(record);
    if (showFolder.empty()) {
      throw std::runtime_error("The show has no folder to download to.");
    }
    ridu::MakeDirectoryIfNeeded(showFolder);
    if (showFolder.back() != '/') {
      showFolder += '/';
    }

    DownloadPlan work;
    ridu_sec::ShowKeyData keys;
    bool recordAdded = false;
    if (plan != nullptr) {
      // A plan made at start-up for the current show: its keys and its folder must be those of this show.
      if (!store.HasCurrentRecord() ||
          Normalized(store.GetCurrentShowFolderPath().string()) != Normalized(showFolder)) {
        throw DownloadException("The files to fetch do not belong to the show the service describes.");
      }
      work = *plan;
      keys = store.GetCurrentShowKeys();
    } else {
      recordAdded = !store.HasRecord(record.GetIdentifier());
      store.AddRecord(record);
      keys = ridu_sec::read_show_key_file(showFolder + ShowRecordStore::kKeyFileName);
      Status(callbacks, "Getting Show Files...");
      const auto files = api.GetAllShowFiles();
      if (files.code != NetworkApiInterface::API_SUCCESS) {
        throw DownloadException("Getting file list failed: " + files.GetDisplayMessage());
      }
      if (!files.payload) {
        throw DownloadException(std::string("Getting file list failed: ") + kUnreadableAnswer);
      }
      work = GetDownloadPlan(*files.payload);
    }

    uint64_t total = 0;
    for (const DownloadPlanEntry& entry : work.entries) {
      total += entry.size > 0 ? static_cast<uint64_t>(entry.size) : 0;
    }
    if (callbacks && callbacks->totalSizeCallback) {
      callbacks->totalSizeCallback(static_cast<long>(total));
    }

    // A plan may be hand-made: check every entry before the first file is fetched.
    for (const DownloadPlanEntry& entry : work.entries) {
      if (!ridu::networking::IsInsideFolder(showFolder, entry.relativePath)) {
        throw DownloadException("The file \"" + entry.relativePath + "\" (" + entry.cloudId +
                                ") would be written outside the show folder.");
      }
      if (entry.key1Selector < 0 || entry.key1Selector > 1 || entry.key2Selector < 0 || entry.key2Selector > 3) {
        throw std::runtime_error("Unknown encryption key for destination.");
      }
    }

    std::set<std::string> targetsInFlight;
    for (const DownloadPlanEntry& entry : work.entries) {
      const std::string target = (fs::path(showFolder) / entry.relativePath).lexically_normal().string();
      ridu::core::DataVector key1 = SelectKey1(entry.key1Selector, keys);
      ridu::core::DataVector key2 = SelectKey2(entry.key2Selector, keys);
      if (targetsInFlight.count(target) != 0) {
        // Two entries for one file: the later one must win, so the earlier one finishes first.
        WaitForAllThreads(threads);
        targetsInFlight.clear();
      }
      fs::create_directories(fs::path(target).parent_path());
      DownloadFile(threads, entry.cloudId.c_str(), entry.link.c_str(), target.c_str(), entry.sourceEType.c_str(),
                   entry.key.data(), entry.key.size(), entry.destinationEType.c_str(), key1.data(), key1.size(),
                   key2.data(), key2.size(), callbacks);
      targetsInFlight.insert(target);
      if (threads.size() >= kMaxFileThreads) {
        WaitForAllThreads(threads);
        targetsInFlight.clear();
      }
    }
    WaitForAllThreads(threads);

    if (cancel != nullptr && cancel->load()) {
      if (recordAdded) {
        store.RemoveRecord(record.GetIdentifier());  // in memory only: a cancelled download never saves
      }
      RemoveExtraFiles(showFolder);
      return ShowRecord();
    }

    const ShowRecord stored = store.SetCurrentRecord(record);
    store.Save();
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
