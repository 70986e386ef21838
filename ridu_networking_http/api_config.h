#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Process-wide addresses and time-outs of the web API client.
//
// The compiled-in base addresses point at no real host (their last label is "invalid"), so an unconfigured
// program fails fast with code 0 instead of talking to anyone. The program replaces the base address once at
// start-up; tests pass their own address to NetworkApiInterface directly or set it here.
// Every function is thread-safe (one mutex): the show download's worker reads these while the GUI thread may
// be setting them.
namespace ridu::networking {

std::string GetApiBaseUrl();
void SetApiBaseUrl(const std::string& url);

// Base address of the API gateway, used only by NetworkApiInterface::Test().
std::string GetApiGatewayUrl();
void SetApiGatewayUrl(const std::string& url);

// Time-out of one API request, in milliseconds (30000 by default), used twice: a request that receives no byte
// for this long, or that is not complete this long after it started, ends with code 0. An answer that drips
// in a byte at a time therefore cannot hold its caller for longer than this.
int GetRequestTimeout();
void SetRequestTimeout(int milliseconds);

// Overall time-out of one file download, in milliseconds (300000 by default). A download of a file whose size
// is listed gets this plus the time the file takes at kSlowestDownloadRate (so a slow but moving link is not
// failed on every try of a large file).
int GetDownloadTimeout();
void SetDownloadTimeout(int milliseconds);

// Inactivity limit of one file download, in milliseconds (30000 by default): a transfer that receives no
// byte for this long fails.
int GetDownloadInactivityTimeout();
void SetDownloadInactivityTimeout(int milliseconds);

// The slowest transfer rate a file download is allowed on top of GetDownloadTimeout(), in bytes per second.
inline constexpr int64_t kSlowestDownloadRate = 16 * 1024;

// The overall time-out of a file download whose server size is listedSize bytes (0 or less: unknown), in
// milliseconds.
int64_t DownloadDeadlineFor(int64_t listedSize);

// The form of a configured base address that the client accepts: an http or https URL with a host (and, when
// a port is given, a port that is not empty), with every trailing "/" removed. Anything else gives nullopt
// (the caller keeps the default and says so).
std::optional<std::string> NormalizeApiBaseUrl(std::string_view text);

}  // namespace ridu::networking
