#pragma once

#include "ridu_networking_http/internal/file_transfer.h"

#include <QUrl>

#include <memory>
#include <string>

class QSslSocket;

// A plain HTTP/1.1 client for file transfers (no network access manager): one GET at a time over a connection
// that stays open between them, on the calling thread, without an event loop or a thread of its own. http://
// goes over a TCP socket waiting in poll(); https:// over a QSslSocket in its blocking mode, whose certificate
// checks are those of the network access manager (QSslConfiguration::defaultConfiguration(), the peer verified
// against the URL's host), so that a worker does one TLS handshake for all its files. The answer is read by
// HttpAnswerReader.
namespace ridu::networking::internal {

// One kept connection; closed when another scheme, host or port is asked, when the server ends it, after an
// answer that cannot be followed by another, and on destruction. One thread at a time, the one that destroys
// it; cannot be copied.
class PlainHttpConnection {
 public:
  PlainHttpConnection();
  ~PlainHttpConnection();
  PlainHttpConnection(const PlainHttpConnection&) = delete;
  PlainHttpConnection& operator=(const PlainHttpConnection&) = delete;

  void Close();

 private:
  friend TransferResult TransferOverPlainConnection(PlainHttpConnection&, const QUrl&, const TransferRequest&, bool&);
  int fd_ = -1;                      // http://
  std::unique_ptr<QSslSocket> tls_;  // https://
  std::string host_;
  int port_ = 0;
};

// Transfer() of an http:// or https:// url over connection, with the same results and messages. Sets `redirected` (and
// returns nothing of meaning) when the answer is a redirect: the caller fetches the file another way.
TransferResult TransferOverPlainConnection(PlainHttpConnection& connection, const QUrl& url,
                                           const TransferRequest& request, bool& redirected);

}  // namespace ridu::networking::internal
