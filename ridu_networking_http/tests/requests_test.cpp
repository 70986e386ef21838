/*
 * Calls NetworkApiInterface against a FakeWebService that each request test starts for itself, and
 * checks both ends of the exchange. A test scripts the service's answer, builds an interface on
 * its base address, sets credentials and makes the call; it then compares the logged request, or
 * the returned code, payload and display message. Time limits and the gateway address are settings
 * shared by the whole process, so a test that changes them holds a ConfigGuard. The escaping,
 * address and deadline tests at either end call plain functions and need no service.
 */
#include "ridu_networking_http/network_api_interface.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

namespace ridu::networking {
namespace {

using ridu::fake::CannedAnswer;
using ridu::fake::ConnectionFault;
using ridu::fake::EndpointBehaviour;
using ridu::fake::FakeWebService;
using ridu::fake::LoggedRequest;
using testing::ConfigGuard;

// The bytes are picked for their hex form "0a1bff": it shows that a leading zero is kept and that
// the digits are lower case.
const ShowCredentials kHash(ridu::core::DataVector{0x0a, 0x1b, 0xff});
const ShowCredentials kDirector(ridu::core::DataVector{0xde, 0xad});

// Cut to whole seconds of the wall clock, like the timestamp in a request. Taken before and after
// a call, two such values bracket the stamp even when all three fall in the same second.
int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A set hides the order of the keys and any repetition, so the test that uses this also walks the
// raw query text.
std::set<std::string> Keys(const LoggedRequest& request) {
  std::set<std::string> keys;
  for (const auto& [key, value] : request.query) keys.insert(key);
  return keys;
}

TEST(EscapeTest, KeepsUnreservedAndEncodesEveryOtherByte) {
  // Each byte is encoded on its own, so the two-byte character C3 A9 becomes %C3%A9. A space
  // becomes %20, not a plus sign.
  EXPECT_EQ(NetworkApiInterface::Escape("a b&c=d/\xC3\xA9~-._"), "a%20b%26c%3Dd%2F%C3%A9~-._");
  EXPECT_EQ(NetworkApiInterface::Escape(""), "");
  // The explicit length is needed because the text starts with a zero byte; built from the pointer
  // alone, the string would be empty.
  EXPECT_EQ(NetworkApiInterface::Escape(std::string("\x00\xff", 2)), "%00%FF");
  EXPECT_EQ(NetworkApiInterface::Escape("AZaz09"), "AZaz09");
}

// One API call and what must reach the service because of it.
struct CallCase {
  std::string name;
  // Takes the interface as an argument because the loop builds a new one for each case.
  std::function<void(NetworkApiInterface&)> call;
  std::string method;
  std::string action;
  std::map<std::string, std::string> extra;  // besides hash, timestamp, type
  // True for the call that goes to the gateway address. It carries the hash alone, so a timestamp
  // or type in it counts as an error.
  bool gateway;
  QByteArray body;
};

TEST(RequestTest, EveryCallSendsItsMethodPathParametersAndBody) {
  FakeWebService fake;
  fake.Start();
  ConfigGuard config;
  // The Test call takes its address from this setting, the others from the interface's own base
  // address. With both pointing at one service, a single request log covers them all.
  SetApiGatewayUrl(fake.BaseUrl());
  // The zero in the middle and the 255 show that the body travels as raw bytes: text handling that
  // stops at a zero would send only three of the five.
  const ridu::core::DataVector log{1, 2, 3, 0, 255};
  const std::vector<CallCase> cases = {
      {"GetAllShowFiles", [](NetworkApiInterface& api) { api.GetAllShowFiles(); }, "POST", "getallshowfiles", {},
       false, {}},
      {"GetAllDrossickFiles", [](NetworkApiInterface& api) { api.GetAllDrossickFiles(); }, "POST", "getdrossickfiles",
       {}, false, {}},
      {"GetAvailableLogs", [](NetworkApiInterface& api) { api.GetAvailableLogs(); }, "POST", "getavailablelogs", {},
       false, {}},
      {"GetChangelogLinkByVersion", [](NetworkApiInterface& api) { api.GetChangelogLinkByVersion(1, 255); }, "POST",
       "getchangeloglinkbyversion", {{"major_version", "1"}, {"minor_version", "255"}}, false, {}},
      {"GetLatestLog", [](NetworkApiInterface& api) { api.GetLatestLog(); }, "POST", "getlatestlog", {}, false, {}},
      {"GetShowInfo", [](NetworkApiInterface& api) { api.GetShowInfo(); }, "POST", "getshowinfo", {}, false, {}},
      {"SendChangelogByVersion", [&](NetworkApiInterface& api) { api.SendChangelogByVersion(log, 2, 0); }, "POST",
       "sendchangelogbyversion", {{"version_major", "2"}, {"version_minor", "0"}, {"director_code", "dead"}}, false,
       testing::Bytes(log)},
      {"Test", [](NetworkApiInterface& api) { api.Test(); }, "GET", "test", {}, true, {}},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkApiInterface api(fake.BaseUrl());
    api.SetCredentials(kHash, kDirector, CredentialType::Pallado);
    // All cases share one service, so its log keeps growing. Comparing with the count before the
    // call shows that the call sent exactly one request, with no silent repeat.
    const size_t before = fake.Requests().size();
    const int64_t start = NowSeconds();
    c.call(api);
    const int64_t end = NowSeconds();
    const std::vector<LoggedRequest> requests = fake.Requests();
    // Must stop the test on failure, since the last element is read next.
    ASSERT_EQ(requests.size(), before + 1);
    const LoggedRequest& r = requests.back();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, "/v1/" + c.action);
    EXPECT_EQ(r.contentType, "application/octet-stream");
    EXPECT_EQ(r.body, c.body);
    // A POST states its length even when the body is empty; the GET must not state one.
    EXPECT_EQ(r.hasContentLength, c.method == "POST");
    EXPECT_EQ(r.query.at("hash"), "0a1bff");
    std::set<std::string> expectedKeys{"hash"};
    if (!c.gateway) {
      expectedKeys.insert({"timestamp", "type"});
      // The number of CredentialType::Pallado, sent as decimal text.
      EXPECT_EQ(r.query.at("type"), "2");
      const int64_t stamp = std::stoll(r.query.at("timestamp"));
      EXPECT_GE(stamp, start);
      EXPECT_LE(stamp, end);
    }
    // A missing parameter makes at() throw, which ends the test as a failure.
    for (const auto& [key, value] : c.extra) {
      expectedKeys.insert(key);
      EXPECT_EQ(r.query.at(key), value) << key;
    }
    // Comparing whole sets also catches a parameter too many, which the single lookups above would
    // miss.
    EXPECT_EQ(Keys(r), expectedKeys);
    // Keys travel in byte order, each once.
    std::string previous;
    // Works on the raw target, because the parsed query no longer tells in which order the keys
    // were sent.
    const std::string query = r.target.substr(r.target.find('?') + 1);
    size_t pos = 0;
    while (pos <= query.size()) {
      // For the last parameter there is no further '&', so amp becomes the length of the query and
      // pos ends one past it, which stops the loop. With "hash=0a1bff" (11 characters) amp is 11
      // and pos 12.
      const size_t amp = std::min(query.find('&', pos), query.size());
      const std::string key = query.substr(pos, query.find('=', pos) - pos);
      // Strictly less, so a repeated key fails as well as a misplaced one. As previous starts
      // empty, an empty first key fails too.
      EXPECT_LT(previous, key);
      previous = key;
      pos = amp + 1;
    }
  }
}

TEST(RequestTest, ValuesArePercentEncodedAndDecodeBack) {
  FakeWebService fake;
  fake.Start();
  NetworkApiInterface api(fake.BaseUrl());
  // A credential type outside the three known values travels as its number.
  api.SetCredentials(kHash, static_cast<CredentialType>(-7));
  api.GetShowInfo();
  const LoggedRequest r = fake.Requests().back();
  EXPECT_EQ(r.query.at("type"), "-7");
  // Looks at the undecoded target: the minus sign is an unreserved character and has to travel as
  // itself, not as %2D.
  EXPECT_NE(r.target.find("type=-7"), std::string::npos);
}

TEST(RequestTest, EditorCallWithoutDirectorCodeThrowsBeforeSending) {
  FakeWebService fake;
  fake.Start();
  NetworkApiInterface api(fake.BaseUrl());
  // This overload takes no director code, which the upload below cannot do without.
  api.SetCredentials(kHash, CredentialType::General);
  try {
    api.SendChangelogByVersion({1, 2, 3}, 1, 0);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Editor call made without including Editor Code.");
  }
  // The refusal has to come before any traffic, so the service must not have seen even a partial
  // attempt.
  EXPECT_TRUE(fake.Requests().empty());
}

TEST(RequestTest, UploadIsStoredAndListedByTheService) {
  ridu::fake::SyntheticShowOptions synthetic;
  // The default show already has a log 1.0. Without this line the listing below would hold two
  // entries instead of the uploaded one.
  synthetic.log = false;
  FakeWebService fake(ridu::fake::MakeSyntheticShow(synthetic));
  fake.Start();
  NetworkApiInterface api(fake.BaseUrl());
  api.SetCredentials(kHash, kDirector, CredentialType::General);
  const auto upload = api.SendChangelogByVersion({9, 8, 7}, 2, 0);
  EXPECT_EQ(upload.code, NetworkApiInterface::API_SUCCESS);
  EXPECT_NE(upload.payload, nullptr);
  const auto logs = api.GetAvailableLogs();
  ASSERT_NE(logs.payload, nullptr);
  ASSERT_EQ(logs.payload->logs.size(), 1u);
  EXPECT_EQ(logs.payload->logs[0].major, 2);
  EXPECT_EQ(logs.payload->logs[0].minor, 0);
  // Compares with what the service stored, so the bytes are checked beyond the success code.
  EXPECT_EQ(fake.Logs().at({2, 0}).content, QByteArray("\x09\x08\x07"));
}

TEST(RequestTest, PayloadsOfEveryCallMatchTheService) {
  FakeWebService fake;
  fake.Start();
  NetworkApiInterface api(fake.BaseUrl());
  api.SetCredentials(kHash, CredentialType::Pallado);
  // The expected values are read from the served show itself, so this test follows when the
  // synthetic show changes.
  const ridu::fake::ShowFixture show = fake.Show();

  const auto info = api.GetShowInfo();
  ASSERT_NE(info.payload, nullptr);
  EXPECT_EQ(*info.payload, (ShowInfo{show.customerName, show.showName, show.licenseId, "2"}));

  // Both calls give the same type of result and, for this show, the same files. Both requests have
  // been made before the loop body first runs.
  for (const auto& files : {api.GetAllShowFiles(), api.GetAllDrossickFiles()}) {
    ASSERT_NE(files.payload, nullptr);
    EXPECT_EQ(files.payload->customer_name, show.customerName);
    EXPECT_EQ(files.payload->license_id, show.licenseId);
    ASSERT_EQ(files.payload->files.size(), show.files.size());
    for (size_t i = 0; i < show.files.size(); ++i) {
      const FileInfo& f = files.payload->files[i];
      EXPECT_EQ(f.cloud_id, show.files[i].cloudId);
      EXPECT_EQ(f.file_type, show.files[i].fileType);
      // The listed size counts the enciphered bytes the server sends, not the plain content.
      EXPECT_EQ(f.size, show.files[i].serverForm.size());
      EXPECT_EQ(f.key, ridu::core::convertVecToHex(show.files[i].key));
      EXPECT_EQ(f.link, fake.FileLink(show.files[i].cloudId));
      EXPECT_EQ(f.recommended_location, "");
      EXPECT_EQ(f.original_file_created, show.files[i].created);
    }
  }

  const auto latest = api.GetLatestLog();
  ASSERT_NE(latest.payload, nullptr);
  EXPECT_EQ(*latest.payload, (ChangelogInfo{1, 0, 1700000000}));

  const auto link = api.GetChangelogLinkByVersion(1, 0);
  ASSERT_NE(link.payload, nullptr);
  EXPECT_EQ(link.payload->etype, "RIDU1");
  EXPECT_EQ(link.payload->download_link, fake.FileLink("log-1.0"));
  EXPECT_EQ(link.payload->recommendedFilename, "Demo Show-1.0.logdata");

  // The show has no version 9.9. The code and the sentence come from the service's answer, and
  // there is no payload to read.
  const auto missing = api.GetChangelogLinkByVersion(9, 9);
  EXPECT_EQ(missing.code, 404);
  EXPECT_EQ(missing.payload, nullptr);
  EXPECT_EQ(missing.GetDisplayMessage(), "No such version.");

  // The lambda keeps the changed gateway address to this one call: the guard goes out of scope as
  // soon as the result is returned.
  const auto gateway = [&] {
    ConfigGuard config;
    SetApiGatewayUrl(fake.BaseUrl());
    return api.Test();
  }();
  EXPECT_EQ(gateway.code, 200);
  EXPECT_EQ(gateway.GetMessageString(), "OK");
}

// One scripted behaviour of the service and the result the caller must see for it.
struct ResultCase {
  std::string name;
  EndpointBehaviour behaviour;
  // The HTTP status, or 0 when no complete answer was accepted.
  int code;
  // Separate from the code, because an answer with status 200 that cannot be read gives no payload
  // either.
  bool payload;
  std::optional<std::string> display;  // nullopt: not checked
  int timeoutMs = 10'000;  // short only where the limit itself is under test, so a loaded machine passes the rest
};

TEST(RequestTest, AnswersGiveCodePayloadAndDisplayMessage) {
  // Shared by the 200 and 201 cases, so that the status is the only difference between them.
  const std::string showInfo =
      R"({"show_info":{"customer_name":"C","show_name":"S","license_id":"L","license_type":"2"}})";
  // Some rows depend on their numbers. A message of 400 characters is shortened to 299 and an
  // ellipsis, 300 in all. The nested body of 2,000,000 bytes stays below the 8 MiB cap
  // (8,388,608), so it does reach the parser; the blank body of 9 MiB (9,437,184) goes over it and
  // is given up with code 0, though its status was 200. Runs of blanks, tabs and line breaks in a
  // message shrink to one space, and those at its ends vanish.
  const std::vector<ResultCase> cases = {
      // The display message never quotes a body: the service's "message" sentence, else what happened.
      {"200", ridu::fake::Answering(200, "application/json", showInfo), 200, true, std::nullopt},
      {"201 is no success", ridu::fake::Answering(201, "application/json", showInfo), 201, false,
       "The service answered with status 201."},
      {"401 JSON message", ridu::fake::Answering(401, "application/json", R"({"message":"Invalid credentials."})"),
       401, false, "Invalid credentials."},
      {"message on several lines", ridu::fake::Answering(403, "application/json", R"({"message":" Not now.\n\t Later. "})"),
       403, false, "Not now. Later."},
      {"long message", ridu::fake::Answering(403, "application/json", R"({"message":")" + std::string(400, 'x') + R"("})"),
       403, false, std::string(299, 'x') + "\u2026"},
      {"empty message", ridu::fake::Answering(403, "application/json", R"({"message":" "})"), 403, false,
       "The service answered with status 403."},
      {"400 plain text", ridu::fake::Answering(400, "text/plain", "Bad request body"), 400, false,
       "The service answered with status 400."},
      {"500 plain text", ridu::fake::Answering(500, "text/plain", "Server exploded"), 500, false,
       "The service answered with status 500."},
      {"message not a string", ridu::fake::Answering(401, "application/json", R"({"message":5})"), 401, false,
       "The service answered with status 401."},
      // Qt keeps the body of a redirect without a place to itself.
      {"302 without a place", ridu::fake::Answering(302, "text/plain", "moved"), 302, false, std::nullopt},
      {"200 not JSON", ridu::fake::Answering(200, "application/json", "not json"), 200, false,
       "The service's answer could not be read."},
      {"200 wrong shape", ridu::fake::Answering(200, "application/json", R"({"show_info":5})"), 200, false,
       "The service's answer could not be read."},
      {"closed without answer", ridu::fake::Failing(ConnectionFault::CloseAtOnce), 0, false,
       "getshowinfo: the server closed the connection (Connection closed)."},
      {"200 cut short", ridu::fake::Failing(ConnectionFault::Truncate), 0, false,
       "getshowinfo: the server closed the connection (Connection closed)."},
      {"no answer", ridu::fake::Failing(ConnectionFault::Hang), 0, false, "getshowinfo: no data from the service for 0.3 s.",
       300},
      // Each byte comes before the inactivity limit, but the whole never within the request's time-out.
      {"drip", ridu::fake::Failing(ConnectionFault::Drip, 100), 0, false,
       "getshowinfo: no complete answer from the service within 0.3 s.", 300},
      {"deeply nested 200", ridu::fake::Answering(200, "application/json", std::string(2'000'000, '[')), 200, false,
       "The service's answer could not be read."},
      {"larger than the cap", ridu::fake::Answering(200, "application/json", std::string(9 << 20, ' ')), 0, false,
       "getshowinfo: the service's answer is larger than 8 MiB."},
  };
  ConfigGuard config;
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for every case, so that the 300 ms of one row do not carry over to the next.
    SetRequestTimeout(c.timeoutMs);
    FakeWebService fake;
    fake.SetEndpoint("getshowinfo", c.behaviour);
    fake.Start();
    NetworkApiInterface api(fake.BaseUrl());
    api.SetCredentials(kHash, CredentialType::Pallado);
    // The steady clock cannot be set back or forward during the request, as the system clock can.
    const auto start = std::chrono::steady_clock::now();
    const auto result = api.GetShowInfo();
    // Every request ends by its own time limit at the latest; the wait limit beyond it is slack for a loaded
    // machine, so that only a request that never ends fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.timeoutMs) + testing::kWaitLimit);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.payload != nullptr, c.payload);
    if (c.display) {
      EXPECT_EQ(result.GetDisplayMessage(), *c.display);
    }
  }
}

TEST(RequestTest, UnreachableServicesGiveCodeZero) {
  // Four ways to get no answer: a refused connection, a host name under the reserved .invalid
  // domain, a scheme other than http, and text that is no address.
  const std::vector<std::string> bases = {FakeWebService::RefusingBaseUrl(), "https://api.ridu.invalid",
                                          "ftp://127.0.0.1/v1", "not a url"};
  for (const std::string& base : bases) {
    SCOPED_TRACE(base);
    NetworkApiInterface api(base);
    api.SetCredentials(kHash, CredentialType::Pallado);
    const auto result = api.GetAllShowFiles();
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.payload, nullptr);
    // Searching from position 0 only makes this a test for a prefix. The reason after it is left
    // open, as it differs from one base address to the next.
    EXPECT_EQ(result.GetDisplayMessage().rfind("getallshowfiles: ", 0), 0u) << result.GetDisplayMessage();
  }
}

TEST(RequestTest, ExpectedHashRefusesOtherCredentials) {
  ridu::fake::FakeWebServiceOptions options;
  // The hex form of kHash; the single byte 1 used first would travel as "01".
  options.expectedHash = "0a1bff";
  FakeWebService fake(ridu::fake::MakeSyntheticShow(), options);
  fake.Start();
  NetworkApiInterface api(fake.BaseUrl());
  api.SetCredentials(ShowCredentials(ridu::core::DataVector{1}), CredentialType::Pallado);
  const auto refused = api.GetShowInfo();
  EXPECT_EQ(refused.code, NetworkApiInterface::API_UNAUTHORIZED);
  EXPECT_EQ(refused.GetDisplayMessage(), "Invalid credentials.");
  // The same interface is used again, so new credentials must replace the refused ones in later
  // requests.
  api.SetCredentials(kHash, CredentialType::Pallado);
  EXPECT_EQ(api.GetShowInfo().code, NetworkApiInterface::API_SUCCESS);
}

TEST(RequestTest, DefaultBaseAddressPointsAtNoRealHost) {
  // Names under .invalid never resolve, so a program that was not configured contacts nobody.
  EXPECT_NE(GetApiBaseUrl().find(".invalid"), std::string::npos);
  // Holds only while the base address setting is untouched or restored, which is why tests that
  // change it need a guard.
  EXPECT_EQ(NetworkApiInterface().GetBaseUrl(), GetApiBaseUrl());
}

TEST(RequestTest, ResultCopiesOwnTheirPayload) {
  NetworkApiInterface::RequestResult<ShowInfo> original;
  original.code = 200;
  // The payload is made here from the JSON text; the test then works on that object.
  original.SetMessage(R"({"show_info":{"customer_name":"C","show_name":"S","license_id":"L","license_type":"1"}})",
                      true);
  ASSERT_NE(original.payload, nullptr);
  NetworkApiInterface::RequestResult<ShowInfo> copy(original);
  // Changed after the copy was made: if the two shared one payload, the new name would show up in
  // the copy.
  original.payload->show_name = "changed";
  ASSERT_NE(copy.payload, nullptr);
  EXPECT_EQ(copy.payload->show_name, "S");
  // Assigning a result without a payload must clear the old one, not leave it in place.
  copy = NetworkApiInterface::RequestResult<ShowInfo>();
  EXPECT_EQ(copy.payload, nullptr);
}

TEST(ApiConfigTest, ConfiguredBaseAddressIsNormalisedOrRefused) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1"},
      {"https://api.example.org/", "https://api.example.org"},
      {"HTTPS://host/path/", "HTTPS://host/path"},
      {"ftp://host/v1", std::nullopt},
      {"file:///etc/hostname", std::nullopt},
      {"http:///nohost", std::nullopt},
      {"", std::nullopt},
      {"just text", std::nullopt},
      {"http://host/v1?x=1", std::nullopt},
      {"https://h/api//", "https://h/api"},
      {"https://h:8443/api///", "https://h:8443/api"},
      {"http://127.0.0.1:8080//", "http://127.0.0.1:8080"},
      {"http://[::1]:8080/v1/", "http://[::1]:8080/v1"},
      {"https://h:/api", std::nullopt},
      {"https://h:", std::nullopt},
      {"https://h://", std::nullopt},
      {"http://[::1]:/v1", std::nullopt},
      {"https://", std::nullopt},
      {"///", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(NormalizeApiBaseUrl(text), expected) << text;
  }
}

TEST(ApiConfigTest, FileDeadlineGrowsWithTheListedSize) {
  ConfigGuard config;
  // The fixed part of the deadline, in milliseconds, to which the size adds.
  SetDownloadTimeout(300000);
  EXPECT_EQ(DownloadDeadlineFor(0), 300000);
  // A negative size counts as zero and must not shorten the deadline.
  EXPECT_EQ(DownloadDeadlineFor(-5), 300000);
  // Every 16 KiB adds one second: 32 MiB are 2048 such pieces, hence 2,048,000 ms more in the next
  // line.
  EXPECT_EQ(DownloadDeadlineFor(16 * 1024), 301000);
  EXPECT_EQ(DownloadDeadlineFor(32ll << 20), 300000 + 2048000);
  EXPECT_GT(DownloadDeadlineFor(kMaxListedFileSize), 0);  // no overflow at the largest size a list may give
}

}  // namespace
}  // namespace ridu::networking
