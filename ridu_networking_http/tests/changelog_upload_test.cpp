/*
 * Tests sharing a changelog against a local fake web service. The fixture writes a key file and an
 * enciphered 1.5 log into a temporary show folder and points the process-wide API address at the
 * fake; the tests then upload and inspect the requests the fake recorded. A refused or unanswered
 * upload returns false and writes its reason to std::cerr, while a missing director code or
 * unreadable log throws before anything is sent. The last two tests check the fake service and its
 * settings helper.
 */
#include "ridu_networking_http/changelog_upload.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_networking_http/ridu_downloader.h"
#include "ridu_security/show_key_file.h"

#include <QSettings>
#include "test_support.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace ridu::networking {
namespace {

using ridu::fake::ConnectionFault;
using ridu::fake::FakeWebService;
using testing::ConfigGuard;

const ShowCredentials kHash(ridu::core::DataVector{0x0a, 0x1b});
// Goes out as lower-case hex, so the query must hold "dead".
const ridu::core::DataVector kDirector{0xde, 0xad};

// Swaps a stream's buffer for the test's duration.
class StreamCapture {
 public:
  // The initialisers run in the order the members are declared: captured_ has to stand before
  // old_, because setting old_ already hands out captured_'s buffer.
  explicit StreamCapture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(captured_.rdbuf())) {}
  // Puts the old buffer back while captured_ still exists; otherwise the stream would be left
  // pointing at a destroyed buffer.
  ~StreamCapture() { stream_.rdbuf(old_); }
  std::string Text() const { return captured_.str(); }

 private:
  std::ostream& stream_;
  std::ostringstream captured_;
  std::streambuf* old_;
};

class UploadTest : public ::testing::Test {
 protected:
  // The key file and the log must be written with the same keys, because UploadChangelog is given
  // the folder but no log keys. The log uses the first and third key; the second is only in the
  // key file.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString();
    keys_.first = ridu::core::DataVector(32, 0x11);
    keys_.second = ridu::core::DataVector(16, 0x22);
    keys_.third = ridu::core::DataVector(16, 0x33);
    keys_.first[3] = 0x7f;
    keys_.third[5] = 0x01;
    ridu_sec::write_show_key_file(folder_ + "/show.key", keys_);
    CL::ChangeLog log;
    log.SetVersion(cmn::RIDUVersion{1, 5});
    const ridu::core::DataVector bytes = log.SaveToVector(keys_.first, keys_.third);
    testing::WriteText(std::filesystem::path(folder_) / "changes-1.5.logdata", std::string(bytes.begin(), bytes.end()));
    fake_.Start();
    SetApiBaseUrl(fake_.BaseUrl());
  }

  // Passes the fixture's fixed credentials and folder, so a test names just the log, the new
  // version and, where it matters, the director code.
  bool Upload(const std::string& path, int major, int minor, ridu::core::DataVector director = kDirector) {
    return UploadChangelog(std::move(director), path, major, minor, kHash, folder_, CredentialType::Pallado);
  }

  ConfigGuard config_;
  QTemporaryDir dir_;
  std::string folder_;
  ridu_sec::ShowKeyData keys_;
  FakeWebService fake_;
};

TEST_F(UploadTest, SendsTheLogReencodedAtTheNewVersion) {
  // A relative name is taken inside the show folder.
  ASSERT_TRUE(Upload("changes-1.5.logdata", 2, 0));
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& query = requests[0].query;
  EXPECT_EQ(requests[0].path, "/v1/sendchangelogbyversion");
  EXPECT_EQ(query.at("version_major"), "2");
  EXPECT_EQ(query.at("version_minor"), "0");
  EXPECT_EQ(query.at("director_code"), "dead");
  const QByteArray& body = requests[0].body;
  // Decoding the body with the show's own keys shows that a whole enciphered log was sent, and
  // that the version inside it was changed along with the one in the query.
  const CL::ChangeLog sent(ridu::core::DataVector(body.begin(), body.end()), keys_.first, keys_.third);
  EXPECT_EQ(sent.GetVersion(), (cmn::RIDUVersion{2, 0}));
  // The local file is not changed.
  const CL::ChangeLog local(folder_ + "/changes-1.5.logdata", folder_ + "/show.key");
  EXPECT_EQ(local.GetVersion(), (cmn::RIDUVersion{1, 5}));
}

// Each version number is cut to its low eight bits: 300 - 256 = 44 and 257 - 256 = 1. This test
// also passes an absolute path, which is used as it is.
TEST_F(UploadTest, VersionsGoOutAsBytes) {
  ASSERT_TRUE(Upload(folder_ + "/changes-1.5.logdata", 300, 257));
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query.at("version_major"), "44");
  EXPECT_EQ(requests[0].query.at("version_minor"), "1");
}

TEST_F(UploadTest, ARefusalOrNoAnswerGivesFalseAndSaysWhy) {
  {
    // The text of the JSON "message" field must appear as the reason, without the status or the
    // JSON around it.
    fake_.SetEndpoint("sendchangelogbyversion",
                      ridu::fake::Answering(400, "application/json", R"({"message":"Version exists."})"));
    // Both streams are captured, to show that the reason goes to std::cerr and nothing goes to
    // std::cout.
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    EXPECT_FALSE(Upload("changes-1.5.logdata", 2, 0));
    EXPECT_EQ(err.Text(), "Sharing the changelog failed: Version exists.\n");
    EXPECT_EQ(out.Text(), "");
  }
  {
    SetApiBaseUrl(FakeWebService::RefusingBaseUrl());
    StreamCapture err(std::cerr);
    EXPECT_FALSE(Upload("changes-1.5.logdata", 2, 0));
    // rfind with position 0 matches only at the start of the text, so this is a "begins with"
    // check that leaves the rest of the message open.
    EXPECT_EQ(err.Text().rfind("Sharing the changelog failed: sendchangelogbyversion: the service could not be reached", 0),
              0u)
        << err.Text();
  }
}

TEST_F(UploadTest, AHangingUploadEndsAtTheRequestDeadline) {
  // The limit is in milliseconds and the message gives seconds, so 300 must show up as "0.3 s."
  // below.
  SetRequestTimeout(300);
  fake_.SetEndpoint("sendchangelogbyversion", ridu::fake::Failing(ConnectionFault::Hang));
  StreamCapture err(std::cerr);
  EXPECT_FALSE(Upload("changes-1.5.logdata", 2, 0));
  const std::string text = err.Text();
  EXPECT_EQ(text.rfind("Sharing the changelog failed: sendchangelogbyversion: ", 0), 0u) << text;
  EXPECT_NE(text.find("0.3 s."), std::string::npos) << text;
}

TEST_F(UploadTest, NothingIsSentWithoutADirectorCodeOrALog) {
  testing::WriteText(std::filesystem::path(folder_) / "empty-1.6.logdata", "");
  struct Case {
    std::string name;
    std::string path;
    ridu::core::DataVector director;
    std::string error;
  };
  // A relative name is joined to the show folder in the error text, while the absolute folder path
  // is reported unchanged. A folder counts as unreadable, just like a missing or an empty file.
  const std::vector<Case> cases = {
      {"no director code", "changes-1.5.logdata", {}, "Editor call made without including Editor Code."},
      {"missing file", "gone-1.7.logdata", kDirector, "Failed to read changelog file: " + folder_ + "/gone-1.7.logdata"},
      {"empty file", "empty-1.6.logdata", kDirector, "Failed to read changelog file: " + folder_ + "/empty-1.6.logdata"},
      {"a folder", folder_, kDirector, "Failed to read changelog file: " + folder_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Upload(c.path, 2, 0, c.director);
      // Does not end the test, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(UploadTest, ASharedLogDownloadsBackAsTheSameLog) {
  // A service that knows the show's log keys keeps the log's content and hands it out re-enciphered.
  ridu::fake::ShowFixture show = fake_.Show();
  // Show() is changed here as a local copy, so the service learns the keys only through SetShow
  // below.
  show.logKey1 = keys_.first;
  show.logKey3 = keys_.third;
  fake_.SetShow(show);
  // The log gets a time and a song entry besides its version, so that the comparison at the end
  // has real content to compare.
  CL::ChangeLog edited;
  edited.SetVersion(cmn::RIDUVersion{1, 6});
  edited.SetModificationTime(1234);
  edited.GetOrCreateSongLog("2").SetAttacca(1);
  edited.SaveToFile(folder_ + "/changes-1.6.logdata", keys_.first, keys_.third);
  ASSERT_TRUE(Upload("changes-1.6.logdata", 4, 0));

  NetworkApiInterface api(GetApiBaseUrl());
  api.SetCredentials(kHash, CredentialType::General);
  // Asks for 4.0, the version given to the upload, although the log was saved locally as 1.6.
  const auto link = api.GetChangelogLinkByVersion(4, 0);
  ASSERT_TRUE(link.payload);
  const ridu::core::DataVector key = ridu::core::convertHexToVecDV(link.payload->key);
  RIDUDownloader downloader;
  const std::string back = folder_ + "/back-4.0.logdata";
  // The file is enciphered again on arrival with the first and third show key, which is what lets
  // the ChangeLog constructor below open it with the folder's show.key.
  downloader.Download(link.payload->download_link, back, link.payload->etype, key.data(), key.size(), "RIDU0",
                      keys_.first.data(), keys_.first.size(), keys_.third.data(), keys_.third.size());
  const CL::ChangeLog loaded(back, folder_ + "/show.key");
  CL::ChangeLog expected = edited;
  expected.SetVersion(cmn::RIDUVersion{4, 0});
  EXPECT_TRUE(loaded == expected);
  // Checked separately, so the result does not depend on operator== comparing versions.
  EXPECT_EQ(loaded.GetVersion(), (cmn::RIDUVersion{4, 0}));
}

TEST(FakeServiceLogs, LogsOnlyServesTheFolderLogsAndNoFiles) {
  ConfigGuard config;
  ridu::fake::SyntheticShowOptions options;  // songs, show data, score, artwork and a log 1.0
  ridu::fake::FakeWebServiceOptions logsOnly;
  logsOnly.logsOnly = true;
  FakeWebService fake(ridu::fake::MakeSyntheticShow(options), logsOnly);
  fake.Start();
  SetApiBaseUrl(fake.BaseUrl());
  NetworkApiInterface api(GetApiBaseUrl());
  api.SetCredentials(kHash, CredentialType::General);
  const auto files = api.GetAllShowFiles();
  ASSERT_TRUE(files.payload);
  // The file list is still a valid answer; it is merely empty, although the synthetic show has
  // files.
  EXPECT_TRUE(files.payload->files.empty());
  const auto logs = api.GetAvailableLogs();
  ASSERT_TRUE(logs.payload);
  ASSERT_EQ(logs.payload->logs.size(), 1u);
  EXPECT_EQ(logs.payload->logs[0].major, 1);
  EXPECT_EQ(logs.payload->logs[0].minor, 0);
}

TEST(FakeServiceLogs, SettingsFileGetsTheAddressAndKeepsItsOtherKeys) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("general_settings.ridu").toStdString();
  testing::WriteText(file, "[Audio]\nvolume=7\n[Network]\nwebApiBaseUrl=http://old.test/v1\n");
  ridu::fake::WriteWebApiBaseUrlSetting(file, "http://127.0.0.1:4321/v1");
  QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
  // In an INI file QSettings reads the part before the slash as the section, so this is
  // webApiBaseUrl under [Network]: the old address must have been replaced in place.
  EXPECT_EQ(settings.value("Network/webApiBaseUrl").toString(), QStringLiteral("http://127.0.0.1:4321/v1"));
  EXPECT_EQ(settings.value("Audio/volume").toInt(), 7);
  // A file that does not exist yet is made.
  const std::string fresh = dir.filePath("fresh.ini").toStdString();
  ridu::fake::WriteWebApiBaseUrlSetting(fresh, "http://127.0.0.1:1/v1");
  // Reads the raw text, so the address must stand in the file as written, without quotes or
  // escapes.
  EXPECT_NE(testing::ReadText(fresh).find("webApiBaseUrl=http://127.0.0.1:1/v1"), std::string::npos);
}

}  // namespace
}  // namespace ridu::networking
