/*
 * Sends requests to a web service and blocks the calling thread until each has an answer or has
 * failed. Most calls go through Post_(), which adds the credentials to the parameters, builds the
 * URL and hands it to PerformRequest_(); that runs a local event loop and fills the result. A
 * result's code is 0 when no usable answer came, and its message is then a sentence made here;
 * otherwise the message is the raw body, which is parsed only for status 200. GetDisplayMessage()
 * relies on this split. Credentials must be set before a call, since they are read when its URL is
 * built.
 */
#include "ridu_networking_http/network_api_interface.h"

#include "ridu_core/core_helpers.h"
#include "ridu_networking_http/internal/http_common.h"

#include <QByteArray>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace ridu::networking {

const int NetworkApiInterface::API_SUCCESS = 200;
const int NetworkApiInterface::API_BAD_REQUEST = 400;
const int NetworkApiInterface::API_UNAUTHORIZED = 401;

namespace {

// The service's own sentence, as one line of at most kMaxServiceMessage characters: control characters and
// runs of blanks become one blank.
constexpr qsizetype kMaxServiceMessage = 300;

// Treating an empty line like one that ends in a blank drops leading blanks, and trimmed() removes
// the one that may remain at the end: " No\n\taccess " becomes "No access".
std::string OneLine(const QString& text) {
  QString line;
  line.reserve(std::min(text.size(), kMaxServiceMessage + 1));
  for (const QChar c : text) {
    const bool blank = c.isSpace() || c.category() == QChar::Other_Control;
    if (blank && (line.isEmpty() || line.back() == QLatin1Char(' '))) continue;
    line.append(blank ? QLatin1Char(' ') : c);
    // One character past the limit is enough to know that the text is too long, so a huge message
    // is not walked to its end. At 301 characters the first 299 are kept and the ellipsis makes
    // 300.
    if (line.size() > kMaxServiceMessage) break;
  }
  if (line.size() > kMaxServiceMessage) line = line.left(kMaxServiceMessage - 1) + QChar(0x2026);
  return line.trimmed().toStdString();
}

}  // namespace

// Picks the text a user may see. A 403 with {"message": "No\naccess"} gives "No access"; a 500
// with an HTML page gives only the sentence with the status. An empty or blank "message" counts as
// none.
std::string NetworkApiInterface::RequestResultBase::GetDisplayMessage() const {
  // Without an answer the message is this client's own sentence.
  if (code == 0) {
    return message;
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(message), &error);
  if (error.error == QJsonParseError::NoError && doc.isObject()) {
    const QJsonValue value = doc.object().value(QLatin1String("message"));
    if (value.isString()) {
      const std::string line = OneLine(value.toString());
      if (!line.empty()) return line;
    }
  }
  // Any other body (a proxy's page, a stack trace, an answer that did not parse) is never shown.
  if (code == API_SUCCESS) {
    return "The service's answer could not be read.";
  }
  return "The service answered with status " + std::to_string(code) + ".";
}

void NetworkApiInterface::RequestResultBase::SetMessage(const std::string& text, bool parse) {
  // Stored before parsing because ParseMessage_() gets no argument. Callers pass parse as false
  // for sentences made on this side, which are not the service's data.
  message = text;
  if (parse) {
    ParseMessage_();
  }
}

void NetworkApiInterface::ReportUnreadablePayload_(const char* reason) {
  std::cerr << "The web service's answer could not be read: " << reason << '\n';
}

NetworkApiInterface::NetworkApiInterface(const std::string& baseUrl) : baseUrl_(baseUrl) {}

NetworkApiInterface::~NetworkApiInterface() = default;

// Leaves the director code as it was; only the overload with three arguments replaces it.
void NetworkApiInterface::SetCredentials(const ShowCredentials& hash, CredentialType type) {
  SetCredentialHash_(hash);
  SetCredentialType_(type);
}

void NetworkApiInterface::SetCredentials(const ShowCredentials& hash, const ShowCredentials& directorCode,
                                         CredentialType type) {
  SetCredentialHash_(hash);
  SetDirectorCode_(directorCode);
  SetCredentialType_(type);
}

std::string NetworkApiInterface::Escape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Without the cast a byte above 0x7F could be negative where char is signed, and the shift
    // below would index outside hex.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    // Escaping works byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9" and a space "%20". A
    // "&" or "=" inside a value becomes "%26" or "%3D" and cannot split the query.
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0x0f]);
    }
  }
  return out;
}

std::string NetworkApiInterface::ConstructUrl_(const std::string& base, const std::string& action,
                                               const std::map<std::string, std::string>& params) const {
  std::string url = base + "/" + Escape(action);
  bool first = true;
  // The map yields its keys in sorted order, so equal parameters give the same query: {"type":
  // "x", "hash": "A1"} ends up as "?hash=A1&type=x".
  for (const auto& [key, value] : params) {
    url += first ? "?" : "&";
    first = false;
    url += Escape(key) + "=" + Escape(value);
  }
  return url;
}

std::string NetworkApiInterface::ConstructUrl_(const std::string& action,
                                               const std::map<std::string, std::string>& params) const {
  return ConstructUrl_(baseUrl_, action, params);
}

// The parameters are built anew for each call because the timestamp is the current time. An editor
// call without a director code throws here, before anything is sent.
std::map<std::string, std::string> NetworkApiInterface::GetStandardParams_(bool editorCall) const {
  std::map<std::string, std::string> params;
  params["hash"] = ridu::CredentialHashToHexString(credentialHash_);
  params["type"] = ridu::CredentialTypeToString(credentialType_);
  params["timestamp"] = GetTimestampStr_();
  if (editorCall) {
    if (directorCode_.size() == 0) {
      throw std::runtime_error("Editor call made without including Editor Code.");
    }
    params["director_code"] = ridu::CredentialHashToHexString(directorCode_);
  }
  return params;
}

std::string NetworkApiInterface::GetTimestampStr_() {
  const auto now = std::chrono::system_clock::now();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

// Reports failures through result instead of returning them. Every early return leaves code at 0
// with a sentence that starts with the action, so a caller must look at the code before using the
// parsed data.
void NetworkApiInterface::PerformRequest_(const std::string& url, RequestResultBase& result, RequestMethod method,
                                          const uint8_t* body, size_t bodySize) {
  internal::RequireApplication("A web API request");
  const QUrl qurl(QString::fromStdString(url), QUrl::TolerantMode);
  // The last part of the path, without the query: ".../getshowinfo?hash=..." gives "getshowinfo"
  // for the messages.
  const std::string action = qurl.fileName().isEmpty() ? url : qurl.fileName().toStdString();
  result.code = 0;
  if (!internal::IsHttpUrl(qurl)) {
    result.SetMessage(action + ": the web API address is not an http or https address.", false);
    return;
  }
  if (internal::IsReservedInvalidHost(qurl)) {
    result.SetMessage(action + ": the service could not be reached (host " + qurl.host().toStdString() +
                          " not found).",
                      false);
    return;
  }

  // The loop exists before the transfer and the timers start, so everything the reply and the timers schedule
  // on this thread has a dispatcher (this may be a plain std::thread).
  QEventLoop loop;
  QNetworkAccessManager manager;
  QNetworkRequest request(qurl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
  request.setRawHeader("Accept-Encoding", "identity");
  const int timeoutMs = GetRequestTimeout();

  QNetworkReply* reply = nullptr;
  if (method == POST) {
    // Without a body the POST is still sent, with empty content; the parameters travel in the URL.
    QByteArray data;
    if (body != nullptr && bodySize > 0) {
      data = QByteArray(reinterpret_cast<const char*>(body), static_cast<qsizetype>(bodySize));
    }
    reply = manager.post(request, data);
  } else {
    reply = manager.get(request);
  }

  enum class Stop { None, Idle, Deadline, TooLarge };
  Stop stop = Stop::None;
  QByteArray answer;
  QTimer idle;
  idle.setSingleShot(true);
  QTimer deadline;
  deadline.setSingleShot(true);
  // The first reason wins. It is recorded before abort(), because abort() itself emits finished()
  // and the handlers that run then must already see that the transfer was stopped.
  auto abortWith = [&](Stop why) {
    if (stop == Stop::None) {
      stop = why;
      reply->abort();
    }
  };
  QObject::connect(&idle, &QTimer::timeout, &loop, [&] { abortWith(Stop::Idle); });
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { abortWith(Stop::Deadline); });
  // Restarts the inactivity time on progress, but not after a stop, when signals may still arrive
  // from the aborted reply.
  auto moving = [&] {
    if (stop == Stop::None) idle.start(timeoutMs);
  };
  QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, moving);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
    moving();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Refuses an oversized answer from its announced length before the body is collected. The
    // header may be missing, so the bytes are counted as they arrive too.
    if (length.isValid() && length.toLongLong() > static_cast<qint64>(kMaxAnswerBytes)) {
      abortWith(Stop::TooLarge);
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    moving();
    if (stop != Stop::None) return;
    answer += reply->readAll();
    if (static_cast<size_t>(answer.size()) > kMaxAnswerBytes) {
      answer.clear();
      abortWith(Stop::TooLarge);
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Both timers have the same length. Idle therefore decides only when nothing moves at all; once
  // progress has restarted it, it would end after the deadline, which caps the whole request
  // however steadily data comes.
  idle.start(timeoutMs);
  deadline.start(timeoutMs);
  // finished() is not emitted again for a reply that has already ended, so entering the loop then
  // would only wait for a timer.
  if (!reply->isFinished()) {
    loop.exec();
  }
  idle.stop();
  deadline.stop();
  // Takes bytes that no readyRead handler has read yet, with the same limit. After a stop the
  // answer is not used, so nothing more is read.
  if (stop == Stop::None) {
    answer += reply->readAll();
    if (static_cast<size_t>(answer.size()) > kMaxAnswerBytes) {
      answer.clear();
      stop = Stop::TooLarge;
    }
  }

  // Status, error and text are copied out first, since the reply is deleted before they are used.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int error = static_cast<int>(reply->error());
  const std::string errorText = reply->errorString().toStdString();
  delete reply;
  // A stop is judged before the reply's error: abort() leaves an error of its own there, which
  // would hide the real reason.
  switch (stop) {
    case Stop::Idle:
      result.SetMessage(action + ": no data from the service for " + internal::SecondsText(timeoutMs) + ".", false);
      return;
    case Stop::Deadline:
      result.SetMessage(action + ": no complete answer from the service within " + internal::SecondsText(timeoutMs) +
                            ".",
                        false);
      return;
    case Stop::TooLarge:
      result.SetMessage(action + ": the service's answer is larger than " +
                            std::to_string(kMaxAnswerBytes / (1024 * 1024)) + " MiB.",
                        false);
      return;
    case Stop::None:
      break;
  }
  if (internal::IsNetworkLayerError(error)) {
    // No complete answer (refused, closed early): a truncated 200 must never pass for a success.
    result.SetMessage(action + ": " + internal::NetworkFailureWords(error, errorText) + ".", false);
    return;
  }
  result.code = status.isValid() ? status.toInt() : 0;
  // The body is kept for other statuses as well, so that GetDisplayMessage() can look for the
  // service's sentence in it.
  result.SetMessage(std::string(answer.constData(), static_cast<size_t>(answer.size())), result.code == 200);
}

template <typename T>
NetworkApiInterface::RequestResult<T> NetworkApiInterface::Post_(const std::string& action,
                                                                 std::map<std::string, std::string> params) {
  const std::map<std::string, std::string> standard = GetStandardParams_(false);
  // insert() skips keys that are already present, so a caller's parameter wins over a standard one
  // of the same name.
  params.insert(standard.begin(), standard.end());
  RequestResult<T> result;
  PerformRequest_(ConstructUrl_(action, params), result, POST, nullptr, 0);
  return result;
}

NetworkApiInterface::RequestResult<FileInfoList> NetworkApiInterface::GetAllShowFiles() {
  return Post_<FileInfoList>("getallshowfiles", {});
}

NetworkApiInterface::RequestResult<FileInfoList> NetworkApiInterface::GetAllDrossickFiles() {
  return Post_<FileInfoList>("getdrossickfiles", {});
}

NetworkApiInterface::RequestResult<ChangelogInfoList> NetworkApiInterface::GetAvailableLogs() {
  return Post_<ChangelogInfoList>("getavailablelogs", {});
}

NetworkApiInterface::RequestResult<ChangelogFullInfo> NetworkApiInterface::GetChangelogLinkByVersion(uint8_t major,
                                                                                                    uint8_t minor) {
  // to_string() takes the uint8_t as an int, so version 2 is sent as "2" and not as the character
  // with that code.
  return Post_<ChangelogFullInfo>("getchangeloglinkbyversion",
                                  {{"major_version", std::to_string(major)}, {"minor_version", std::to_string(minor)}});
}

NetworkApiInterface::RequestResult<ChangelogInfo> NetworkApiInterface::GetLatestLog() {
  return Post_<ChangelogInfo>("getlatestlog", {});
}

NetworkApiInterface::RequestResult<ShowInfo> NetworkApiInterface::GetShowInfo() {
  return Post_<ShowInfo>("getshowinfo", {});
}

NetworkApiInterface::RequestResult<UploadResult> NetworkApiInterface::SendChangelogByVersion(
    const ridu::core::DataVector& log, uint8_t major, uint8_t minor) {
  // Asks for the editor parameters, so this throws when no director code is set. It calls
  // PerformRequest_() directly because Post_() sends neither a director code nor a body; the log
  // goes out as raw bytes.
  std::map<std::string, std::string> params = GetStandardParams_(true);
  params["version_major"] = std::to_string(major);
  params["version_minor"] = std::to_string(minor);
  RequestResult<UploadResult> result;
  PerformRequest_(ConstructUrl_("sendchangelogbyversion", params), result, POST, log.data(), log.size());
  return result;
}

NetworkApiInterface::RequestResultBase NetworkApiInterface::Test() {
  RequestResultBase result;
  // Uses the gateway address instead of baseUrl_ and sends the hash alone, without type or
  // timestamp.
  PerformRequest_(ConstructUrl_(GetApiGatewayUrl(), "test", {{"hash", ridu::CredentialHashToHexString(credentialHash_)}}),
                  result, GET, nullptr, 0);
  return result;
}

}  // namespace ridu::networking
