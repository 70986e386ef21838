#pragma once

#include "fake_web_service/show_fixture.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QThread;
class QObject;

// A fake of the web service, listening on 127.0.0.1 only, with faults on demand.
//
// It answers every action of the web API and serves the show's files in server form. Each answer is
// "HTTP/1.1 <code> <reason>", Content-Type, Content-Length, "Connection: close", the body, then the connection
// closes: no chunking, no compression.
//
// Threads: the server runs on a QThread of its own, so clients may block any other thread (the tests' main
// thread too). Every public function may be called from any thread; the state is guarded by one mutex, and
// the Wait* functions block on a condition variable until the state changes (no polling, no sleeping).
namespace ridu::fake {

struct FakeWebServiceOptions {
  std::string prefix = "/v1";  // base path of every action
  uint16_t port = 0;           // 0: any free port
  std::string fileBaseUrl;     // when set, file links are fileBaseUrl + "/" + cloud id (e.g. a static server)
  std::optional<std::string> expectedHash;  // when set, another "hash" gets 401 {"message":"Invalid credentials."}
  int dripIntervalMs = 2;      // pause between 4 KiB pieces of a dripped file
  // The show's "LOG" files are served as its changelogs only: the file list is sent empty (so a program's
  // update check fetches nothing) and the logs stay available through the changelog actions.
  bool logsOnly = false;
};

// How an action (or every file, under the action "files") is answered instead of normally.
enum class ConnectionFault {
  None,
  CloseAtOnce,  // read the request, close without a byte
  Hang,         // read the request, never answer (until the client gives up or the server stops)
  Delay,        // answer normally after delayMs
  Truncate,     // answer normally, but send only half the declared body, then close
  Drip,         // answer normally, but send the body one byte every delayMs (at least 1 ms)
};

struct CannedAnswer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::string location;  // sent as Location when not empty (redirects)
};

struct EndpointBehaviour {
  ConnectionFault connection = ConnectionFault::None;
  int delayMs = 0;
  std::optional<CannedAnswer> answer;  // replaces the normal answer
};

// An action answered with a fixed status and body.
inline EndpointBehaviour Answering(int status, std::string contentType, std::string body, std::string location = {}) {
  EndpointBehaviour behaviour;
  behaviour.answer = CannedAnswer{status, std::move(contentType), std::move(body), std::move(location)};
  return behaviour;
}

// An action whose connection misbehaves.
inline EndpointBehaviour Failing(ConnectionFault fault, int delayMs = 0) {
  EndpointBehaviour behaviour;
  behaviour.connection = fault;
  behaviour.delayMs = delayMs;
  return behaviour;
}

enum class FileFault {
  None,
  NotFound,         // 404 {"message":"No such file."}
  Truncated,        // declares N bytes, sends N/2, closes
  NoContentLength,  // no Content-Length; the close ends the body
  Drip,             // 4 KiB pieces, dripIntervalMs apart
  Gate,             // held until ReleaseGate()
  Empty,            // 200 with no body
  Html,             // 200 with an HTML page
  Hang,             // never answered
  Oversized,        // no Content-Length; the file, then more bytes up to 64 MiB while the client reads
  WrongChecksum,    // served normally, but the file list gives a SHA-256 of other bytes
};

struct LoggedRequest {
  std::string method;
  std::string target;                        // as sent: path and query, still percent-encoded
  std::string path;                          // without the query, decoded
  std::map<std::string, std::string> query;  // percent-decoded
  std::string contentType;                   // empty when absent
  bool hasContentLength = false;
  QByteArray body;
  std::chrono::steady_clock::time_point time;
};

struct StoredLog {
  QByteArray content;  // as uploaded, deciphered with the show's log keys when it has them
  ridu::core::DataVector key;
  QByteArray serverForm;  // "RIDU1" + cipher of content
  int64_t updateTime = 0;
  std::string fileName;  // the recommended file name served; empty: "<show name>-<major>.<minor>.logdata"
};

class FakeWebService {
 public:
  explicit FakeWebService(ShowFixture show = MakeSyntheticShow(), FakeWebServiceOptions options = {});
  ~FakeWebService();
  FakeWebService(const FakeWebService&) = delete;
  FakeWebService& operator=(const FakeWebService&) = delete;

  // Starts listening on 127.0.0.1; throws std::runtime_error when it cannot.
  void Start();
  void Stop();

  uint16_t Port() const;
  std::string Origin() const;   // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;  // Origin() + prefix: the web API base address
  std::string FileLink(const std::string& cloudId) const;
  // A base address on a loopback port where nothing listens (connection refused).
  static std::string RefusingBaseUrl();

  void SetEndpoint(const std::string& action, EndpointBehaviour behaviour);
  void ClearEndpoint(const std::string& action);
  void SetFileFault(const std::string& cloudId, FileFault fault);
  // Answers every held gated file now and lets later gated files through.
  void ReleaseGate();

  ShowFixture Show() const;
  void SetShow(ShowFixture show);
  // fileName: the recommended file name served with its link (see StoredLog::fileName).
  void AddLog(int major, int minor, const QByteArray& content, int64_t updateTime, std::string fileName = {});
  std::map<std::pair<int, int>, StoredLog> Logs() const;

  std::vector<LoggedRequest> Requests() const;
  std::vector<LoggedRequest> FileRequests() const;
  int FileRequestsInFlight() const;
  int PeakFileRequestsInFlight() const;
  // Block until the condition holds or the limit passes; true when it holds.
  bool WaitForFileRequestsInFlight(int count, std::chrono::milliseconds limit) const;
  bool WaitForRequests(size_t count, std::chrono::milliseconds limit) const;

  // The JSON of the file list as the fake sends it.
  std::string FileListJson() const;

 private:
  class Server;
  std::string FileLinkLocked_(const std::string& cloudId) const;  // mutex_ held
  friend class Server;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  ShowFixture show_;
  FakeWebServiceOptions options_;
  std::map<std::string, EndpointBehaviour> endpoints_;
  std::map<std::string, FileFault> fileFaults_;
  std::map<std::pair<int, int>, StoredLog> logs_;
  std::vector<LoggedRequest> requests_;
  int inFlight_ = 0;
  int peakInFlight_ = 0;
  bool gateOpen_ = false;
  uint16_t port_ = 0;

  std::unique_ptr<QThread> thread_;
  Server* server_ = nullptr;  // lives on thread_
};

}  // namespace ridu::fake
