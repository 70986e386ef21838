#pragma once

#include "ridu_core/data_vector.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/payloads.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ridu::networking {

// One connection to the web service: the base address and the show's credentials. Each request builds its
// URL, sends it, blocks the calling thread in a local event loop until the answer is in and returns the
// status, the raw body and, for a 200 whose body parsed, the payload.
//
// A request that gets no complete answer has code 0 and a message that names the action and says what
// happened ("getshowinfo: the service could not be reached (Connection refused)."): no connection, the
// connection closed early, no data for GetRequestTimeout(), no complete answer GetRequestTimeout() after the
// start (an answer that drips in), or an answer larger than kMaxAnswerBytes.
//
// Threads: any thread, provided a QCoreApplication exists (else std::logic_error); one thread at a time per
// object. On the GUI thread the nested loop keeps processing other events during the wait.
class NetworkApiInterface {
 public:
  static const int API_SUCCESS;
  static const int API_BAD_REQUEST;
  static const int API_UNAUTHORIZED;

  enum RequestMethod { GET = 0, POST = 1 };

  // The largest answer body a request reads; a larger one is a failed request (code 0), not a payload.
  static constexpr size_t kMaxAnswerBytes = 8u * 1024 * 1024;

  class RequestResultBase {
   public:
    RequestResultBase() = default;
    RequestResultBase(const RequestResultBase&) = default;
    RequestResultBase(RequestResultBase&&) noexcept = default;
    RequestResultBase& operator=(const RequestResultBase&) = default;
    RequestResultBase& operator=(RequestResultBase&&) noexcept = default;
    virtual ~RequestResultBase() = default;

    // The text to show a user, one line that never quotes the answer's body: without an answer (code 0) this
    // client's own sentence; else the string member "message" of a JSON object body (blanks and control
    // characters folded, at most 300 characters); else "The service answered with status N." or, for a 200
    // whose body is not the expected one, "The service's answer could not be read."
    std::string GetDisplayMessage() const;
    std::string GetMessageString() const { return message; }
    // Stores the body; parses it into the payload when `parse` is true.
    void SetMessage(const std::string& text, bool parse);

    int code = 0;  // HTTP status; 0 when none came back
    std::string message;

   protected:
    virtual void ParseMessage_() {}
  };

  // A result with a typed payload, present only after a 200 whose body parsed. Copies deep-copy the payload.
  template <typename T>
  class RequestResult : public RequestResultBase {
   public:
    RequestResult() = default;
    RequestResult(const RequestResult& other)
        : RequestResultBase(other), payload(other.payload ? std::make_unique<T>(*other.payload) : nullptr) {}
    RequestResult(RequestResult&&) noexcept = default;
    RequestResult& operator=(const RequestResult& other) {
      if (this != &other) {
        RequestResultBase::operator=(other);
        payload = other.payload ? std::make_unique<T>(*other.payload) : nullptr;
      }
      return *this;
    }
    RequestResult& operator=(RequestResult&&) noexcept = default;
    ~RequestResult() override = default;

    std::unique_ptr<T> payload;

   protected:
    // A body that does not have the payload's shape leaves the payload empty (the code stays 200) and
    // writes one line to standard error.
    void ParseMessage_() override {
      payload.reset();
      auto parsed = std::make_unique<T>();
      try {
        ParsePayload(message, *parsed);
      } catch (const std::exception& e) {
        ReportUnreadablePayload_(e.what());
        return;
      }
      payload = std::move(parsed);
    }
  };

  explicit NetworkApiInterface(const std::string& baseUrl = GetApiBaseUrl());
  ~NetworkApiInterface();
  NetworkApiInterface(const NetworkApiInterface&) = default;
  NetworkApiInterface(NetworkApiInterface&&) noexcept = default;
  NetworkApiInterface& operator=(const NetworkApiInterface&) = default;
  NetworkApiInterface& operator=(NetworkApiInterface&&) noexcept = default;

  void SetCredentials(const ShowCredentials& hash, CredentialType type);
  void SetCredentials(const ShowCredentials& hash, const ShowCredentials& directorCode, CredentialType type);

  // Percent-encoding of UTF-8 text: A-Z a-z 0-9 - . _ ~ stay, every other byte becomes %XX (upper case).
  static std::string Escape(const std::string& text);

  RequestResult<FileInfoList> GetAllShowFiles();
  RequestResult<FileInfoList> GetAllDrossickFiles();
  RequestResult<ChangelogInfoList> GetAvailableLogs();
  RequestResult<ChangelogFullInfo> GetChangelogLinkByVersion(uint8_t major, uint8_t minor);
  RequestResult<ChangelogInfo> GetLatestLog();
  RequestResult<ShowInfo> GetShowInfo();
  // Editor call: throws std::runtime_error before sending anything when no director code is set.
  RequestResult<UploadResult> SendChangelogByVersion(const ridu::core::DataVector& log, uint8_t major,
                                                     uint8_t minor);
  // GET "test" against the gateway address, with the hash only.
  RequestResultBase Test();

  const std::string& GetBaseUrl() const { return baseUrl_; }

 private:
  static void ReportUnreadablePayload_(const char* reason);

  std::string ConstructUrl_(const std::string& base, const std::string& action,
                            const std::map<std::string, std::string>& params) const;
  std::string ConstructUrl_(const std::string& action, const std::map<std::string, std::string>& params) const;
  std::map<std::string, std::string> GetStandardParams_(bool editorCall) const;
  static std::string GetTimestampStr_();
  static void PerformRequest_(const std::string& url, RequestResultBase& result, RequestMethod method,
                              const uint8_t* body, size_t bodySize);

  template <typename T>
  RequestResult<T> Post_(const std::string& action, std::map<std::string, std::string> params);

  void SetCredentialHash_(const ShowCredentials& hash) { credentialHash_ = hash; }
  void SetDirectorCode_(const ShowCredentials& code) { directorCode_ = code; }
  void SetCredentialType_(CredentialType type) { credentialType_ = type; }

  std::string baseUrl_;
  ShowCredentials credentialHash_;
  ShowCredentials directorCode_;
  CredentialType credentialType_{};
};

}  // namespace ridu::networking
