#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

class QNetworkAccessManager;

namespace ridu::networking {
class ProgressCallback;
}
namespace ridu::networking::internal {
class PlainHttpConnection;
}

// One file's transfer over a caller-owned network access manager (so a worker that fetches many files keeps
// its connection alive between them), blocking the calling thread in a local event loop.
namespace ridu::networking::internal {

struct TransferRequest {
  std::string url;
  std::string subject;      // the file as the messages name it, e.g. "data/01.song"
  int64_t listedSize = 0;   // server-form bytes the file list gives; 0 or less: unknown (no size checks)
  std::string sha256;       // the listed SHA-256 of the server form as hex; empty: not checked
  int inactivityMs = 30000; // fails when no byte arrives for this long
  int64_t deadlineMs = 300000;  // fails when not complete this long after the start
  // Read every 100 ms; when one becomes true the transfer is aborted and ends as Cancelled.
  const std::atomic<bool>* cancel = nullptr;
  const std::atomic<bool>* stop = nullptr;
  ProgressCallback* progress = nullptr;  // gets the progress reports (while the total is known)
  // When given, an http:// or https:// file comes over this connection, kept open for the caller's next
  // transfers, on the calling thread without an event loop (the thread blocks in the socket's wait); redirected
  // files still go through the manager. One connection per thread; owned by the caller.
  PlainHttpConnection* connection = nullptr;
  // Every piece of the body of a 200 answer, in order. May throw: the transfer is then aborted and the
  // exception kept in TransferResult::dataError.
  std::function<void(const uint8_t* data, size_t size)> onData;
};

struct TransferResult {
  enum class Kind {
    Ok,
    Network,    // no complete HTTP answer: refused, closed, timed out
    Http,       // an answer with a status other than 200, or a 200 cut short
    Size,       // more or fewer bytes than listed
    Checksum,   // the bytes are not the ones listed
    Data,       // onData threw (dataError)
    Cancelled,  // cancel or stop became true
  };
  Kind kind = Kind::Ok;
  // For every failure but Data and Cancelled: the failure as "Download failed with code <code>: <message>"
  // shows it. message names the subject and says what happened in plain words, e.g. code 0, "Timeout Error.
  // data/01.song: no data for 30 s.".
  int code = 0;
  std::string message;
  std::exception_ptr dataError;
  uint64_t received = 0;  // body bytes handed to onData
};

// Requires a QCoreApplication (the caller checks). Any thread; the manager must live on the calling thread.
TransferResult Transfer(QNetworkAccessManager& manager, const TransferRequest& request);

// Lower-case hex of bytes.
std::string HexText(const uint8_t* data, size_t size);

}  // namespace ridu::networking::internal
