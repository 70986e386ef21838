/*
 * Gives the HTTP tests a way to put the process-wide network settings back, and moves text and
 * bytes between files and memory. A test that changes settings holds a ConfigGuard for its whole
 * body; the file helpers are free functions that keep no state. ReadBytes builds on ReadText, so
 * both read in binary mode and yield the bytes as they are on disk.
 */
#pragma once

#include "fake_web_service/fake_web_service.h"
#include "ridu_core/data_vector.h"
#include "ridu_networking_http/api_config.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

namespace ridu::networking::testing {

inline constexpr auto kWaitLimit = std::chrono::seconds(60);  // a bound against hangs, not a timing check

// Restores the process-wide time-outs and base addresses when a test ends.
class ConfigGuard {
 public:
  // The values are read here, so the guard must be declared before the test changes any of them.
  ConfigGuard()
      : base_(GetApiBaseUrl()),
        request_(GetRequestTimeout()),
        download_(GetDownloadTimeout()),
        inactivity_(GetDownloadInactivityTimeout()) {}
  ~ConfigGuard() {
    SetApiBaseUrl(base_);
    SetRequestTimeout(request_);
    SetDownloadTimeout(download_);
    SetDownloadInactivityTimeout(inactivity_);
  }

 private:
  std::string base_;
  int request_;
  int download_;
  int inactivity_;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ridu::core::DataVector ReadBytes(const std::filesystem::path& path) {
  // A file that cannot be opened reads as empty, just like a file of no bytes.
  const std::string text = ReadText(path);
  return ridu::core::DataVector(text.begin(), text.end());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  // The stream would create the file but not its folders.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Every file below folder, as paths relative to it.
inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  // Without this check the iterator would throw for a missing folder.
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  // Directory order is unspecified; sorting lets a test compare against a fixed list.
  std::sort(files.begin(), files.end());
  return files;
}

inline QByteArray Bytes(const ridu::core::DataVector& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

}  // namespace ridu::networking::testing
