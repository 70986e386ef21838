// Files over https: through a kept TLS connection (one handshake for a worker's files, no network access
// manager) with the same certificate checks as the manager's, against a small TLS file server on loopback whose
// certificates are the test data's.
#include "ridu_networking_http/internal/file_transfer.h"
#include "ridu_networking_http/internal/plain_http.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ridu::networking::internal {
namespace {

// A missing file marks the test as failed but does not stop it: the caller goes on with an empty
// array.
QByteArray ReadData(const char* name) {
  QFile file(QStringLiteral(RIDU_HTTP_TEST_DATA_DIR "/tls/") + name);
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing test data " << name;
  return file.readAll();
}

// Serves GET /<n> (the n-th file) over TLS with keep-alive on its own thread; counts the connections whose
// handshake completed.
class TlsFileServer {
 public:
  TlsFileServer(const char* certificate, const char* key, std::vector<QByteArray> files) : files_(std::move(files)) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(ReadData(certificate)));
    configuration.setPrivateKey(QSslKey(ReadData(key), QSsl::Rsa));
    // The server asks the client for no certificate, so the checks under test are the client's
    // alone.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    thread_.start();
    // Calls queued to context_ run on thread_. It has to be moved from the thread that made it,
    // and thread_ has to be running, or the blocking call below would never return.
    context_.moveToThread(&thread_);
    // Blocks until the server listens and port_ is set, so Url() can be used as soon as the
    // constructor returns.
    QMetaObject::invokeMethod(
        &context_,
        [this, configuration] {
          server_ = new QSslServer;
          server_->setSslConfiguration(configuration);
          QObject::connect(server_, &QSslServer::pendingConnectionAvailable, server_, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
              ++handshakes_;
              Serve_(socket);
            }
          });
          // Port 0 lets the system pick a free one, which keeps servers of parallel runs apart.
          server_->listen(QHostAddress::LocalHost, 0);
          port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
  }
  ~TlsFileServer() {
    // The server and the sockets parented to it must be destroyed on their own thread, while its
    // event loop still runs. Only then is the loop ended and the thread waited for, since a
    // QThread must not be destroyed while running.
    QMetaObject::invokeMethod(
        &context_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  std::string Url(size_t file) const { return "https://127.0.0.1:" + std::to_string(port_) + "/" + std::to_string(file); }
  int Handshakes() const { return handshakes_; }

 private:
  void Serve_(QTcpSocket* socket) {
    socket->setParent(server_);
    // Holds what has arrived of a request between two readyRead signals. The lambda shares its
    // ownership, so it goes when the socket does.
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
      *pending += socket->readAll();
      // A read may bring half a request head or several heads at once. Each complete head is
      // answered in order and cut off the front; an incomplete rest waits for the next signal.
      for (qsizetype end = pending->indexOf("\r\n\r\n"); end >= 0; end = pending->indexOf("\r\n\r\n")) {
        // "GET /2 HTTP/1.1" splits into three parts; the second without its slash gives index 2. A
        // request line with no second part gets an index past the end and so a 404.
        const QList<QByteArray> line = pending->left(pending->indexOf("\r\n")).split(' ');
        pending->remove(0, end + 4);
        const size_t index = line.size() > 1 ? line[1].mid(1).toULongLong() : files_.size();
        if (index >= files_.size()) {
          // The zero length tells the client that the answer is over, as the connection stays open
          // for the next request.
          socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
          continue;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(files_[index].size()) + "\r\n\r\n");
        socket->write(files_[index]);
      }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

  std::vector<QByteArray> files_;
  QThread thread_;
  QObject context_;
  QSslServer* server_ = nullptr;  // lives on thread_
  quint16 port_ = 0;
  // Counted on the server's thread and read from the test's, hence atomic.
  std::atomic<int> handshakes_{0};
};

// Trusts the test authority, as the system's store would, while it lives.
class TrustTestAuthority {
 public:
  // The default configuration is process-wide and is copied when a socket or request is set up, so
  // this object must exist before the client connects. The untouched copy is kept to be put back.
  TrustTestAuthority() : saved_(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration configuration = saved_;
    configuration.addCaCertificates(QSslCertificate::fromData(ReadData("ca.pem")));
    QSslConfiguration::setDefaultConfiguration(configuration);
  }
  ~TrustTestAuthority() { QSslConfiguration::setDefaultConfiguration(saved_); }

 private:
  QSslConfiguration saved_;
};

// A manager that counts what goes through it.
class CountingManager : public QNetworkAccessManager {
 public:
  int requests = 0;

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
    // Requests of every kind pass through here, so a count of 0 shows that the manager was
    // bypassed.
    ++requests;
    return QNetworkAccessManager::createRequest(op, request, data);
  }
};

QByteArray FileBytes(size_t index, int size) {
  QByteArray bytes(size, '\0');
  // The index shifts the pattern, so files of equal size differ: byte 0 is 0 in file 0 and 21 in
  // file 3. Answers delivered in the wrong order would therefore be noticed.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + static_cast<int>(index) * 7) & 0xff);
  return bytes;
}

// With a connection the file comes through it; with null the manager fetches it. Data is appended
// to received, so the caller passes an empty array for each file.
TransferResult Fetch(QNetworkAccessManager& manager, PlainHttpConnection* connection, const std::string& url,
                     QByteArray& received) {
  TransferRequest request;
  request.url = url;
  request.subject = "data/file";
  request.inactivityMs = 60000;  // a bound against hangs only
  request.connection = connection;
  request.onData = [&received](const uint8_t* data, size_t size) {
    received.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  };
  return Transfer(manager, request);
}

TEST(TlsTransferTest, AWorkersHttpsFilesComeOverOneKeptConnection) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS back-end";
  TrustTestAuthority trust;
  // Small and large files: a large one arrives in many TLS records.
  std::vector<QByteArray> files = {FileBytes(0, 16 * 1024), FileBytes(1, 1), FileBytes(2, 3 << 20),
                                   FileBytes(3, 16 * 1024)};
  TlsFileServer server("server.pem", "server.key", files);
  CountingManager manager;
  PlainHttpConnection connection;
  for (size_t i = 0; i < files.size(); ++i) {
    QByteArray received;
    const TransferResult result = Fetch(manager, &connection, server.Url(i), received);
    // Stops at the first failed file, because the later ones depend on the same connection.
    ASSERT_EQ(result.kind, TransferResult::Kind::Ok) << result.message;
    EXPECT_EQ(result.received, static_cast<uint64_t>(files[i].size()));
    EXPECT_TRUE(received == files[i]) << "file " << i;
  }
  QByteArray received;
  // Index 9 lies past the four files. Asking for it last on the same connection shows that a 404
  // is reported as an HTTP answer, not as a network failure.
  const TransferResult missing = Fetch(manager, &connection, server.Url(9), received);
  EXPECT_EQ(missing.kind, TransferResult::Kind::Http);
  EXPECT_EQ(missing.code, 404);
  // Five requests, the refused one included, shared a single handshake.
  EXPECT_EQ(server.Handshakes(), 1);
  EXPECT_EQ(manager.requests, 0);
}

TEST(TlsTransferTest, ACertificateThatIsNotTrustedOrNotTheHostsIsRefused) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS back-end";
  struct Case {
    std::string name;
    const char* certificate;
    const char* key;
    bool trustAuthority;
  };
  // Each case leaves one reason to refuse. The authority is trusted for the stranger's and the
  // other host's certificates, so those refusals cannot come from its absence; the middle case
  // uses the certificate that the test above accepts.
  const std::vector<Case> cases = {
      {"self-signed by a stranger", "stranger.pem", "stranger.key", true},
      {"authority not trusted", "server.pem", "server.key", false},
      {"certificate of another host", "other.pem", "other.key", true},
  };
  for (const Case& c : cases) {
    for (const bool kept : {true, false}) {
      SCOPED_TRACE(c.name + (kept ? ", kept connection" : ", network access manager"));
      // Declared before the server and the manager, so the trust outlasts both and is withdrawn at
      // the end of each round, before the next case begins.
      std::unique_ptr<TrustTestAuthority> trust;
      if (c.trustAuthority) trust = std::make_unique<TrustTestAuthority>();
      TlsFileServer server(c.certificate, c.key, {FileBytes(0, 1024)});
      const std::string url = server.Url(0);
      QNetworkAccessManager manager;
      PlainHttpConnection connection;
      QByteArray received;
      const TransferResult result = Fetch(manager, kept ? &connection : nullptr, url, received);
      EXPECT_EQ(result.kind, TransferResult::Kind::Network);
      EXPECT_NE(result.message.find("data/file: the secure connection could not be set up."), std::string::npos)
          << result.message;
      // The refusal comes before any of the file's 1024 bytes are handed over.
      EXPECT_EQ(result.received, 0u);
      EXPECT_TRUE(received.isEmpty());
    }
  }
}

}  // namespace
}  // namespace ridu::networking::internal
