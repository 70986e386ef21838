// One file's transfer against scripted replies: the endings that a real connection produces only now and then,
// depending on which of the last bytes and the close the network thread sees first.
#include "ridu_networking_http/internal/file_transfer.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ridu::networking::internal {
namespace {

// A 200 answer that declares `declared` bytes, delivers `body`, then ends: with RemoteHostClosedError, or with
// no error at all (as Qt ends a reply whose socket had closed by the time it looked for more bytes).
class ScriptedReply : public QNetworkReply {
 public:
  ScriptedReply(const QNetworkRequest& request, QByteArray body, qint64 declared, bool closeWithError, QObject* parent)
      : QNetworkReply(parent), body_(std::move(body)) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QByteArray("OK"));
    setHeader(QNetworkRequest::ContentLengthHeader, declared);
    // Unbuffered, so reads go straight to readData and bytesAvailable does not count bytes already
    // moved into a buffer.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Queued, so the signals are sent only when the event loop runs, after the caller has received
    // the reply and connected to it. Sent from the constructor, they would reach nobody.
    QMetaObject::invokeMethod(
        this,
        [this, closeWithError] {
          emit metaDataChanged();
          emit readyRead();
          if (closeWithError) {
            // The error is stored before its signal, and the finished state before finished(), so
            // a handler that asks the reply sees the state it was told about.
            setError(RemoteHostClosedError, "Connection closed");
            emit errorOccurred(RemoteHostClosedError);
          }
          setFinished(true);
          emit finished();
        },
        Qt::QueuedConnection);
  }
  // The base class requires an override; a scripted reply has no transfer to stop.
  void abort() override {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return body_.size() - offset_ + QIODevice::bytesAvailable(); }

 protected:
  // Hands out the rest of the body in pieces of at most maxSize. With 1010 bytes and a maxSize of
  // 4096 the first call gives 1010 and the next gives 0.
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 n = std::min<qint64>(maxSize, body_.size() - offset_);
    std::memcpy(data, body_.constData() + offset_, static_cast<size_t>(n));
    offset_ += n;
    return n;
  }

 private:
  QByteArray body_;
  qint64 offset_ = 0;
};

class ScriptedManager : public QNetworkAccessManager {
 public:
  ScriptedManager(QByteArray body, qint64 declared, bool closeWithError)
      : body_(std::move(body)), declared_(declared), closeWithError_(closeWithError) {}

 protected:
  // Ignores the operation and the upload data and opens no connection. The reply is a child of the
  // manager, which destroys it at the latest with itself.
  QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override {
    return new ScriptedReply(request, body_, declared_, closeWithError_, this);
  }

 private:
  QByteArray body_;
  qint64 declared_;
  bool closeWithError_;
};

struct CutShortCase {
  std::string name;
  bool closeWithError;
  int64_t listedSize;  // 0: not listed
  std::string message;
};

TEST(TransferTest, AnAnswerCutShortReadsTheSameWhicheverWayItEnds) {
  // The counts depend on listedSize, not on the declared length: the unlisted cases declare 2021
  // bytes too, yet their message carries no numbers.
  const std::string listed = "Connection closed. data/01.song: the server closed the connection after 1010 of 2021 bytes.";
  const std::string unlisted = "Connection closed. data/01.song: the server closed the connection.";
  const std::vector<CutShortCase> cases = {
      {"closed with an error, size listed", true, 2021, listed},
      {"ended without an error, size listed", false, 2021, listed},
      {"closed with an error, no size listed", true, 0, unlisted},
      {"ended without an error, no size listed", false, 0, unlisted},
  };
  for (const CutShortCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Delivers 1010 of the 2021 declared bytes, so the answer is short in every case.
    ScriptedManager manager(QByteArray(1010, 'x'), 2021, c.closeWithError);
    TransferRequest request;
    // Nothing needs to listen at this address, as the scripted manager answers by itself.
    request.url = "http://127.0.0.1:9/files/c-0001";
    request.subject = "data/01.song";
    request.listedSize = c.listedSize;
    uint64_t handed = 0;
    request.onData = [&handed](const uint8_t*, size_t size) { handed += size; };
    const TransferResult result = Transfer(manager, request);
    EXPECT_EQ(result.kind, TransferResult::Kind::Http);
    // The code is Qt's error number, not the status 200 that the reply carries. It is expected
    // even where the reply ended without setting an error, so the shortfall alone must lead to it.
    EXPECT_EQ(result.code, static_cast<int>(QNetworkReply::RemoteHostClosedError));
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.received, 1010u);
    // What came before the cut has still been handed on: the handler's own sum agrees with the
    // reported count.
    EXPECT_EQ(handed, 1010u);
  }
}

// The counterpart to the cases above: the reply ends in the same way as the ones without an error,
// and only the full 2021 bytes make it a success. The request sets neither a listed size nor a
// data handler.
TEST(TransferTest, AnAnswerThatReachesItsLengthIsWhole) {
  ScriptedManager manager(QByteArray(2021, 'x'), 2021, false);
  TransferRequest request;
  request.url = "http://127.0.0.1:9/files/c-0001";
  request.subject = "data/01.song";
  const TransferResult result = Transfer(manager, request);
  EXPECT_EQ(result.kind, TransferResult::Kind::Ok) << result.message;
  EXPECT_EQ(result.received, 2021u);
}

}  // namespace
}  // namespace ridu::networking::internal
