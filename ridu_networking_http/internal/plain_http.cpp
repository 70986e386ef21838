#include "ridu_networking_http/internal/plain_http.h"

#include "ridu_networking_http/internal/http_answer.h"
#include "ridu_networking_http/internal/transfer_ending.h"
#include "ridu_networking_http/progress_callback.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QSslSocket>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace ridu::networking::internal {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCancelPollMs = 100;
constexpr size_t kReadBytes = 64 * 1024;
constexpr qint64 kTlsReadBufferBytes = 64 * 1024;

// Thrown out of the reader's body function to stop reading.
struct StopReading {};

// The limits of one transfer: its deadline, the inactivity time that restarts with every byte, the cancel poll.
class Waits {
 public:
  explicit Waits(const TransferRequest& request)
      : request_(request),
        deadline_(Clock::now() + std::chrono::milliseconds(request.deadlineMs)),
        idle_(Clock::now() + std::chrono::milliseconds(request.inactivityMs)) {}

  void Active() { idle_ = Clock::now() + std::chrono::milliseconds(request_.inactivityMs); }

  // Why the transfer stops now, or TransferStop::None and in ms how long the next wait may last.
  TransferStop Slice(int& ms) const {
    if ((request_.cancel != nullptr && request_.cancel->load()) || (request_.stop != nullptr && request_.stop->load())) {
      return TransferStop::Cancelled;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline_) return TransferStop::Deadline;
    if (now >= idle_) return TransferStop::Idle;
    auto until = std::min(deadline_, idle_) - now;
    if (request_.cancel != nullptr || request_.stop != nullptr) {
      until = std::min<Clock::duration>(until, std::chrono::milliseconds(kCancelPollMs));
    }
    ms = static_cast<int>(std::max<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(until).count(), 1));
    return TransferStop::None;
  }

  // Waits for events on fd; TransferStop::None when they came, else why the transfer stops.
  TransferStop Wait(int fd, short events) {
    for (;;) {
      int ms = 0;
      const TransferStop stop = Slice(ms);
      if (stop != TransferStop::None) return stop;
      pollfd p{fd, events, 0};
      const int n = ::poll(&p, 1, ms);
      if (n > 0) return TransferStop::None;
      if (n < 0 && errno != EINTR) return TransferStop::None;  // the read or write that follows reports it
    }
  }

 private:
  const TransferRequest& request_;
  Clock::time_point deadline_;
  Clock::time_point idle_;
};

// A connection's failure as Qt's network access manager reports it.
void SocketFailure(TransferEnding& ending, int error) {
  switch (error) {
    case ECONNREFUSED:
      ending.error = QNetworkReply::ConnectionRefusedError;
      ending.errorText = "Connection refused";
      break;
    case ECONNRESET:
    case EPIPE:
    case 0:  // the server ended the connection
      ending.error = QNetworkReply::RemoteHostClosedError;
      ending.errorText = "Connection closed";
      break;
    default:
      ending.error = QNetworkReply::UnknownNetworkError;
      ending.errorText = std::strerror(error);
      break;
  }
}

// Opens a TCP connection to host:port; -1 with ending set when it cannot.
int Connect(const std::string& host, int port, Waits& waits, TransferEnding& ending) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    ending.error = QNetworkReply::HostNotFoundError;
    ending.errorText = "Host " + host + " not found";
    return -1;
  }
  int lastError = ECONNREFUSED;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
      const TransferStop stop = waits.Wait(fd, POLLOUT);
      if (stop != TransferStop::None) {
        ::close(fd);
        ::freeaddrinfo(found);
        ending.stop = stop;
        return -1;
      }
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
    if (error != 0) {
      lastError = error;
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    SocketFailure(ending, lastError);
    return -1;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Sends all of text; 0 when it went, else the errno (or -1 with ending.stop set).
int SendAll(int fd, const std::string& text, Waits& waits, TransferEnding& ending) {
  size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      ending.stop = waits.Wait(fd, POLLOUT);
      if (ending.stop != TransferStop::None) return -1;
      continue;
    }
    return n < 0 ? errno : EPIPE;
  }
  return 0;
}

// A TLS connection's failure as Qt's network access manager reports it.
void TlsFailure(TransferEnding& ending, const QSslSocket& socket, const std::string& host) {
  switch (socket.error()) {
    case QAbstractSocket::SslHandshakeFailedError: {
      QStringList reasons;
      for (const QSslError& error : socket.sslHandshakeErrors()) reasons << error.errorString();
      ending.error = QNetworkReply::SslHandshakeFailedError;
      ending.errorText = "SSL handshake failed" + (reasons.isEmpty() ? std::string() : ": " + reasons.join(", ").toStdString());
      break;
    }
    case QAbstractSocket::ConnectionRefusedError:
      ending.error = QNetworkReply::ConnectionRefusedError;
      ending.errorText = "Connection refused";
      break;
    case QAbstractSocket::HostNotFoundError:
      ending.error = QNetworkReply::HostNotFoundError;
      ending.errorText = "Host " + host + " not found";
      break;
    case QAbstractSocket::RemoteHostClosedError:
      ending.error = QNetworkReply::RemoteHostClosedError;
      ending.errorText = "Connection closed";
      break;
    default:
      ending.error = QNetworkReply::UnknownNetworkError;
      ending.errorText = socket.errorString().toStdString();
      break;
  }
}

// Opens a TLS connection to host:port and completes its handshake with the default configuration's checks;
// nothing with ending set when it cannot.
std::unique_ptr<QSslSocket> ConnectTls(const std::string& host, int port, Waits& waits, TransferEnding& ending) {
  // The socket's notifiers need the thread's event dispatcher, which a plain std::thread gets with its first
  // event loop; none is run.
  { QEventLoop makesDispatcher; }
  auto socket = std::make_unique<QSslSocket>();
  // Bounded: without a limit the socket reads and deciphers all the server sends as fast as it comes (a whole
  // large file in memory when the disk side is slower); with it the kernel's window holds the server back.
  socket->setReadBufferSize(kTlsReadBufferBytes);
  socket->connectToHostEncrypted(QString::fromStdString(host), static_cast<quint16>(port));
  while (!socket->isEncrypted()) {
    int ms = 0;
    ending.stop = waits.Slice(ms);
    if (ending.stop != TransferStop::None) return nullptr;
    if (socket->waitForEncrypted(ms)) break;
    if (socket->state() == QAbstractSocket::UnconnectedState) {
      TlsFailure(ending, *socket, host);
      return nullptr;
    }
  }
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  return socket;
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

PlainHttpConnection::PlainHttpConnection() = default;

PlainHttpConnection::~PlainHttpConnection() {
  Close();
}

void PlainHttpConnection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (tls_) tls_->abort();
  tls_.reset();
  host_.clear();
  port_ = 0;
}

TransferResult TransferOverPlainConnection(PlainHttpConnection& connection, const QUrl& url,
                                           const TransferRequest& request, bool& redirected) {
  redirected = false;
  const bool secure = url.scheme() == QLatin1String("https");
  const std::string host = url.host(QUrl::FullyEncoded).toStdString();
  const int defaultPort = secure ? 443 : 80;
  const int port = url.port(defaultPort);
  std::string target = url.path(QUrl::FullyEncoded).toStdString();
  if (target.empty()) target = "/";
  if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toStdString();
  std::string hostField = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != defaultPort) hostField += ":" + std::to_string(port);
  const std::string text = "GET " + target + " HTTP/1.1\r\nHost: " + hostField +
                           "\r\nAccept-Encoding: identity\r\nConnection: keep-alive\r\n\r\n";

  TransferResult result;
  TransferBody body(request, result);
  TransferEnding ending;
  HttpAnswerReader reader;
  Waits waits(request);
  std::vector<uint8_t> buffer(kReadBytes);
  const bool sizeKnown = request.listedSize > 0;

  // Sends all of text; 0 when it went, else the errno (or -1 with ending.stop set).
  const auto sendRequest = [&]() -> int {
    if (!connection.tls_) return SendAll(connection.fd_, text, waits, ending);
    QSslSocket& socket = *connection.tls_;
    if (socket.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) return EPIPE;
    while (socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0) {
      if (socket.state() != QAbstractSocket::ConnectedState) return EPIPE;
      int ms = 0;
      ending.stop = waits.Slice(ms);
      if (ending.stop != TransferStop::None) return -1;
      socket.waitForBytesWritten(ms);
    }
    return socket.state() == QAbstractSocket::ConnectedState ? 0 : EPIPE;
  };
  // Reads what has come, waiting for it: the byte count; 0 when the server ended the connection; -1 with errno
  // set on an error or with ending.stop set when the transfer stops.
  const auto receiveSome = [&]() -> ssize_t {
    for (;;) {
      if (!connection.tls_) {
        ending.stop = waits.Wait(connection.fd_, POLLIN);
        if (ending.stop != TransferStop::None) return -1;
        const ssize_t n = ::recv(connection.fd_, buffer.data(), buffer.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return n;
      }
      QSslSocket& socket = *connection.tls_;
      if (socket.bytesAvailable() > 0) {
        const qint64 n = socket.read(reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size()));
        if (n > 0) return static_cast<ssize_t>(n);
      }
      if (socket.state() != QAbstractSocket::ConnectedState) return 0;
      int ms = 0;
      ending.stop = waits.Slice(ms);
      if (ending.stop != TransferStop::None) return -1;
      socket.waitForReadyRead(ms);
    }
  };

  // A kept connection that the server has closed meanwhile fails before any answer: then once more on a new one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool open = secure ? connection.tls_ != nullptr : connection.fd_ >= 0;
    const bool reused = open && connection.host_ == host && connection.port_ == port;
    if (!reused) {
      connection.Close();
      if (secure) {
        connection.tls_ = ConnectTls(host, port, waits, ending);
        if (!connection.tls_) return ConcludeTransfer(request, std::move(result), ending, body);
      } else {
        connection.fd_ = Connect(host, port, waits, ending);
        if (connection.fd_ < 0) return ConcludeTransfer(request, std::move(result), ending, body);
      }
      connection.host_ = host;
      connection.port_ = port;
    }
    const int sendError = sendRequest();
    if (ending.stop != TransferStop::None) break;
    if (sendError != 0) {
      connection.Close();
      if (reused) continue;
      SocketFailure(ending, sendError);
      return ConcludeTransfer(request, std::move(result), ending, body);
    }
    bool anyByte = false;
    bool retry = false;
    bool headChecked = false;
    const auto onBody = [&](const uint8_t* data, size_t size) {
      if (reader.Status() != 200) return;  // an error page is never the file
      const TransferStop stop = body.Take(data, size);
      if (stop != TransferStop::None) {
        ending.stop = stop;
        throw StopReading();
      }
    };
    while (reader.GetState() == HttpAnswerReader::State::Head || reader.GetState() == HttpAnswerReader::State::Body) {
      const ssize_t n = receiveSome();
      if (ending.stop != TransferStop::None) break;
      if (n <= 0) {
        const int error = n < 0 ? errno : 0;
        if (reused && !anyByte && (error == 0 || error == ECONNRESET)) {
          retry = true;
          break;
        }
        reader.EndOfStream();
        if (reader.GetState() != HttpAnswerReader::State::Done) {
          SocketFailure(ending, error);
        }
        break;
      }
      anyByte = true;
      waits.Active();
      // The size given in the head is checked before any byte of the body is taken.
      size_t taken = 0;
      try {
        while (taken < static_cast<size_t>(n) && (reader.GetState() == HttpAnswerReader::State::Head ||
                                                  reader.GetState() == HttpAnswerReader::State::Body)) {
          taken += reader.Feed(buffer.data() + taken, static_cast<size_t>(n) - taken, onBody);
          if (reader.HeadComplete() && !headChecked) {
            headChecked = true;
            if (reader.Status() == 200 && sizeKnown && reader.ContentLength() > request.listedSize) {
              ending.stop = TransferStop::TooLarge;
            }
          }
          if (ending.stop != TransferStop::None) break;
        }
      } catch (const StopReading&) {
      }
      if (ending.stop != TransferStop::None) break;
      if (request.progress != nullptr && reader.Status() == 200 && reader.ContentLength() > 0) {
        (*request.progress)(static_cast<long>(reader.ContentLength()), static_cast<long>(result.received), 0, 0);
      }
      if (reader.GetState() == HttpAnswerReader::State::Done && taken < static_cast<size_t>(n)) {
        connection.Close();  // bytes after the answer: the connection carries no other
      }
    }
    if (retry) {
      connection.Close();
      continue;
    }
    break;
  }

  const HttpAnswerReader::State state = reader.GetState();
  ending.hasStatus = reader.Status() != 0;
  ending.status = reader.Status();
  ending.reason = reader.Reason();
  if (ending.stop != TransferStop::None || state != HttpAnswerReader::State::Done || !reader.KeepAlive()) {
    connection.Close();
  }
  if (ending.stop == TransferStop::None && state == HttpAnswerReader::State::Failed) {
    ending.error = QNetworkReply::ProtocolFailure;
    ending.errorText = "The server's answer is not HTTP (" + reader.Error() + ")";
  }
  if (ending.stop == TransferStop::None && state == HttpAnswerReader::State::Done && IsRedirect(reader.Status()) &&
      !reader.Location().empty()) {
    redirected = true;
    return result;
  }
  return ConcludeTransfer(request, std::move(result), ending, body);
}

}  // namespace ridu::networking::internal
