#pragma once

#include "ridu_networking_http/internal/file_transfer.h"

#include <QUrl>

#include <string>

// A plain HTTP/1.1 client for file transfers: one GET at a time over a TCP connection that stays open between
// them, on the calling thread, waiting in poll() (no event loop, no thread of its own). The answer is read by
// HttpAnswerReader.
namespace ridu::networking::internal {

// One kept connection; closed when another host or port is asked, when the server ends it, after an answer
// that cannot be followed by another, and on destruction. One thread at a time; cannot be copied.
class PlainHttpConnection {
 public:
  PlainHttpConnection() = default;
  ~PlainHttpConnection();
  PlainHttpConnection(const PlainHttpConnection&) = delete;
  PlainHttpConnection& operator=(const PlainHttpConnection&) = delete;

  void Close();

 private:
  friend TransferResult TransferOverPlainConnection(PlainHttpConnection&, const QUrl&, const TransferRequest&, bool&);
  int fd_ = -1;
  std::string host_;
  int port_ = 0;
};

// Transfer() of an http:// url over connection, with the same results and messages. Sets `redirected` (and
// returns nothing of meaning) when the answer is a redirect: the caller fetches the file another way.
TransferResult TransferOverPlainConnection(PlainHttpConnection& connection, const QUrl& url,
                                           const TransferRequest& request, bool& redirected);

}  // namespace ridu::networking::internal
