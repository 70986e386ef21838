/*
 * Sends a show's changelog to the web API under a given version. The keys come from the key file
 * in the show folder; the changelog is decoded with them, given the new version, encoded again
 * with the same keys and sent. Local problems such as a missing editor code or an unreadable
 * changelog raise exceptions, while a failed API call is written to stderr and returns false.
 */
#include "ridu_networking_http/changelog_upload.h"

#include "ridu_core/cl_changelog.h"
#include "ridu_networking_http/internal/console.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_security/show_key_file.h"
#include "utilo/path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ridu::networking {

namespace {

ridu::core::DataVector ReadWholeFile(const std::string& path) {
  ridu::core::DataVector bytes;
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, so a missing
  // path or a directory ends in the same exception below as an empty file.
  if (std::filesystem::is_regular_file(path, ec)) {
    std::ifstream in(path, std::ios::binary);
    try {
      if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      bytes.clear();
    }
    if (in.bad()) bytes.clear();
  }
  if (bytes.empty()) throw std::runtime_error("Failed to read changelog file: " + path);
  return bytes;
}

}  // namespace

bool UploadChangelog(ridu::core::DataVector directorCode, std::string changelogPath, int major, int minor,
                     ShowCredentials credentialHash, std::string showFolder, CredentialType type) {
  if (directorCode.empty()) throw std::runtime_error("Editor call made without including Editor Code.");
  const ShowCredentials director(directorCode);
  NetworkApiInterface api(GetApiBaseUrl());
  api.SetCredentials(credentialHash, director, type);

  const ridu_sec::ShowKeyData keys =
      ridu_sec::read_show_key_file(utilo::path::Join(showFolder, ShowRecordStore::kKeyFileName));
  // A relative path is taken from the show folder, not from the working directory.
  const std::string path =
      std::filesystem::path(changelogPath).is_absolute() ? changelogPath : utilo::path::Join(showFolder, changelogPath);
  const ridu::core::DataVector stored = ReadWholeFile(path);
  CL::ChangeLog log(stored, keys.first, keys.third);
  log.SetVersion(cmn::RIDUVersion{static_cast<uint16_t>(major), static_cast<uint16_t>(minor)});
  // The new version exists only in this buffer; the changelog on disk is not rewritten here.
  const ridu::core::DataVector body = log.SaveToVector(keys.first, keys.third);

  // The body holds 16-bit version numbers, but the call gets each modulo 256: major 300 is 300 in
  // the body and 44 here.
  const auto result =
      api.SendChangelogByVersion(body, static_cast<uint8_t>(major % 256), static_cast<uint8_t>(minor % 256));
  if (result.code == NetworkApiInterface::API_SUCCESS) return true;
  internal::WriteStderr("Sharing the changelog failed: " + result.GetDisplayMessage() + "\n");
  return false;
}

}  // namespace ridu::networking
