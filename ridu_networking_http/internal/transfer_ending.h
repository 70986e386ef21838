#pragma once

#include "ridu_networking_http/internal/file_transfer.h"

#include <memory>
#include <string>

namespace ridu_sec {
class Sha256Hasher;
}

// What the two ways of running a transfer (over the network access manager, over a kept plain connection)
// share: the checks of the body as it arrives and the result's kind and message at the end, so one fault reads
// one way whichever way carried it.
namespace ridu::networking::internal {

enum class TransferStop { None, Idle, Deadline, Cancelled, TooLarge, Data };

// The body of a 200 answer as it arrives: the listed size, the checksum, onData. One transfer, one thread.
class TransferBody {
 public:
  TransferBody(const TransferRequest& request, TransferResult& result);
  ~TransferBody();
  TransferBody(const TransferBody&) = delete;
  TransferBody& operator=(const TransferBody&) = delete;

  // Takes a piece of the body. TransferStop::None when it was taken; TooLarge when it would pass the listed
  // size; Data when onData threw (the exception is in the result's dataError).
  TransferStop Take(const uint8_t* data, size_t size);
  // True when the checksum is listed and the bytes taken do not have it.
  bool ChecksumDiffers();

 private:
  const TransferRequest& request_;
  TransferResult& result_;
  std::unique_ptr<ridu_sec::Sha256Hasher> hasher_;
};

// How a transfer ended, as the result is made from it.
struct TransferEnding {
  TransferStop stop = TransferStop::None;
  bool hasStatus = false;  // an answer's status line arrived
  int status = 0;
  std::string reason;      // the status line's reason phrase
  int error = 0;           // a QNetworkReply::NetworkError; 0: none
  std::string errorText;   // Qt's text for it, e.g. "Connection closed"
};

// The result of a transfer that ended so; `result` holds the bytes received (and dataError).
TransferResult ConcludeTransfer(const TransferRequest& request, TransferResult result, const TransferEnding& ending,
                                TransferBody& body);

}  // namespace ridu::networking::internal
