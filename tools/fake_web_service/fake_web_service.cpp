/*
 * Runs a small HTTP server on the loopback address that serves a show fixture and its changelogs,
 * and can misbehave on request. The server object lives on its own thread, while callers use the
 * outer class; the two sides share the fixture, logs, faults and counters under one mutex. A
 * request is buffered until complete, recorded, and then routed to an API answer or a file, with
 * any configured fault applied on the way. Uploaded changelogs are stored and can be downloaded
 * again. Start has to come before any request, and Stop ends the connections and the thread.
 */
#include "fake_web_service/fake_web_service.h"

#include "ridu_core/data_vector.h"
#include "ridu_security/cipher.h"
#include "ridu_security/sha256.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace ridu::fake {
namespace {

// Bounds the data gathered while the blank line that ends the headers has not been found; the body
// limit below is checked against the declared length.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 256 * 1024 * 1024;
constexpr qsizetype kDripPiece = 4096;
constexpr qint64 kOversizedBytes = 64ll * 1024 * 1024;

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Clients act on the number, so a status without an entry gets a neutral phrase.
    default: return "Status";
  }
}

QByteArray Json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray MessageJson(const char* text) {
  return Json(QJsonObject{{"message", text}});
}

std::string Sha256Hex(const QByteArray& bytes) {
  const auto digest = ridu_sec::Sha256(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                       static_cast<size_t>(bytes.size()));
  return ridu::core::convertVecToHex(digest.data(), digest.size());
}

// The form in which a log is downloaded: the tag "RIDU1" followed by the encrypted content. A new
// random vector goes into each call, so the result is made once and kept with the log.
QByteArray ServerFormOfLog(const QByteArray& content, const ridu::core::DataVector& key) {
  const ridu_sec::Bytes body = ridu_sec::generic_encrypt(reinterpret_cast<const uint8_t*>(content.constData()),
                                                         static_cast<size_t>(content.size()), key,
                                                         ridu_sec::GenerateRandomVector(16));
  return QByteArray("RIDU1") + QByteArray(reinterpret_cast<const char*>(body.data()),
                                          static_cast<qsizetype>(body.size()));
}

// The logged part is what ends up in the request list; the headers are needed only while the
// request is being handled.
struct ParsedRequest {
  LoggedRequest logged;
  std::map<std::string, std::string> headers;  // lower-case names
};

}  // namespace

// The listening side, living on the service's own thread. Every member function runs on that thread.
class FakeWebService::Server : public QObject {
 public:
  explicit Server(FakeWebService& owner) : owner_(owner) {}

  bool Listen(quint16 port) {
    // Created here and not in the constructor, because the constructor runs on the caller's thread
    // and a child must live on the same thread as its parent.
    tcp_ = new QTcpServer(this);
    QObject::connect(tcp_, &QTcpServer::newConnection, this, [this] { OnNewConnection(); });
    return tcp_->listen(QHostAddress::LocalHost, port);
  }

  // Needs a successful Listen first; with port 0 the system has picked the number.
  quint16 Port() const { return tcp_->serverPort(); }

  void Shutdown() {
    if (tcp_ == nullptr) return;
    tcp_->close();
    // A copy of the sockets, since erasing entries would invalidate a loop over the map itself.
    // The guarded pointers turn null if a socket is deleted meanwhile.
    std::vector<QPointer<QTcpSocket>> sockets;
    for (auto& [socket, state] : connections_) sockets.emplace_back(socket);
    for (auto& socket : sockets) {
      if (socket) socket->abort();  // may run OnDisconnected, which edits connections_
    }
    connections_.clear();
    held_.clear();
    delete tcp_;  // and the sockets, its children
    tcp_ = nullptr;
  }

  // Sends the downloads that ServeFile has parked. Swapping the list out first leaves held_ empty,
  // and passing no fault keeps the files from being held again. Clients that have gone away are
  // skipped.
  void ReleaseHeld() {
    std::vector<std::pair<QPointer<QTcpSocket>, std::string>> held;
    held.swap(held_);
    for (auto& [socket, cloudId] : held) {
      if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        SendFile(socket, cloudId, FileFault::None);
      }
    }
  }

 private:
  // What is known about one connection. It carries a single request: once handled is set, further
  // input is discarded, and the replies announce that the connection closes.
  struct ConnectionState {
    QByteArray buffer;
    bool handled = false;
    bool countedAsFile = false;
    bool truncate = false;
    int dripMs = 0;  // > 0: the body goes out one byte at a time, this far apart
  };

  void OnNewConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
      connections_[socket] = ConnectionState{};
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] { OnDisconnected(socket); });
    }
  }

  void OnDisconnected(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    // A download counts as in flight until its connection ends, not just until its body has been
    // queued. Erasing the entry below makes sure that it is subtracted once.
    if (it->second.countedAsFile) {
      std::lock_guard lock(owner_.mutex_);
      --owner_.inFlight_;
      owner_.changed_.notify_all();
    }
    connections_.erase(it);
    // The call comes from a signal of this very socket, so it must not be deleted before that
    // signal has returned.
    socket->deleteLater();
  }

  // Runs for every piece of input and parses the buffer from the start until the request is
  // complete. A request may therefore arrive in any number of pieces.
  void OnReadyRead(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end() || it->second.handled) {
      socket->readAll();
      return;
    }
    ConnectionState& state = it->second;
    state.buffer += socket->readAll();
    const qsizetype headerEnd = state.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
      if (state.buffer.size() > kMaxHeaderBytes) {
        state.handled = true;
        Send(socket, 400, "application/json", MessageJson("Request too large."));
      }
      return;
    }
    ParsedRequest request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = state.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3) {
      state.handled = true;
      Send(socket, 400, "application/json", MessageJson("Malformed request line."));
      return;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon > 0) {
        // HTTP header names ignore case, so they are stored in lower case. A repeated header keeps
        // its last value.
        request.headers[line.left(colon).trimmed().toLower().toStdString()] = line.mid(colon + 1).trimmed().toStdString();
      }
    }
    // Without the header the body counts as empty; hasContentLength lets a test tell that from a
    // declared length of 0.
    qsizetype contentLength = 0;
    const auto length = request.headers.find("content-length");
    if (length != request.headers.end()) {
      bool ok = false;
      contentLength = QByteArray::fromStdString(length->second).toLongLong(&ok);
      if (!ok || contentLength < 0 || contentLength > kMaxBodyBytes) {
        state.handled = true;
        Send(socket, 400, "application/json", MessageJson("Bad Content-Length."));
        return;
      }
      request.logged.hasContentLength = true;
    }
    // With the blank line at offset 100 and a length of 20, at least 124 bytes must be there.
    // Until then handled stays false, so the next piece comes back here.
    if (state.buffer.size() - (headerEnd + 4) < contentLength) {
      return;  // the body is still coming
    }
    // Set before routing, so that later input cannot route the same request twice.
    state.handled = true;
    request.logged.method = requestLine[0].toStdString();
    const QByteArray target = requestLine[1];
    request.logged.target = target.toStdString();
    const qsizetype question = target.indexOf('?');
    // The path is cut at the question mark before it is decoded, so an encoded %3F stays part of
    // the path.
    request.logged.path = QByteArray::fromPercentEncoding(target.left(question < 0 ? target.size() : question)).toStdString();
    if (question >= 0) {
      for (const QByteArray& pair : target.mid(question + 1).split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Decoding after the split keeps an encoded & or = inside its value. A plus sign is not
        // turned into a space, a key without = gets an empty value, and a repeated key keeps the
        // last one.
        request.logged.query[QByteArray::fromPercentEncoding(key).toStdString()] =
            QByteArray::fromPercentEncoding(value).toStdString();
      }
    }
    const auto type = request.headers.find("content-type");
    request.logged.contentType = type == request.headers.end() ? std::string() : type->second;
    request.logged.body = state.buffer.mid(headerEnd + 4, contentLength);
    request.logged.time = std::chrono::steady_clock::now();
    Route(socket, request);
  }

  // Records the request before anything can fail, so tests can wait for requests that get a 404 or
  // no answer at all. With the prefix "/v1", "/v1/files/abc" leaves "files/abc", which is looked
  // up as the endpoint "files" and served as the file "abc".
  void Route(QTcpSocket* socket, const ParsedRequest& request) {
    const std::string path = request.logged.path;
    std::string prefix;
    {
      std::lock_guard lock(owner_.mutex_);
      owner_.requests_.push_back(request.logged);
      prefix = owner_.options_.prefix;
      owner_.changed_.notify_all();
    }
    if (path.rfind(prefix + "/", 0) != 0) {
      Send(socket, 404, "application/json", MessageJson("Unknown action."));
      return;
    }
    const std::string rest = path.substr(prefix.size() + 1);
    const bool isFile = rest.rfind("files/", 0) == 0;
    const std::string action = isFile ? "files" : rest;
    // Copied under the lock, so a later SetEndpoint or ClearEndpoint does not change a request
    // already under way.
    EndpointBehaviour behaviour;
    {
      std::lock_guard lock(owner_.mutex_);
      const auto it = owner_.endpoints_.find(action);
      if (it != owner_.endpoints_.end()) behaviour = it->second;
      if (isFile) {
        // Counted before any fault applies, so downloads that hang, wait or are held back are in
        // flight too.
        connections_[socket].countedAsFile = true;
        ++owner_.inFlight_;
        owner_.peakInFlight_ = std::max(owner_.peakInFlight_, owner_.inFlight_);
        owner_.changed_.notify_all();
      }
    }
    // The answer may run later from a timer, so it holds a guarded pointer to the socket and its
    // own copies of the request and behaviour.
    QPointer<QTcpSocket> guarded(socket);
    auto answer = [this, guarded, request, behaviour, isFile, rest] {
      if (!guarded) return;
      // A configured answer replaces the normal one for files and actions alike, and also bypasses
      // the hash check in Answer.
      if (behaviour.answer) {
        Send(guarded, behaviour.answer->status, behaviour.answer->contentType,
             QByteArray::fromStdString(behaviour.answer->body), behaviour.answer->location);
      } else if (isFile) {
        ServeFile(guarded, rest.substr(6));
      } else {
        Answer(guarded, rest, request.logged);
      }
    };
    switch (behaviour.connection) {
      case ConnectionFault::CloseAtOnce: socket->disconnectFromHost(); return;
      // No reply and no close: the connection stays open until the client gives up or the service
      // stops.
      case ConnectionFault::Hang: return;
      case ConnectionFault::Delay: QTimer::singleShot(behaviour.delayMs, socket, answer); return;
      // Truncate and Drip only leave a mark on the connection; Send reads it when the reply goes
      // out.
      case ConnectionFault::Truncate: connections_[socket].truncate = true; answer(); return;
      case ConnectionFault::Drip:
        // At least 1, because Send takes 0 to mean that the body is not dripped.
        connections_[socket].dripMs = std::max(1, behaviour.delayMs);
        answer();
        return;
      case ConnectionFault::None: answer(); return;
    }
  }

  // Answers the API actions. Each branch builds its reply while holding the lock and releases it
  // before sending.
  void Answer(QTcpSocket* socket, const std::string& action, const LoggedRequest& request) {
    std::unique_lock lock(owner_.mutex_);
    const auto hash = request.query.find("hash");
    // Checked only when a hash is expected; a missing hash is then refused just like a different
    // one.
    if (owner_.options_.expectedHash &&
        (hash == request.query.end() || hash->second != *owner_.options_.expectedHash)) {
      lock.unlock();
      Send(socket, 401, "application/json", MessageJson("Invalid credentials."));
      return;
    }
    // A reference into guarded data, so it must not be used after the lock has been released.
    const ShowFixture& show = owner_.show_;
    if (action == "getshowinfo") {
      const QByteArray body = Json(QJsonObject{{"show_info", QJsonObject{
          {"customer_name", QString::fromStdString(show.customerName)},
          {"show_name", QString::fromStdString(show.showName)},
          {"license_id", QString::fromStdString(show.licenseId)},
          {"license_type", QString::fromStdString(show.licenseType)}}}});
      lock.unlock();
      Send(socket, 200, "application/json", body);
    } else if (action == "getallshowfiles" || action == "getdrossickfiles") {
      // FileListJson takes the mutex itself, so it has to be free before the call.
      lock.unlock();
      Send(socket, 200, "application/json", QByteArray::fromStdString(owner_.FileListJson()));
    } else if (action == "getavailablelogs") {
      QJsonArray logs;
      for (const auto& [version, log] : owner_.logs_) {
        logs.append(QJsonObject{{"major", version.first}, {"minor", version.second},
                                {"update_time", static_cast<qint64>(log.updateTime)}});
      }
      lock.unlock();
      Send(socket, 200, "application/json", Json(QJsonObject{{"result", QJsonObject{{"available_logs", logs}}}}));
    } else if (action == "getlatestlog") {
      if (owner_.logs_.empty()) {
        lock.unlock();
        Send(socket, 404, "application/json", MessageJson("No logs."));
        return;
      }
      // The map is ordered by major and then minor number, so the last entry is the highest
      // version: 1.10 comes after 1.9. The update time plays no part.
      const auto& [version, log] = *owner_.logs_.rbegin();
      const QByteArray body = Json(QJsonObject{{"major", version.first}, {"minor", version.second},
                                               {"update_time", static_cast<qint64>(log.updateTime)}});
      lock.unlock();
      Send(socket, 200, "application/json", body);
    } else if (action == "getchangeloglinkbyversion") {
      const auto major = request.query.find("major_version");
      const auto minor = request.query.find("minor_version");
      // A missing number becomes -1 and text that is not a number becomes 0; either leads to the
      // 404 below unless such a version is stored.
      const std::pair<int, int> version{major == request.query.end() ? -1 : std::atoi(major->second.c_str()),
                                        minor == request.query.end() ? -1 : std::atoi(minor->second.c_str())};
      const auto it = owner_.logs_.find(version);
      if (it == owner_.logs_.end()) {
        lock.unlock();
        Send(socket, 404, "application/json", MessageJson("No such version."));
        return;
      }
      // SendFile parses this id again, so both must keep the form "log-1.2".
      const std::string id = "log-" + std::to_string(version.first) + "." + std::to_string(version.second);
      const std::string fileName = !it->second.fileName.empty()
                                       ? it->second.fileName
                                       : show.showName + "-" + std::to_string(version.first) + "." +
                                             std::to_string(version.second) + ".logdata";
      const QByteArray body = Json(QJsonObject{{"result", QJsonObject{
          {"major", version.first}, {"minor", version.second},
          {"update_time", static_cast<qint64>(it->second.updateTime)},
          {"download_link", QString::fromStdString(owner_.FileLinkLocked_(id))},
          {"key", QString::fromStdString(ridu::core::convertVecToHex(it->second.key))},
          {"etype", "RIDU1"},
          {"recommendedFilename", QString::fromStdString(fileName)}}}});
      lock.unlock();
      Send(socket, 200, "application/json", body);
    } else if (action == "sendchangelogbyversion") {
      const auto code = request.query.find("director_code");
      // Any code that is not empty is accepted; its value is not compared with anything.
      if (code == request.query.end() || code->second.empty()) {
        lock.unlock();
        Send(socket, 400, "application/json", MessageJson("Editor code required."));
        return;
      }
      const auto major = request.query.find("version_major");
      const auto minor = request.query.find("version_minor");
      if (major == request.query.end() || minor == request.query.end()) {
        lock.unlock();
        Send(socket, 400, "application/json", MessageJson("Version required."));
        return;
      }
      StoredLog log;
      log.content = request.body;
      // Deciphers only when the fixture has both keys; otherwise the body is stored as it came.
      if (!show.logKey1.empty() && !show.logKey3.empty()) {
        // The program sends the log enciphered as it keeps it on disk; the service keeps the content.
        try {
          const ridu_sec::Bytes plain = ridu_sec::generic_noinitval_decrypt(
              reinterpret_cast<const uint8_t*>(request.body.constData()), static_cast<size_t>(request.body.size()),
              show.logKey1, show.logKey3);
          log.content = QByteArray(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()));
        } catch (const std::exception&) {
          lock.unlock();
          Send(socket, 400, "application/json", MessageJson("The log cannot be deciphered."));
          return;
        }
      }
      // Each upload gets a new key, which getchangeloglinkbyversion hands out with the link.
      log.key = ridu_sec::GenerateRandomVector(32);
      log.serverForm = ServerFormOfLog(log.content, log.key);
      log.updateTime = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
      // Replaces a log already stored under the same version.
      owner_.logs_[{std::atoi(major->second.c_str()), std::atoi(minor->second.c_str())}] = std::move(log);
      lock.unlock();
      Send(socket, 200, "application/json", "{}");
    } else if (action == "test") {
      lock.unlock();
      Send(socket, 200, "text/plain", "OK");
    } else {
      lock.unlock();
      Send(socket, 404, "application/json", MessageJson("Unknown action."));
    }
  }

  // Holds a gated file back while the gate is closed. Once it is open, the Gate fault reaches the
  // default case of SendFile and the file goes out normally.
  void ServeFile(QTcpSocket* socket, const std::string& cloudId) {
    FileFault fault = FileFault::None;
    bool gateOpen = false;
    {
      std::lock_guard lock(owner_.mutex_);
      const auto it = owner_.fileFaults_.find(cloudId);
      if (it != owner_.fileFaults_.end()) fault = it->second;
      gateOpen = owner_.gateOpen_;
    }
    if (fault == FileFault::Gate && !gateOpen) {
      // Needs no lock, because held_ is used only on the service's thread.
      held_.emplace_back(socket, cloudId);
      return;
    }
    SendFile(socket, cloudId, fault);
  }

  void SendFile(QTcpSocket* socket, const std::string& cloudId, FileFault fault) {
    QByteArray content;
    bool found = false;
    int dripMs = 2;
    {
      std::lock_guard lock(owner_.mutex_);
      dripMs = owner_.options_.dripIntervalMs;
      // Fixture files come first; an id of the form "log-1.2" is looked up among the logs only if
      // no file has it.
      for (const FixtureFile& file : owner_.show_.files) {
        if (file.cloudId == cloudId) {
          content = file.serverForm;
          found = true;
          break;
        }
      }
      if (!found && cloudId.rfind("log-", 0) == 0) {
        int major = 0, minor = 0;
        if (std::sscanf(cloudId.c_str(), "log-%d.%d", &major, &minor) == 2) {
          const auto it = owner_.logs_.find({major, minor});
          if (it != owner_.logs_.end()) {
            content = it->second.serverForm;
            found = true;
          }
        }
      }
    }
    if (!found || fault == FileFault::NotFound) {
      Send(socket, 404, "application/json", MessageJson("No such file."));
      return;
    }
    switch (fault) {
      case FileFault::Truncated: {
        // The header promises the full length but half the bytes follow: of 1001 bytes, 500 are
        // sent.
        socket->write(Header(200, "application/octet-stream", content.size(), {}));
        socket->write(content.left(content.size() / 2));
        socket->disconnectFromHost();
        return;
      }
      case FileFault::NoContentLength: {
        // A length of -1 omits the header, so the end of the connection is the only sign that the
        // body is complete.
        socket->write(Header(200, "application/octet-stream", -1, {}));
        socket->write(content);
        socket->disconnectFromHost();
        return;
      }
      case FileFault::Drip: {
        socket->write(Header(200, "application/octet-stream", content.size(), {}));
        // Goes out in pieces of 4096 bytes, so a file of 10000 bytes takes three ticks.
        DripBytes(socket, content, kDripPiece, dripMs);
        return;
      }
      case FileFault::Oversized: {
        // No length: the body runs on past the file, up to kOversizedBytes, while the client reads.
        socket->write(Header(200, "application/octet-stream", -1, {}));
        socket->write(content);
        // Shared, so that the count lasts from one signal to the next after this method has
        // returned.
        auto sent = std::make_shared<qint64>(content.size());
        const QByteArray filler(kDripPiece * 16, 'x');
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, sent, filler] {
          // Adds filler only when no more than one piece of 64 KiB is waiting, so the data grows
          // at the pace of the client and not in memory. The count of -1 marks the end, since the
          // signal still fires while the remaining bytes drain.
          if (socket->bytesToWrite() > filler.size() || *sent < 0) return;
          if (*sent >= kOversizedBytes) {
            *sent = -1;
            socket->disconnectFromHost();
            return;
          }
          socket->write(filler);
          *sent += filler.size();
        });
        return;
      }
      case FileFault::Empty: Send(socket, 200, "application/octet-stream", QByteArray()); return;
      case FileFault::Html:
        Send(socket, 200, "text/html", "<!DOCTYPE html><html><body><h1>Service unavailable</h1></body></html>");
        return;
      case FileFault::Hang: return;
      default: Send(socket, 200, "application/octet-stream", content); return;
    }
  }

  // Writes body in pieces of `piece` bytes, intervalMs apart, then closes.
  static void DripBytes(QTcpSocket* socket, const QByteArray& body, qsizetype piece, int intervalMs) {
    // A child of the socket, so the timer goes away with it when the client disconnects early.
    auto* timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, offset, piece] {
      socket->write(body.mid(*offset, piece));
      *offset += piece;
      // An empty body passes this test on the first tick, so the connection is closed in that case
      // too.
      if (*offset >= body.size()) {
        timer->stop();
        socket->disconnectFromHost();
      }
    });
    timer->start(intervalMs);
  }

  static QByteArray Header(int status, const std::string& contentType, qsizetype length, const std::string& location) {
    QByteArray header = "HTTP/1.1 " + QByteArray::number(status) + " " + ReasonPhrase(status) + "\r\n";
    header += "Content-Type: " + QByteArray::fromStdString(contentType) + "\r\n";
    // A negative length means that the header is left out.
    if (length >= 0) header += "Content-Length: " + QByteArray::number(length) + "\r\n";
    if (!location.empty()) header += "Location: " + QByteArray::fromStdString(location) + "\r\n";
    header += "Connection: close\r\n\r\n";
    return header;
  }

  // Writes a complete reply and closes, applying the marks that Route left on the connection. The
  // header gives the full body size even when the body is cut in half, which is what lets a client
  // notice. Dripping takes precedence over truncation.
  void Send(QTcpSocket* socket, int status, const std::string& contentType, const QByteArray& body,
            const std::string& location = {}) {
    const auto it = connections_.find(socket);
    const bool truncate = it != connections_.end() && it->second.truncate;
    const int dripMs = it != connections_.end() ? it->second.dripMs : 0;
    if (dripMs > 0) {
      socket->write(Header(status, contentType, body.size(), location));
      DripBytes(socket, body, 1, dripMs);
      return;
    }
    socket->write(Header(status, contentType, body.size(), location) + (truncate ? body.left(body.size() / 2) : body));
    // Qt sends what is still queued before it closes the connection, so the reply is not lost.
    socket->disconnectFromHost();
  }

  FakeWebService& owner_;
  QTcpServer* tcp_ = nullptr;
  // Used only on the service's thread; an entry lasts from the new connection until the disconnect
  // or Shutdown.
  std::map<QTcpSocket*, ConnectionState> connections_;
  std::vector<std::pair<QPointer<QTcpSocket>, std::string>> held_;
};

// Turns the fixture's files of type "LOG" into stored logs, with a random key where the fixture
// gives none.
FakeWebService::FakeWebService(ShowFixture show, FakeWebServiceOptions options)
    : show_(std::move(show)), options_(std::move(options)) {
  for (const FixtureFile& file : show_.files) {
    if (file.fileType == "LOG") {
      StoredLog log;
      log.content = QByteArray(reinterpret_cast<const char*>(file.content.data()),
                               static_cast<qsizetype>(file.content.size()));
      log.key = file.key.empty() ? ridu_sec::GenerateRandomVector(32) : file.key;
      log.serverForm = ServerFormOfLog(log.content, log.key);
      log.updateTime = file.created;
      logs_[{file.major, file.minor}] = std::move(log);
    }
  }
  // Has to follow the loop, which reads the logs from these files.
  if (options_.logsOnly) show_.files.clear();
}

FakeWebService::~FakeWebService() {
  // The thread must have ended before its QThread object is destroyed, and the server refers to
  // this object until then.
  Stop();
}

// Does nothing when already running. Otherwise it returns only once the port is open, so Port and
// BaseUrl can be used straight away.
void FakeWebService::Start() {
  if (thread_) return;
  thread_ = std::make_unique<QThread>();
  thread_->setObjectName("fake web service");
  thread_->start();
  // Created without a parent, because Qt does not move an object that has one to another thread.
  server_ = new Server(*this);
  server_->moveToThread(thread_.get());
  bool listening = false;
  quint16 port = 0;
  // The blocking call waits for the lambda, which is why it may write to local variables. It would
  // deadlock if made from the service's own thread.
  QMetaObject::invokeMethod(server_, [&] {
    listening = server_->Listen(options_.port);
    port = listening ? server_->Port() : 0;
  }, Qt::BlockingQueuedConnection);
  if (!listening) {
    // Takes down the thread and the server again, so a later Start begins afresh.
    Stop();
    throw std::runtime_error("The fake web service cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ".");
  }
  std::lock_guard lock(mutex_);
  port_ = port;
}

// Does nothing when not running, so it can be called repeatedly. The order matters: the server
// closes its sockets and is deleted on its own thread while the event loop still runs, and only
// then is the loop ended and the thread joined.
void FakeWebService::Stop() {
  if (!thread_) return;
  Server* server = server_;
  QMetaObject::invokeMethod(server, [server] {
    server->Shutdown();
    delete server;
  }, Qt::BlockingQueuedConnection);
  server_ = nullptr;
  thread_->quit();
  thread_->wait();
  thread_.reset();
}

uint16_t FakeWebService::Port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

std::string FakeWebService::Origin() const {
  // Port takes the lock itself, so none is held here.
  return "http://127.0.0.1:" + std::to_string(Port());
}

std::string FakeWebService::BaseUrl() const {
  std::lock_guard lock(mutex_);
  return "http://127.0.0.1:" + std::to_string(port_) + options_.prefix;
}

// The caller must hold the mutex. A configured file base URL replaces the address, the prefix and
// "/files" together.
std::string FakeWebService::FileLinkLocked_(const std::string& cloudId) const {
  if (!options_.fileBaseUrl.empty()) return options_.fileBaseUrl + "/" + cloudId;
  return "http://127.0.0.1:" + std::to_string(port_) + options_.prefix + "/files/" + cloudId;
}

std::string FakeWebService::FileLink(const std::string& cloudId) const {
  std::lock_guard lock(mutex_);
  return FileLinkLocked_(cloudId);
}

// Lets the system pick a free port and closes it again, so a connection to the URL is refused as
// long as no other program takes that port.
std::string FakeWebService::RefusingBaseUrl() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) {
    throw std::runtime_error("No free loopback port.");
  }
  const quint16 port = probe.serverPort();
  probe.close();
  return "http://127.0.0.1:" + std::to_string(port) + "/v1";
}

// Replaces any earlier behaviour of the action. The name "files" stands for all downloads
// together.
void FakeWebService::SetEndpoint(const std::string& action, EndpointBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  endpoints_[action] = std::move(behaviour);
}

void FakeWebService::ClearEndpoint(const std::string& action) {
  std::lock_guard lock(mutex_);
  endpoints_.erase(action);
}

void FakeWebService::SetFileFault(const std::string& cloudId, FileFault fault) {
  std::lock_guard lock(mutex_);
  fileFaults_[cloudId] = fault;
}

// Opens the gate before queuing the release. A download that checks the gate afterwards passes
// straight through, and one parked earlier is in held_ when ReleaseHeld runs.
void FakeWebService::ReleaseGate() {
  {
    std::lock_guard lock(mutex_);
    gateOpen_ = true;
  }
  if (server_ != nullptr) {
    Server* server = server_;
    QMetaObject::invokeMethod(server, [server] { server->ReleaseHeld(); }, Qt::QueuedConnection);
  }
}

ShowFixture FakeWebService::Show() const {
  std::lock_guard lock(mutex_);
  return show_;
}

// Replaces the fixture alone: logs are not rebuilt from the new show's files, and logsOnly is not
// applied again.
void FakeWebService::SetShow(ShowFixture show) {
  std::lock_guard lock(mutex_);
  show_ = std::move(show);
}

// Encrypts before taking the lock, so requests are not kept waiting; an existing log of the same
// version is replaced.
void FakeWebService::AddLog(int major, int minor, const QByteArray& content, int64_t updateTime,
                            std::string fileName) {
  StoredLog log;
  log.fileName = std::move(fileName);
  log.content = content;
  log.key = ridu_sec::GenerateRandomVector(32);
  log.serverForm = ServerFormOfLog(content, log.key);
  log.updateTime = updateTime;
  std::lock_guard lock(mutex_);
  logs_[{major, minor}] = std::move(log);
}

// Returns a copy, which later uploads do not change.
std::map<std::pair<int, int>, StoredLog> FakeWebService::Logs() const {
  std::lock_guard lock(mutex_);
  return logs_;
}

std::vector<LoggedRequest> FakeWebService::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<LoggedRequest> FakeWebService::FileRequests() const {
  std::lock_guard lock(mutex_);
  std::vector<LoggedRequest> files;
  const std::string prefix = options_.prefix + "/files/";
  for (const LoggedRequest& request : requests_) {
    // Compares the decoded path from its start and keeps the order of arrival.
    if (request.path.rfind(prefix, 0) == 0) files.push_back(request);
  }
  return files;
}

int FakeWebService::FileRequestsInFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

int FakeWebService::PeakFileRequestsInFlight() const {
  std::lock_guard lock(mutex_);
  return peakInFlight_;
}

// Returns at once if enough downloads are open already, and false when the limit passes first. The
// count can fall again as connections close.
bool FakeWebService::WaitForFileRequestsInFlight(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return inFlight_ >= count; });
}

bool FakeWebService::WaitForRequests(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

// Builds the list from the fixture; checksum and size describe the enciphered bytes unless the
// fixture overrides them.
std::string FakeWebService::FileListJson() const {
  std::lock_guard lock(mutex_);
  // The WrongChecksum fault comes first, then a checksum given by the fixture, then the real one.
  // Hashing one extra byte gives a well-formed value that does not match the file.
  auto ListedChecksum = [this](const FixtureFile& file) {
    const auto fault = fileFaults_.find(file.cloudId);
    if (fault != fileFaults_.end() && fault->second == FileFault::WrongChecksum) {
      return Sha256Hex(file.serverForm + "x");
    }
    return file.listedChecksum ? *file.listedChecksum : Sha256Hex(file.serverForm);
  };
  QJsonArray files;
  for (const FixtureFile& file : show_.files) {
    QJsonObject object{
        {"cloud_id", QString::fromStdString(file.cloudId)},
        {"file_type", QString::fromStdString(file.fileType)},
        {"original_file_created", static_cast<qint64>(file.created)},
        {"file_uploaded", static_cast<qint64>(file.uploaded)},
        {"size", static_cast<qint64>(file.listedSize ? *file.listedSize : file.serverForm.size())},
        {"checksum", QString::fromStdString(ListedChecksum(file))},
        {"checksum_type", "SHA256"},
        {"key", QString::fromStdString(ridu::core::convertVecToHex(file.key))},
        {"etype", QString::fromStdString(file.etype)},
        {"link", QString::fromStdString(file.linkOverride.empty() ? FileLinkLocked_(file.cloudId) : file.linkOverride)},
        {"recommended_filename", file.recommendedFilename ? QJsonValue(QString::fromStdString(*file.recommendedFilename))
                                                          : QJsonValue(QJsonValue::Null)},
        {"recommended_location", QJsonValue(QJsonValue::Null)},
        {"major_version", file.major},
        {"minor_version", file.minor}};
    files.append(object);
  }
  const QJsonObject list{{"customer_name", QString::fromStdString(show_.customerName)},
                         {"show_name", QString::fromStdString(show_.showName)},
                         {"license_id", QString::fromStdString(show_.licenseId)},
                         {"files", files}};
  return Json(list).toStdString();
}

}  // namespace ridu::fake
