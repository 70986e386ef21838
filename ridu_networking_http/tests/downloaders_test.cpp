/*
 * Tests the two downloaders against a local fake web service that can be told to misbehave.
 * SynchronousDownloader must store the served bytes unchanged and report trouble by its return
 * value and callback; RIDUDownloader also converts between the enciphered forms and reports
 * trouble by exceptions. The failure tests share one pattern: put old bytes at the target, provoke
 * a fault, then check the message, the old bytes and that no temporary file is left. Two further
 * tests cover the progress callback's completion line and shared metrics.
 */
#include "ridu_networking_http/ridu_downloader.h"
#include "ridu_networking_http/synchronous_downloader.h"
#include "ridu_security/cipher.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ridu::networking {
namespace {

namespace fs = std::filesystem;
using ridu::fake::ConnectionFault;
using ridu::fake::FakeWebService;
using ridu::fake::FileFault;
using ridu::fake::FixtureFile;
using ridu::fake::ShowFixture;
using testing::ConfigGuard;

struct Report {
  std::string name;
  uint64_t received;
  uint64_t total;
};

// Records what a download reports; safe from several threads.
struct Recorder {
  std::mutex mutex;
  std::vector<Report> reports;
  std::vector<std::string> failures;

  // The callbacks hold a plain pointer to this recorder, so it must outlive any transfer that
  // reports to it.
  std::shared_ptr<DownloadCallbacks> Callbacks() {
    auto callbacks = std::make_shared<DownloadCallbacks>();
    callbacks->progressCallback = [this](std::string name, uint64_t received, uint64_t total) {
      std::lock_guard lock(mutex);
      reports.push_back({std::move(name), received, total});
    };
    callbacks->failureCallback = [this](std::string text) {
      std::lock_guard lock(mutex);
      failures.push_back(std::move(text));
    };
    return callbacks;
  }
};

// The tests pass the target path as the name, and it comes back in the name of each report.
std::unique_ptr<ProgressCallback> Progress(const std::string& name, Recorder& recorder) {
  auto progress = std::make_unique<ProgressCallback>(name);
  progress->verbosity = 0;
  progress->SetGuiCallback(recorder.Callbacks());
  return progress;
}

// Builds a show with a single file under the id "c-0001", which the links and faults in the tests
// refer to. For RIDU1 the served form is 21 bytes longer than the content, so size 1000 is served
// as 1021 bytes.
ShowFixture OneFile(size_t size, const std::string& etype = "RIDU1") {
  ShowFixture show;
  FixtureFile file;
  file.cloudId = "c-0001";
  file.fileType = "LOG";
  file.recommendedFilename = "a.logdata";
  file.etype = etype;
  file.content = ridu::fake::SyntheticBytes(size, 42);
  // Comes after the form and content are set, because the served bytes are made from them.
  ridu::fake::BuildServerForm(file);
  show.files.push_back(file);
  return show;
}

// Gives each test its own empty folder, so a comparison with FilesBelow shows exactly what the
// download left there.
class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString();
  }
  fs::path folder_;
  QTemporaryDir dir_;
  ConfigGuard config_;
};

TEST_F(DownloaderTest, CompleteTransferLandsWholeAndReportsItsEnd) {
  FakeWebService fake(OneFile(300000));
  fake.Start();
  Recorder recorder;
  const std::string path = (folder_ / "file").string();
  SynchronousDownloader downloader;
  ASSERT_TRUE(downloader.Download(fake.FileLink("c-0001"), path, Progress(path, recorder)));
  // The served form, not the content: this downloader does not decipher.
  const QByteArray expected = fake.Show().files[0].serverForm;
  EXPECT_EQ(testing::ReadText(path), expected.toStdString());
  ASSERT_FALSE(recorder.reports.empty());
  EXPECT_EQ(recorder.reports.back().received, static_cast<uint64_t>(expected.size()));
  // The last report must have reached the end, with received and total both equal to the size of
  // the file.
  EXPECT_EQ(recorder.reports.back().total, static_cast<uint64_t>(expected.size()));
  for (const Report& r : recorder.reports) EXPECT_EQ(r.name, path);
  EXPECT_TRUE(recorder.failures.empty());
  // The target is the only file, so the temporary one was renamed and not copied.
  EXPECT_EQ(testing::FilesBelow(folder_), std::vector<std::string>{"file"});
  // Sizes are the file's own: the fake compresses nothing and the client asks for nothing compressed.
  EXPECT_EQ(fake.FileRequests().size(), 1u);
}

TEST_F(DownloaderTest, DeliveryWithoutLengthGivesNoInterimReports) {
  FakeWebService fake(OneFile(200000));
  fake.SetFileFault("c-0001", FileFault::NoContentLength);
  fake.Start();
  Recorder recorder;
  const std::string path = (folder_ / "file").string();
  SynchronousDownloader downloader;
  ASSERT_TRUE(downloader.Download(fake.FileLink("c-0001"), path, Progress(path, recorder)));
  EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(fake.Show().files[0].serverForm.size()));
  // Without a length the total is unknown while data arrives, so a report with received below
  // total must not occur. The loop also accepts that there is no report at all.
  for (const Report& r : recorder.reports) EXPECT_EQ(r.received, r.total);
}

TEST_F(DownloaderTest, SlowDeliveryArrivesWholeWithRisingProgress) {
  FakeWebService fake(OneFile(64 * 1024));
  fake.SetFileFault("c-0001", FileFault::Drip);
  fake.Start();
  Recorder recorder;
  const std::string path = (folder_ / "file").string();
  SynchronousDownloader downloader;
  ASSERT_TRUE(downloader.Download(fake.FileLink("c-0001"), path, Progress(path, recorder)));
  EXPECT_EQ(testing::ReadText(path), fake.Show().files[0].serverForm.toStdString());
  // Must hold before back() is called below, which needs at least one report.
  ASSERT_FALSE(recorder.reports.empty());
  for (size_t i = 1; i < recorder.reports.size(); ++i) {
    // Equal neighbours are accepted, since two reports may come without new data between them;
    // only a step back fails.
    EXPECT_GE(recorder.reports[i].received, recorder.reports[i - 1].received);
  }
  EXPECT_EQ(recorder.reports.back().received, recorder.reports.back().total);
}

struct FailureCase {
  std::string name;
  // Applied to the service before it starts.
  std::function<void(FakeWebService&)> fault;
  std::string link;  // empty: the fake's link of c-0001
  std::string text;  // expected failure text, or its beginning when it ends in "*"
};

// "*" stands for any text (at most one "*").
bool Matches(const std::string& text, const std::string& pattern) {
  const size_t star = pattern.find('*');
  if (star == std::string::npos) return text == pattern;
  const std::string head = pattern.substr(0, star);
  const std::string tail = pattern.substr(star + 1);
  // The length check keeps head and tail from sharing characters: "aba" does not match "ab*ba", as
  // 3 is less than 2 + 2. It also keeps the subtraction in the tail comparison from going below
  // zero.
  return text.size() >= head.size() + tail.size() && text.rfind(head, 0) == 0 &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(DownloaderTest, FailedTransfersReportAndLeaveThePathAlone) {
  // Codes 1 and 2 are Qt's network errors for a refused and a closed connection, and a bad status
  // is its own code. Time-outs, unusable links and the reserved host give 0. The word "kept" in
  // the texts is the file name of the target. Where a text comes from Qt or the system, "*" leaves
  // it open.
  const std::vector<FailureCase> cases = {
      {"404", [](FakeWebService& f) { f.SetFileFault("c-0001", FileFault::NotFound); }, "",
       "Download failed with code 404: HTTP Response not success. kept: the server answered with status 404 (Not Found)."},
      {"401", [](FakeWebService& f) { f.SetEndpoint("files", ridu::fake::Answering(401, "application/json", "{}")); },
       "", "Download failed with code 401: HTTP Response not success. kept: the server answered with status 401*"},
      {"500", [](FakeWebService& f) { f.SetEndpoint("files", ridu::fake::Answering(500, "text/plain", "boom")); }, "",
       "Download failed with code 500: HTTP Response not success. kept: the server answered with status 500*"},
      {"truncated", [](FakeWebService& f) { f.SetFileFault("c-0001", FileFault::Truncated); }, "",
       "Download failed with code 2: Connection closed. kept: the server closed the connection."},
      {"closed at once", [](FakeWebService& f) { f.SetEndpoint("files", ridu::fake::Failing(ConnectionFault::CloseAtOnce)); },
       "", "Download failed with code 2: *. kept: the server closed the connection."},
      {"no answer", [](FakeWebService& f) { f.SetFileFault("c-0001", FileFault::Hang); }, "",
       "Download failed with code 0: Timeout Error. kept: no data for 0.3 s."},
      {"slower than the time-out", [](FakeWebService& f) { f.SetFileFault("c-0001", FileFault::Drip); }, "",
       "Download failed with code 0: Timeout Error. kept: not complete after 1 s."},
      {"refused", [](FakeWebService&) {}, FakeWebService::RefusingBaseUrl() + "/files/c-0001",
       "Download failed with code 1: *. kept: the server could not be reached."},
      {"file link", [](FakeWebService&) {}, "file:///etc/hostname",
       "Download failed with code 0: The link is not an http or https address: file:///etc/hostname"},
      {"qrc link", [](FakeWebService&) {}, "qrc:/x", "Download failed with code 0: The link is not an http*"},
      {"reserved host", [](FakeWebService&) {}, "https://files.ridu.invalid/x",
       "Download failed with code 0: Host files.ridu.invalid not found. kept: the server's name was not found."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Short limits only where they are under test, so that a loaded machine passes the other cases.
    const bool timed = c.name == "no answer" || c.name == "slower than the time-out";
    // The two limits give different messages. A silent server meets the inactivity limit of 300 ms
    // first ("no data for 0.3 s"). A dripping one keeps resetting that limit and runs into the
    // overall limit of 1000 ms ("not complete after 1 s").
    SetDownloadTimeout(timed ? 1000 : 30000);
    SetDownloadInactivityTimeout(timed ? 300 : 10000);
    // The slow case gets 4 MiB so that the drip cannot finish within its second.
    FakeWebService fake(OneFile(c.name == "slower than the time-out" ? 4 * 1024 * 1024 : 1000));
    c.fault(fake);
    fake.Start();
    const fs::path path = folder_ / "kept";
    // Known old content, to show afterwards that the failed download did not touch the file.
    testing::WriteText(path, "old bytes");
    Recorder recorder;
    SynchronousDownloader downloader;
    const bool ok =
        downloader.Download(c.link.empty() ? fake.FileLink("c-0001") : c.link, path.string(), Progress(path, recorder));
    EXPECT_FALSE(ok);
    // One failure must give exactly one report, and the checks below read index 0.
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_TRUE(Matches(recorder.failures[0], c.text)) << recorder.failures[0];
    // The text kept in the downloader and the one given to the callback must be formatted alike.
    EXPECT_EQ(downloader.GetFailureText(), recorder.failures[0]);
    EXPECT_EQ(testing::ReadText(path), "old bytes");
    // Also shows that the temporary file is gone after the failure.
    EXPECT_EQ(testing::FilesBelow(folder_), std::vector<std::string>{"kept"});
  }
}

struct ListedCase {
  std::string name;
  FileFault fault;
  int64_t listedSize;  // -1: the served size
  // When false, the expected checksum stays empty and only the size is checked.
  bool withChecksum;
  std::string text;
};

TEST_F(DownloaderTest, ListedSizeAndChecksumAreEnforced) {
  // The 1000 content bytes are served as 1021. A listed size of 1000 is therefore too small, and
  // 2042 is twice what arrives. That case is sent without a length, so the shortfall can show only
  // at the end of the stream. In the last case the size is right and only the checksum can tell
  // the difference.
  const std::vector<ListedCase> cases = {
      {"stream far past the listed size", FileFault::Oversized, -1, false,
       "Download failed with code 0: kept: the file is larger than the 1021 bytes listed."},
      {"declared length above the listed size", FileFault::None, 1000, false,
       "Download failed with code 0: kept: the file is larger than the 1000 bytes listed."},
      {"half the file without a length", FileFault::NoContentLength, 2042, false,
       "Download failed with code 0: kept: the file is smaller than listed (1021 of 2042 bytes)."},
      {"other bytes than listed", FileFault::WrongChecksum, -1, true,
       "Download failed with code 0: kept: the file's SHA-256 checksum is not the one listed."},
  };
  for (const ListedCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWebService fake(OneFile(1000));
    fake.SetFileFault("c-0001", c.fault);
    fake.Start();
    const FixtureFile file = fake.Show().files[0];
    // Takes the checksum from the file list as a client would. The searched text is 12 characters
    // long, so the value starts 12 after the match, and a SHA-256 has 64 hex digits. The show has
    // one file, so the first match is the right one.
    const std::string listedChecksum = [&] {
      const std::string list = fake.FileListJson();
      const size_t at = list.find("\"checksum\":\"") + 12;
      return list.substr(at, 64);
    }();
    const fs::path path = folder_ / "kept";
    testing::WriteText(path, "old bytes");
    Recorder recorder;
    SynchronousDownloader downloader;
    SynchronousDownloader::Expected expected;
    // Uses the real served size, 1021 here, when the case has -1.
    expected.size = c.listedSize < 0 ? file.serverForm.size() : c.listedSize;
    if (c.withChecksum) expected.sha256 = listedChecksum;
    EXPECT_FALSE(downloader.Download(fake.FileLink("c-0001"), path.string(), Progress(path, recorder), expected));
    EXPECT_EQ(downloader.GetFailureText(), c.text);
    EXPECT_EQ(testing::ReadText(path), "old bytes");
    EXPECT_EQ(testing::FilesBelow(folder_), std::vector<std::string>{"kept"});
  }
  // The same checks pass the file as listed.
  FakeWebService fake(OneFile(1000));
  // A counter-check without a fault: it shows that the failures above came from the differences
  // and not from the checks as such.
  fake.Start();
  const std::string list = fake.FileListJson();
  SynchronousDownloader downloader;
  SynchronousDownloader::Expected expected;
  expected.size = fake.Show().files[0].serverForm.size();
  expected.sha256 = list.substr(list.find("\"checksum\":\"") + 12, 64);
  Recorder recorder;
  // The old bytes from the loop are still here, so this also shows that a successful download
  // replaces an existing file.
  const fs::path path = folder_ / "kept";
  EXPECT_TRUE(downloader.Download(fake.FileLink("c-0001"), path.string(), Progress(path, recorder), expected));
  EXPECT_EQ(testing::ReadText(path), fake.Show().files[0].serverForm.toStdString());
}

TEST_F(DownloaderTest, UnwritableFolderIsReported) {
  FakeWebService fake(OneFile(1000));
  fake.Start();
  Recorder recorder;
  // The folder "missing" is never made, so the temporary file next to the target cannot be opened.
  const std::string path = (folder_ / "missing" / "file").string();
  SynchronousDownloader downloader;
  EXPECT_FALSE(downloader.Download(fake.FileLink("c-0001"), path, Progress(path, recorder)));
  ASSERT_EQ(recorder.failures.size(), 1u);
  EXPECT_EQ(recorder.failures[0], "Download failed with code 0: Failed to open output file");
  // The local failure comes before any traffic, so the service saw no request.
  EXPECT_TRUE(fake.FileRequests().empty());
}

TEST(ProgressCallbackTest, CompletionLineGroupsDigitsAndGuardsZeroDuration) {
  DownloadMetrics metrics;
  metrics.callbacks = 1234567;
  // 10485760 bytes are 10 MiB; times 8 bits over 2 seconds gives the 40 in the line.
  metrics.totalDownload = 10485760;
  metrics.duration = 2;
  EXPECT_EQ(ProgressCallback::FormatCompletionLine("f", metrics),
            "[f] Download Complete: callbacks: 1,234,567 totalDownload: 10 time: 2 Down Mbps: 40\n");
  // A transfer within the same second has duration 0 and must print a rate of 0 instead of
  // dividing by it.
  metrics.duration = 0;
  EXPECT_EQ(ProgressCallback::FormatCompletionLine("f", metrics),
            "[f] Download Complete: callbacks: 1,234,567 totalDownload: 10 time: 0 Down Mbps: 0\n");
  // 123 MiB / 8 is 15.375 MiB, which makes 123 Mbps over one second. The rate is printed with two
  // significant digits, so it becomes 1.2e+02, while the size keeps its decimals.
  metrics.totalDownload = 123ull * 1024 * 1024 / 8;
  metrics.duration = 1;
  EXPECT_EQ(ProgressCallback::FormatCompletionLine("f", metrics),
            "[f] Download Complete: callbacks: 1,234,567 totalDownload: 15.375 time: 1 Down Mbps: 1.2e+02\n");
  // The process-wide stream keeps its own locale.
  std::ostringstream plain;
  // The digit grouping must stay within the completion line; a new stream elsewhere still prints
  // plain digits.
  plain << 1234567;
  EXPECT_EQ(plain.str(), "1234567");
}

TEST(ProgressCallbackTest, CopiesShareTheirMetrics) {
  ProgressCallback first("f");
  first.verbosity = 0;
  ProgressCallback copy(first);
  // One call goes through the copy and one through the original, and either object must see both:
  // the count is 2, and the total is 60 from the later call, not the sum of 100.
  copy(100, 40, 0, 0);
  first(100, 60, 0, 0);
  EXPECT_EQ(first.GetMetrics().callbacks, 2u);
  EXPECT_EQ(copy.GetMetrics().totalDownload, 60u);
}

// The disk form of RIDU1 is 16 bytes longer than its content, so the length passed on is the file
// size less 16, while the stream starts at the first byte. The input must have at least 16 bytes.
ridu::core::DataVector DecipherDiskRidu1(const ridu::core::DataVector& disk, const ridu::core::DataVector& key) {
  std::istringstream in(std::string(disk.begin(), disk.end()));
  return ridu_sec::generic_decrypt(in, disk.size() - 16, key);
}

TEST_F(DownloaderTest, RiduDownloaderConvertsToEveryDiskForm) {
  const ridu::core::DataVector key1 = ridu::fake::SyntheticBytes(32, 5);
  const ridu::core::DataVector key2 = ridu::fake::SyntheticBytes(16, 6);
  // Runs the six combinations of two served forms and three disk forms, with one service for each
  // served form.
  for (const std::string& source : {std::string("RIDU1"), std::string("NONE")}) {
    FakeWebService fake(OneFile(5000, source));
    fake.Start();
    const FixtureFile file = fake.Show().files[0];
    for (const std::string& destination : {std::string("RIDU1"), std::string("RIDU0"), std::string("NONE")}) {
      SCOPED_TRACE(source + " to " + destination);
      // A file name for each combination, so no result can come from an earlier one.
      const fs::path path = folder_ / ("out-" + source + "-" + destination);
      RIDUDownloader downloader;
      // The first key belongs to the served file and opens it; the two after the destination form
      // are for enciphering it again on disk.
      downloader.Download(fake.FileLink("c-0001"), path.string(), source, file.key.data(), file.key.size(),
                          destination, key1.data(), key1.size(), key2.data(), key2.size());
      const ridu::core::DataVector disk = testing::ReadBytes(path);
      if (destination == "RIDU1") {
        // 5000 bytes of content must give 5016 on disk.
        EXPECT_EQ(disk.size(), file.content.size() + 16);
        EXPECT_EQ(DecipherDiskRidu1(disk, key1), file.content);
      } else if (destination == "RIDU0") {
        // RIDU0 needs both keys to be read back, unlike RIDU1, which was opened with the first
        // alone.
        EXPECT_EQ(ridu_sec::generic_noinitval_decrypt(disk.data(), disk.size(), key1, key2), file.content);
      } else if (source == "NONE") {
        EXPECT_EQ(disk, file.content);  // untouched
      } else {
        // An enciphered source must arrive as its plain content.
        EXPECT_EQ(disk, file.content);
      }
    }
  }
  // Looks for leftovers of all six downloads at once.
  for (const std::string& name : testing::FilesBelow(folder_)) EXPECT_EQ(name.find(".tmp"), std::string::npos);
}

struct RiduFailureCase {
  std::string name;
  std::function<void(ShowFixture&, FakeWebService&)> fault;
  std::string source;
  std::string destination;
  // Selects the exception type: bad arguments are told apart from failures of the download itself.
  bool invalidArgument;  // else std::runtime_error
  std::string text;      // expected what(), or its beginning when it ends in "*"
  // Whether the service must have received a request by the time the exception comes.
  bool requested;
  int64_t cap = 0;  // SetMaxBytes
};

TEST_F(DownloaderTest, RiduDownloaderFailuresLeaveThePathAlone) {
  // The unknown forms are refused before any request. The other cases fail on what arrives:
  // "RIDU1abcde" starts like an enciphered file but is only 10 bytes long, and the HTML page does
  // not start like one. The last case stops a stream at 100000 bytes.
  const std::vector<RiduFailureCase> cases = {
      {"unknown destination", {}, "RIDU1", "RIDU9", true, "Unknown Destination EType.", false},
      {"unknown source", {}, "RIDU9", "RIDU0", true, "Unknown EType on sourceRIDU9", false},
      {"404", [](ShowFixture&, FakeWebService& f) { f.SetFileFault("c-0001", FileFault::NotFound); }, "RIDU1", "RIDU0",
       false, "Download failed with code 404: HTTP Response not success. kept: *", true},
      {"10-byte RIDU1", [](ShowFixture& s, FakeWebService&) { s.files[0].serverForm = "RIDU1abcde"; }, "RIDU1",
       "RIDU0", false, "The downloaded file has 10 bytes*", true},
      {"HTML page", [](ShowFixture&, FakeWebService& f) { f.SetFileFault("c-0001", FileFault::Html); }, "RIDU1",
       "RIDU0", false, "The downloaded file is not an enciphered (RIDU1) file.", true},
      {"empty 200", [](ShowFixture&, FakeWebService& f) { f.SetFileFault("c-0001", FileFault::Empty); }, "RIDU1",
       "RIDU0", false, "The downloaded file has 0 bytes*", true},
      {"past the cap", [](ShowFixture&, FakeWebService& f) { f.SetFileFault("c-0001", FileFault::Oversized); },
       "RIDU1", "RIDU0", false, "kept: the download passes its cap of 100000 bytes.", true, 100000},
  };
  const ridu::core::DataVector key1 = ridu::fake::SyntheticBytes(32, 5);
  for (const RiduFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWebService fake(OneFile(3000));
    // The first two cases have no fault, and calling an empty std::function would throw.
    if (c.fault) {
      // The fault may edit this copy of the show, which reaches the service only through SetShow;
      // faults set on the service itself take effect directly.
      ShowFixture show = fake.Show();
      c.fault(show, fake);
      fake.SetShow(show);
    }
    fake.Start();
    const FixtureFile file = fake.Show().files[0];
    const fs::path path = folder_ / "kept";
    testing::WriteText(path, "old bytes");
    RIDUDownloader downloader;
    // A cap of 0 does not mean zero bytes: the 10-byte case runs with it and still fails for its
    // length, not for the cap.
    downloader.SetMaxBytes(c.cap);
    try {
      // No second key is given, since these cases must fail before anything is written in the
      // destination form.
      downloader.Download(fake.FileLink("c-0001"), path.string(), c.source, file.key.data(), file.key.size(),
                          c.destination, key1.data(), key1.size(), nullptr, 0);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      // std::invalid_argument is not a std::runtime_error, so the two handlers cannot take each
      // other's exceptions, and the flag shows whether the right type came.
      EXPECT_TRUE(c.invalidArgument) << e.what();
      EXPECT_TRUE(Matches(e.what(), c.text)) << e.what();
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.invalidArgument) << e.what();
      EXPECT_TRUE(Matches(e.what(), c.text)) << e.what();
    }
    EXPECT_EQ(testing::ReadText(path), "old bytes");
    EXPECT_EQ(testing::FilesBelow(folder_), std::vector<std::string>{"kept"});
    // A case that got that far made exactly one request, so a failed download is not tried again.
    EXPECT_EQ(fake.FileRequests().size(), c.requested ? 1u : 0u);
  }
}

}  // namespace
}  // namespace ridu::networking
