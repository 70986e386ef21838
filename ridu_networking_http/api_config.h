#pragma once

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

// Inactivity time-out of one API request, in milliseconds (30000 by default). A request that receives no
// byte for this long ends with code 0.
int GetRequestTimeout();
void SetRequestTimeout(int milliseconds);

// Overall time-out of one file download, in milliseconds (300000 by default).
int GetDownloadTimeout();
void SetDownloadTimeout(int milliseconds);

// The form of a configured base address that the client accepts: an http or https URL with a host, with one
// trailing "/" removed. Anything else gives nullopt (the caller keeps the default and says so).
std::optional<std::string> NormalizeApiBaseUrl(std::string_view text);

}  // namespace ridu::networking
