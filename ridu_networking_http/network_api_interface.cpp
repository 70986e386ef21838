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

#include <chrono>
#include <iostream>
#include <stdexcept>

namespace ridu::networking {

const int NetworkApiInterface::API_SUCCESS = 200;
const int NetworkApiInterface::API_BAD_REQUEST = 400;
const int NetworkApiInterface::API_UNAUTHORIZED = 401;

std::string NetworkApiInterface::RequestResultBase::GetDisplayMessage() const {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(message), &error);
  if (error.error == QJsonParseError::NoError && doc.isObject()) {
    const QJsonValue value = doc.object().value(QLatin1String("message"));
    if (value.isString()) {
      return value.toString().toStdString();
    }
  }
  return message;
}

void NetworkApiInterface::RequestResultBase::SetMessage(const std::string& text, bool parse) {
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
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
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

void NetworkApiInterface::PerformRequest_(const std::string& url, RequestResultBase& result, RequestMethod method,
                                          const uint8_t* body, size_t bodySize) {
  internal::RequireApplication("A web API request");
  const QUrl qurl(QString::fromStdString(url), QUrl::TolerantMode);
  result.code = 0;
  if (internal::IsReservedInvalidHost(qurl) || !internal::IsHttpUrl(qurl)) {
    result.SetMessage(std::string(), false);
    return;
  }

  QNetworkAccessManager manager;
  QNetworkRequest request(qurl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
  request.setTransferTimeout(GetRequestTimeout());

  // The loop exists before the transfer starts, so everything the reply schedules on this thread has a
  // dispatcher (this may be a plain std::thread).
  QEventLoop loop;
  QNetworkReply* reply = nullptr;
  if (method == POST) {
    QByteArray data;
    if (body != nullptr && bodySize > 0) {
      data = QByteArray(reinterpret_cast<const char*>(body), static_cast<qsizetype>(bodySize));
    }
    reply = manager.post(request, data);
  } else {
    reply = manager.get(request);
  }
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) {
    loop.exec();
  }

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (internal::IsNetworkLayerError(static_cast<int>(reply->error()))) {
    // No complete answer (refused, closed early, timed out): a truncated 200 must never pass for a success.
    result.code = 0;
    result.SetMessage(std::string(), false);
  } else {
    result.code = status.isValid() ? status.toInt() : 0;
    const QByteArray answer = reply->readAll();
    result.SetMessage(std::string(answer.constData(), static_cast<size_t>(answer.size())), result.code == 200);
  }
  delete reply;
}

template <typename T>
NetworkApiInterface::RequestResult<T> NetworkApiInterface::Post_(const std::string& action,
                                                                 std::map<std::string, std::string> params) {
  const std::map<std::string, std::string> standard = GetStandardParams_(false);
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
  std::map<std::string, std::string> params = GetStandardParams_(true);
  params["version_major"] = std::to_string(major);
  params["version_minor"] = std::to_string(minor);
  RequestResult<UploadResult> result;
  PerformRequest_(ConstructUrl_("sendchangelogbyversion", params), result, POST, log.data(), log.size());
  return result;
}

NetworkApiInterface::RequestResultBase NetworkApiInterface::Test() {
  RequestResultBase result;
  PerformRequest_(ConstructUrl_(GetApiGatewayUrl(), "test", {{"hash", ridu::CredentialHashToHexString(credentialHash_)}}),
                  result, GET, nullptr, 0);
  return result;
}

}  // namespace ridu::networking
