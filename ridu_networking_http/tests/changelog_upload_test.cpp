#include "ridu_networking_http/changelog_upload.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_security/show_key_file.h"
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
const ridu::core::DataVector kDirector{0xde, 0xad};

// Swaps std::cout's buffer for the test's duration.
class CoutCapture {
 public:
  CoutCapture() : old_(std::cout.rdbuf(captured_.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(old_); }
  std::string Text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* old_;
};

class UploadTest : public ::testing::Test {
 protected:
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
  const CL::ChangeLog sent(ridu::core::DataVector(body.begin(), body.end()), keys_.first, keys_.third);
  EXPECT_EQ(sent.GetVersion(), (cmn::RIDUVersion{2, 0}));
  // The local file is not changed.
  const CL::ChangeLog local(folder_ + "/changes-1.5.logdata", folder_ + "/show.key");
  EXPECT_EQ(local.GetVersion(), (cmn::RIDUVersion{1, 5}));
}

TEST_F(UploadTest, VersionsGoOutAsBytes) {
  ASSERT_TRUE(Upload(folder_ + "/changes-1.5.logdata", 300, 257));
  const auto requests = fake_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query.at("version_major"), "44");
  EXPECT_EQ(requests[0].query.at("version_minor"), "1");
}

TEST_F(UploadTest, ARefusalOrNoAnswerGivesFalseAndSaysWhy) {
  {
    fake_.SetEndpoint("sendchangelogbyversion",
                      ridu::fake::Answering(400, "application/json", R"({"message":"Version exists."})"));
    CoutCapture out;
    EXPECT_FALSE(Upload("changes-1.5.logdata", 2, 0));
    EXPECT_NE(out.Text().find("result.code = 400\n"), std::string::npos) << out.Text();
    EXPECT_NE(out.Text().find("result.message = Version exists.\n"), std::string::npos) << out.Text();
  }
  {
    SetApiBaseUrl(FakeWebService::RefusingBaseUrl());
    CoutCapture out;
    EXPECT_FALSE(Upload("changes-1.5.logdata", 2, 0));
    EXPECT_NE(out.Text().find("result.code = 0\n"), std::string::npos) << out.Text();
  }
}

TEST_F(UploadTest, AHangingUploadEndsAtTheRequestDeadline) {
  SetRequestTimeout(300);
  fake_.SetEndpoint("sendchangelogbyversion", ridu::fake::Failing(ConnectionFault::Hang));
  CoutCapture out;
  EXPECT_FALSE(Upload("changes-1.5.logdata", 2, 0));
  EXPECT_NE(out.Text().find("result.code = 0\n"), std::string::npos);
}

TEST_F(UploadTest, NothingIsSentWithoutADirectorCodeOrALog) {
  testing::WriteText(std::filesystem::path(folder_) / "empty-1.6.logdata", "");
  struct Case {
    std::string name;
    std::string path;
    ridu::core::DataVector director;
    std::string error;
  };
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
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  EXPECT_TRUE(fake_.Requests().empty());
}

}  // namespace
}  // namespace ridu::networking
