#pragma once

#include "ridu_core/data_vector.h"
#include "ridu_core/show_record.h"

#include <string>

namespace ridu::networking {

// Shares a saved changelog: reads the file at `changelogPath` (a relative name is taken inside `showFolder`)
// with the first and third keys of the show's key file in `showFolder`, sets its version to (major, minor),
// serialises it again with the same keys and sends it with SendChangelogByVersion (the versions go out as
// bytes, modulo 256) on GetApiBaseUrl(), credentials (credentialHash, directorCode, type).
//
// Gives true when the service answered 200. Any other answer (status 0 when none came, after the request
// deadline at the latest) writes "result.code = <code>" and "result.message = <display message>" lines to
// standard output and gives false. Throws, sending nothing:
//   std::runtime_error "Editor call made without including Editor Code." for an empty director code;
//   std::runtime_error "Failed to read changelog file: <path>" for a file that cannot be read or is empty;
//   the key file's and the changelog decoder's own errors.
// The local file is never changed. GUI thread (blocks in the request's nested event loop).
bool UploadChangelog(ridu::core::DataVector directorCode, std::string changelogPath, int major, int minor,
                     ShowCredentials credentialHash, std::string showFolder, CredentialType type);

}  // namespace ridu::networking
