#pragma once

#include <QUrl>

#include <cstdint>
#include <string>

// Checks shared by the request layer and the downloaders.
namespace ridu::networking::internal {

// Throws std::logic_error naming `what` when no QCoreApplication exists: without one every local event loop
// returns at once and every transfer would silently look like "no network".
void RequireApplication(const char* what);

// True when the host's last label is "invalid" (a reserved name that never resolves): such an address is
// answered with "no connection" at once, without a name lookup.
bool IsReservedInvalidHost(const QUrl& url);

// True for http and https URLs with a host. The network access manager would also read file: and qrc:.
bool IsHttpUrl(const QUrl& url);

// Qt's network-layer error codes (connection refused or closed, time-out, host not found, ...) lie in 1..99:
// no complete HTTP answer came back.
bool IsNetworkLayerError(int qtErrorCode);

// text with its ASCII letters in lower case (header names, hex digests).
std::string Lower(std::string text);

// A time in milliseconds as the messages show it: "30 s", "0.5 s".
std::string SecondsText(int64_t milliseconds);

// What a Qt network-layer error means, in plain words, with Qt's own text in brackets when it has one:
// "the server closed the connection (Connection closed)".
std::string NetworkFailureWords(int qtErrorCode, const std::string& qtText);

}  // namespace ridu::networking::internal
