/*
 * Runs PerformShowDownload from end to end against a fake service and checks what it leaves on
 * disk, in the record store and in its callbacks. A test hands a show to Serve, adds faults, calls
 * Start, which points the process-wide base address at the service, and then downloads into a
 * temporary folder. Files are compared after undoing the encipherment they are stored under. Much
 * of the suite is about downloads that fail or are cancelled: old files, keys and records must
 * stay as they were, and a first attempt must leave no show folder.
 */
#include "ridu_core/core_helpers.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_networking_http/show_download.h"
#include "ridu_security/show_key_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <thread>

namespace ridu::networking {
namespace {

namespace fs = std::filesystem;
using ridu::fake::FakeWebService;
using ridu::fake::FileFault;
using ridu::fake::FixtureFile;
using ridu::fake::ShowFixture;
using ridu_download::DownloadException;
using ridu_download::PerformShowDownload;

const ShowCredentials kHash(ridu::core::DataVector{0x0a, 0x1b, 0xff});

// What a show download reported; safe from several threads.
struct Recorder {
  // Guards the four containers below while callbacks run. The tests read them without the lock,
  // but only once the download has returned.
  std::mutex mutex;
  std::vector<std::string> statuses;
  std::vector<long> totals;
  std::set<std::string> progressNames;
  std::vector<std::string> failures;

  // The lambdas hold a pointer to this recorder, so it has to outlive each download that uses
  // them.
  std::shared_ptr<DownloadCallbacks> Callbacks() {
    auto c = std::make_shared<DownloadCallbacks>();
    c->statusCallback = [this](std::string text) {
      std::lock_guard lock(mutex);
      statuses.push_back(std::move(text));
    };
    c->totalSizeCallback = [this](long total) {
      std::lock_guard lock(mutex);
      totals.push_back(total);
    };
    // The byte counts are dropped; the tests look only at which files reported progress.
    c->progressCallback = [this](std::string name, uint64_t, uint64_t) {
      std::lock_guard lock(mutex);
      progressNames.insert(std::move(name));
    };
    c->failureCallback = [this](std::string text) {
      std::lock_guard lock(mutex);
      failures.push_back(std::move(text));
    };
    return c;
  }
};

// With everything but songs switched off, positions are predictable: the second file is c-0002 and
// belongs at data/02.song. A song of the default 2000 bytes is 2021 bytes long in the form the
// server sends, the number seen in the failure texts below.
ShowFixture Songs(int count, size_t size = 2000) {
  ridu::fake::SyntheticShowOptions options;
  options.songs = count;
  options.songSize = size;
  options.showData = options.score = options.artwork = options.log = false;
  return ridu::fake::MakeSyntheticShow(options);
}

// googletest builds a new fixture for every test, but a loop inside one test keeps the same folder
// and recorder. Such loops therefore remove the product folder and call Serve again where a round
// must start from nothing.
class ShowDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running without a folder.
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
  }

  // Replaces the former service, so its request log and faults do not reach the next round.
  void Serve(ShowFixture show) {
    fake_ = std::make_unique<FakeWebService>(std::move(show));
  }
  void Start() {
    fake_->Start();
    // PerformShowDownload is given no address; it finds the service through this setting.
    SetApiBaseUrl(fake_->BaseUrl());
  }

  // Needs a service, so Serve has to come first. It describes the show as served at this moment,
  // and the expected folder name is derived from it.
  ShowRecord Record() const {
    const ShowFixture show = fake_->Show();
    return ShowRecord(show.licenseId, show.showName, show.customerName, CredentialType::Pallado, kHash, 0);
  }
  fs::path ProductFolder() const { return root_ / "pallado"; }
  // Asks the store for the folder name instead of spelling it out, so the tests do not depend on
  // the naming scheme.
  fs::path ShowFolder() const { return ProductFolder() / ShowRecordStore::GetFolderForRecord(Record()); }

  // Without a plan the download asks the service for the file list itself. With one it fetches
  // just the entries given, and only if the show is the store's current one.
  ShowRecord Download(DownloadPlan* plan = nullptr, std::atomic<bool>* cancel = nullptr) {
    return PerformShowDownload(kHash, recorder_.Callbacks(), cancel, root_.string(), CredentialType::Pallado, plan);
  }

  // The download's failure text; "" when it did not throw DownloadException.
  std::string DownloadFailure(DownloadPlan* plan = nullptr) {
    // Other exceptions pass through and fail the test, so a wrong kind of error does not go
    // unnoticed.
    try {
      Download(plan);
    } catch (const DownloadException& e) {
      return e.what();
    }
    return "";
  }

  // Makes this show the store's current show, as the start-up check finds it.
  void MakeCurrent() {
    ShowRecordStore store(ProductFolder().string());
    store.SetCurrentRecord(Record());
    // The download opens a store of its own on this folder, so the record has to be on disk by
    // then.
    store.Save();
  }

  DownloadPlan PlanFromService() {
    NetworkApiInterface api(fake_->BaseUrl());
    api.SetCredentials(kHash, CredentialType::Pallado);
    const auto files = api.GetAllShowFiles();
    // EXPECT, because googletest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_NE(files.payload, nullptr);
    return GetDownloadPlan(*files.payload);
  }

  // Members are destroyed in reverse order: the service goes first, then the settings are
  // restored, and the folder is removed last, when nothing uses it any more.
  QTemporaryDir dir_;
  fs::path root_;
  testing::ConfigGuard config_;
  Recorder recorder_;
  std::unique_ptr<FakeWebService> fake_;
};

// Gives back the plain content of a stored file. The destination type of its plan entry decides
// how: NONE is stored as it is, RIDU0 uses two of the show's keys, and RIDU1 uses the first key
// alone.
ridu::core::DataVector DiskContent(const fs::path& path, const std::string& destination,
                                   const ridu_sec::ShowKeyData& keys, const std::string& type) {
  const ridu::core::DataVector disk = testing::ReadBytes(path);
  if (destination == "NONE") return disk;
  // For RIDU0 the second key depends on the kind of file: logs use the third key of the show,
  // other files the second. The wrong one would give other bytes, not an error from this function.
  if (destination == "RIDU0") {
    return ridu_sec::generic_noinitval_decrypt(disk.data(), disk.size(), keys.first,
                                               type == "LOG" ? keys.third : keys.second);
  }
  std::istringstream in(std::string(disk.begin(), disk.end()));
  // The length passed is the file's size less 16, so a RIDU1 file has to hold at least 16 bytes.
  return ridu_sec::generic_decrypt(in, disk.size() - 16, keys.first);
}

TEST_F(ShowDownloadTest, WholeShowArrivesDecipheredAndTheFolderIsTidied) {
  Serve(ridu::fake::MakeSyntheticShow());
  Start();
  // Leftovers of an earlier run.
  testing::WriteText(ShowFolder() / "sd_local_info", "stale");
  // A directory of this name has to survive the tidying, while the sd_local_info file above must
  // go.
  fs::create_directories(ShowFolder() / "dr_server_info");
  // Lies two folders down, so the search for old temporaries has to descend into subfolders.
  testing::WriteText(ShowFolder() / "data" / "deep" / "old.tmp", "partial");

  const ShowRecord record = Download();
  EXPECT_EQ(record.GetIdentifier(), "L-1001");
  EXPECT_EQ(record.GetShowName(), "Demo Show");
  EXPECT_EQ(fs::path(record.GetShowFolder()).lexically_normal(), ShowFolder().lexically_normal());

  const ShowFixture show = fake_->Show();
  // Asked for again after the download, as an independent source for the expected paths, sizes and
  // destination types. Its entries stand in the order of the served files, so one index serves for
  // both.
  const DownloadPlan plan = PlanFromService();
  // Can only be read now: the download is what creates the key file in this new show folder.
  const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file((ShowFolder() / "show.key").string());
  std::set<std::string> targets;
  long total = 0;
  for (size_t i = 0; i < plan.entries.size(); ++i) {
    SCOPED_TRACE(plan.entries[i].fileType);
    const fs::path target = ShowFolder() / plan.entries[i].relativePath;
    targets.insert(target.string());
    total += plan.entries[i].size;
    EXPECT_EQ(DiskContent(target, plan.entries[i].destinationEType, keys, plan.entries[i].fileType),
              show.files[i].content);
  }
  EXPECT_TRUE(fs::exists(ShowFolder() / "data" / "01.song"));
  EXPECT_TRUE(fs::exists(ShowFolder() / "AlbumArtwork.jpg"));
  EXPECT_TRUE(fs::exists(ShowFolder() / "Lakeside Players-Demo Show-L-1001.showdata"));
  // Comparing the whole list fixes the order of the steps and that each is announced once.
  EXPECT_EQ(recorder_.statuses,
            (std::vector<std::string>{"Getting Show Info...", "Getting Show Data...", "Getting Show Files..."}));
  // One report only, holding the sum of all listed sizes.
  EXPECT_EQ(recorder_.totals, std::vector<long>{total});
  // Progress has to carry the final path of a file, not the name of the temporary it is written
  // to.
  for (const std::string& name : recorder_.progressNames) EXPECT_EQ(targets.count(name), 1u) << name;
  EXPECT_FALSE(recorder_.progressNames.empty());

  EXPECT_FALSE(fs::exists(ShowFolder() / "sd_local_info"));
  EXPECT_TRUE(fs::is_directory(ShowFolder() / "dr_server_info"));
  for (const std::string& name : testing::FilesBelow(root_)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

  const ShowRecordStore store(ProductFolder().string());
  // Must stop the test, since the next line reads the current record.
  ASSERT_TRUE(store.HasCurrentRecord());
  EXPECT_EQ(store.GetCurrentShowRecord().GetIdentifier(), "L-1001");

  // The start-up check now finds nothing to fetch.
  EXPECT_TRUE(ValidateDownloadPlan(plan, ShowFolder().string()).entries.empty());
}

TEST_F(ShowDownloadTest, AtMostSixteenFilesRunAtOnce) {
  // One file more than may run at once, so exactly one has to wait for a free place.
  Serve(Songs(17));
  // A gated file is requested but not answered until ReleaseGate, which holds all running
  // transfers at the same point.
  for (const FixtureFile& file : fake_->Show().files) fake_->SetFileFault(file.cloudId, FileFault::Gate);
  Start();
  // An exception that left the thread's function would end the whole program, so it is carried
  // over and checked after the join.
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      Download();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  // Kept for later instead of asserted here: leaving the test now would destroy a thread that was
  // not joined, which also ends the program.
  const bool sixteenWaiting = fake_->WaitForFileRequestsInFlight(16, testing::kWaitLimit);
  // Counted while the gate is still shut. A seventeenth request sent too early would show here.
  const size_t requestedBeforeRelease = fake_->FileRequests().size();
  fake_->ReleaseGate();
  worker.join();
  ASSERT_TRUE(sixteenWaiting);
  EXPECT_FALSE(failure);
  EXPECT_EQ(requestedBeforeRelease, 16u);
  // Covers the time after the release as well, when places become free and the last file starts.
  EXPECT_EQ(fake_->PeakFileRequestsInFlight(), 16);
  EXPECT_EQ(fake_->FileRequests().size(), 17u);
  EXPECT_TRUE(fs::exists(ShowFolder() / "data" / "17.song"));
}

TEST_F(ShowDownloadTest, EmptyShowReportsZeroAndStartsNothing) {
  Serve(Songs(0));
  Start();
  const ShowRecord record = Download();
  EXPECT_EQ(record.GetIdentifier(), "L-1001");
  // The total is reported even when there is nothing to fetch, so a listener still gets its one
  // call.
  EXPECT_EQ(recorder_.totals, std::vector<long>{0});
  EXPECT_TRUE(fake_->FileRequests().empty());
}

TEST_F(ShowDownloadTest, CancelBeforeShowInformationCreatesNothing) {
  Serve(Songs(2));
  Start();
  // Set before the download starts, so the very first check has to notice it.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(Download(nullptr, &cancel).IsEmpty());
  // Not even the folder of the product may appear, let alone that of the show.
  EXPECT_FALSE(fs::exists(ProductFolder()));
  EXPECT_TRUE(fake_->FileRequests().empty());
}

// Every file below the show folder with its bytes, key file and records aside.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
  std::map<std::string, std::string> bytes;
  for (const std::string& name : testing::FilesBelow(folder)) bytes[name] = testing::ReadText(folder / name);
  return bytes;
}

// The same show with new content in every file.
ShowFixture NewVersion(ShowFixture show) {
  uint32_t seed = 900;
  for (FixtureFile& file : show.files) {
    // Size and seed both change, so no old file can pass for the new one by its length or its
    // checksum.
    file.content = ridu::fake::SyntheticBytes(file.content.size() + 7, ++seed);
    // The form the server sends is made from the content, so it has to be built again after the
    // change.
    ridu::fake::BuildServerForm(file);
  }
  return show;
}

TEST_F(ShowDownloadTest, CancelAbortsRunningTransfersAndKeepsEveryOldFile) {
  // Only the cancel can end the hanging transfer: its time limits lie an hour away (the fixture restores them).
  SetDownloadTimeout(3'600'000);
  SetDownloadInactivityTimeout(3'600'000);
  for (const bool prior : {false, true}) {
    SCOPED_TRACE(prior ? "show downloaded before" : "new show");
    // Both rounds share the temporary folder; the second must not find traces of the first.
    fs::remove_all(root_ / "pallado");
    Serve(Songs(20));
    Start();
    if (prior) {
      Download();
      // The service now offers other bytes than the disk holds, so a file replaced too early would
      // show in the comparison below.
      fake_->SetShow(NewVersion(fake_->Show()));
    }
    // Taken after the service changed but before the download, so it still holds the old version.
    const auto before = FolderBytes(ShowFolder());
    for (const FixtureFile& file : fake_->Show().files) {
      // One file that never finishes keeps the download from completing before the cancel arrives;
      // the others can arrive in full.
      fake_->SetFileFault(file.cloudId, file.cloudId == "c-0003" ? FileFault::Hang : FileFault::None);
    }
    std::atomic<bool> cancel{false};
    ShowRecord result;
    std::chrono::steady_clock::time_point cancelled;
    std::thread worker([&] { result = Download(nullptr, &cancel); });
    ASSERT_TRUE(fake_->WaitForFileRequestsInFlight(1, testing::kWaitLimit));
    // Read before the flag is set, so that the measured time includes all of the reaction to it.
    cancelled = std::chrono::steady_clock::now();
    cancel = true;
    worker.join();
    // The hanging file is aborted, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, testing::kWaitLimit);
    // The worker wrote this value; reading it is sound only because the thread has been joined. An
    // empty record is how a cancelled download answers, without an exception.
    EXPECT_TRUE(result.IsEmpty());
    // A first download takes its half-made folder away; an earlier show keeps every file.
    EXPECT_EQ(fs::exists(ShowFolder()), prior);
    if (prior) {
      EXPECT_EQ(FolderBytes(ShowFolder()), before);
    }
    // A new store reads what is on disk: a cancelled first download may not have been recorded,
    // while an earlier show keeps its record and stays current.
    const ShowRecordStore store(ProductFolder().string());
    EXPECT_EQ(store.HasRecord("L-1001"), prior);
    EXPECT_EQ(store.HasCurrentRecord(), prior);
  }
}

TEST_F(ShowDownloadTest, FailedDownloadLeavesEveryOldFileAndNoTemporary) {
  const std::vector<std::pair<std::string, FileFault>> faults = {
      {"missing file", FileFault::NotFound}, {"cut short", FileFault::Truncated}, {"wrong bytes", FileFault::WrongChecksum}};
  for (const auto& [name, fault] : faults) {
    SCOPED_TRACE(name);
    fs::remove_all(root_ / "pallado");
    Serve(ridu::fake::MakeSyntheticShow());
    Start();
    // Puts a complete older version in place, which the failing download below has to leave alone.
    Download();
    const auto before = FolderBytes(ShowFolder());
    ShowFixture next = NewVersion(fake_->Show());
    fake_->SetShow(next);
    fake_->SetFileFault(next.files.back().cloudId, fault);  // the changelog, last in the list
    EXPECT_NE(DownloadFailure().find("Demo-1.0.logdata"), std::string::npos);
    // Files listed before the faulty one may have arrived in full by now. None of them may have
    // taken the place of its old version, because a mix of two versions is what this rules out.
    EXPECT_EQ(FolderBytes(ShowFolder()), before);
  }
}

TEST_F(ShowDownloadTest, FailedFirstDownloadLeavesNoShowFolder) {
  Serve(Songs(4));
  fake_->SetFileFault("c-0003", FileFault::NotFound);
  Start();
  EXPECT_NE(DownloadFailure().find("data/03.song"), std::string::npos);
  // Only the show's folder is taken away; the folder of the product above it stays.
  EXPECT_TRUE(fs::exists(ProductFolder()));
  EXPECT_FALSE(fs::exists(ShowFolder()));
  EXPECT_FALSE(ShowRecordStore(ProductFolder().string()).HasRecord("L-1001"));
}

TEST_F(ShowDownloadTest, ListedSizeAndChecksumDecideWhetherAFileArrived) {
  struct Case {
    std::string name;
    FileFault fault;
    // When empty, the list gives the file's true size.
    std::optional<int64_t> listedSize;
    std::string text;
  };
  // The second row turns the sizes around: the file is sent whole, 2021 bytes, but listed with
  // twice that, 4042. As the answer states no length, only the listed size can tell that something
  // is missing. In the third row the size fits, so the checksum has to decide.
  const std::vector<Case> cases = {
      {"stream past the listed size", FileFault::Oversized, std::nullopt,
       "Download failed with code 0: data/02.song: the file is larger than the 2021 bytes listed."},
      {"half of the file without a length", FileFault::NoContentLength, 4042,
       "Download failed with code 0: data/02.song: the file is smaller than listed (2021 of 4042 bytes)."},
      {"other bytes than listed", FileFault::WrongChecksum, std::nullopt,
       "Download failed with code 0: data/02.song: the file's SHA-256 checksum is not the one listed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "pallado");
    ShowFixture show = Songs(3);
    // The second file, c-0002, which is the one that also gets the fault.
    show.files[1].listedSize = c.listedSize;
    Serve(show);
    fake_->SetFileFault("c-0002", c.fault);
    Start();
    // Also creates the show folder, so this does not count as a first download whose folder would
    // be removed.
    testing::WriteText(ShowFolder() / "data" / "02.song", "old");
    EXPECT_EQ(DownloadFailure(), c.text);
    EXPECT_EQ(testing::ReadText(ShowFolder() / "data" / "02.song"), "old");
    // This file has no fault, but it may not stay behind on its own when the download as a whole
    // fails.
    EXPECT_FALSE(fs::exists(ShowFolder() / "data" / "01.song"));
  }
}

TEST_F(ShowDownloadTest, ReservedNamesAreNeverDownloadTargets) {
  ShowFixture show = Songs(1);
  int n = 0;
  // The first four names belong to the show folder itself or to temporaries; the last is an
  // ordinary log name. The files become log-1 to log-5, so log-5 is the only one of them that may
  // be requested.
  for (const std::string name : {"show.key", "sd_local_info", "dr_server_info", "stale.tmp", "Demo-1.0.logdata"}) {
    FixtureFile file;
    file.cloudId = "log-" + std::to_string(++n);
    file.fileType = "LOG";
    file.recommendedFilename = name;
    file.content = ridu::fake::SyntheticBytes(100, n);
    ridu::fake::BuildServerForm(file);
    show.files.push_back(file);
  }
  Serve(show);
  Start();
  Download();
  const std::string key = testing::ReadText(ShowFolder() / "show.key");
  Download();  // the key file is still the one the show's files are enciphered under
  EXPECT_EQ(testing::ReadText(ShowFolder() / "show.key"), key);
  // The whole content of the folder, so a reserved name stored under any other name would be
  // noticed too.
  EXPECT_EQ(testing::FilesBelow(ShowFolder()),
            (std::vector<std::string>{"Demo-1.0.logdata", "data/01.song", "show.key"}));
  std::set<std::string> requested;
  // A set, because two downloads have asked for each of these files.
  for (const auto& request : fake_->FileRequests()) requested.insert(request.path);
  EXPECT_EQ(requested, (std::set<std::string>{"/v1/files/c-0001", "/v1/files/log-5"}));

  // A hand-made plan that names one of them is refused before anything is fetched.
  MakeCurrent();
  DownloadPlan plan = PlanFromService();
  // Entry 1 is the ordinary log, since the reserved names never entered the plan. It is now turned
  // into one of them by hand.
  plan.entries[1].relativePath = "show.key";
  plan.entries[1].cloudId = "log-1";
  // The log already holds the requests of two downloads, so the check compares counts instead of
  // expecting none.
  const size_t before = fake_->FileRequests().size();
  EXPECT_EQ(DownloadFailure(&plan), "The file \"show.key\" (log-1) would replace one of the show folder's own files.");
  EXPECT_EQ(fake_->FileRequests().size(), before);
  EXPECT_EQ(testing::ReadText(ShowFolder() / "show.key"), key);
}

TEST_F(ShowDownloadTest, DirectorCodeAndOtherStoredFieldsSurviveADownload) {
  const ShowCredentials director(ridu::core::DataVector{0xd1, 0x2e});
  for (const bool givenPlan : {false, true}) {
    SCOPED_TRACE(givenPlan ? "plan of the start-up check" : "plan made here");
    fs::remove_all(root_ / "pallado");
    Serve(Songs(2));
    Start();
    {
      // The inner block ends the life of this store before the download opens its own.
      ShowRecordStore store(ProductFolder().string());
      ShowRecord record = Record();
      // What the service sends has neither a director code nor this creation time, so a record
      // rebuilt from its answers alone would lose both.
      record.SetDirectorCode(director);
      record.SetCreatedTime(1600000000);
      store.SetCurrentRecord(record);
      store.Save();
    }
    DownloadPlan plan = PlanFromService();
    const ShowRecord result = Download(givenPlan ? &plan : nullptr);
    EXPECT_EQ(result.GetDirectorCode(), director);
    // Read anew from disk, which shows that the fields were saved and not merely returned.
    const ShowRecordStore store(ProductFolder().string());
    EXPECT_EQ(store.GetRecord("L-1001").GetDirectorCode(), director);
    EXPECT_EQ(store.GetRecord("L-1001").GetCreatedTime(), 1600000000);
    EXPECT_EQ(store.GetCurrentShowRecord().GetDirectorCode(), director);
  }
}

TEST_F(ShowDownloadTest, RefusedFileListLeavesNoFolderBehind) {
  Serve(Songs(1));
  std::string list = fake_->FileListJson();
  // Skips the seven characters of the key and its colon, then replaces the four digits of the
  // size, 2021, with the smallest 64-bit number. One impossible size makes the whole list
  // unreadable.
  list.replace(list.find("\"size\":") + 7, 4, "-9223372036854775808");
  fake_->SetEndpoint("getallshowfiles", ridu::fake::Answering(200, "application/json", list));
  Start();
  EXPECT_EQ(DownloadFailure(), "Getting file list failed: The service's answer could not be read.");
  // The list is checked before anything is written, so not even the product folder exists.
  EXPECT_FALSE(fs::exists(ProductFolder()));
  EXPECT_TRUE(fake_->FileRequests().empty());
}

// A fault to arrange on the service and the one failure text that must come out of it.
struct FailureCase {
  std::string name;
  std::function<void(FakeWebService&)> fault;
  // A star at the end means that only the text before it has to match, as a prefix.
  std::string text;
  size_t fileRequests;  // files requested at least (the failed one and those before it)
};

TEST_F(ShowDownloadTest, FailuresEndTheDownloadWithTheFirstFailedFile) {
  // In the first case two files fail, and c-0004 may well do so before c-0002. The text must still
  // name c-0002, the first in list order, so the outcome does not depend on timing. A truncated
  // file stops at half its length, which is 1010 of 2021 bytes.
  const std::vector<FailureCase> cases = {
      {"two failures",
       [](FakeWebService& f) {
         f.SetFileFault("c-0002", FileFault::NotFound);
         f.SetFileFault("c-0004", FileFault::Html);
       },
       "Download failed with code 404: HTTP Response not success. data/02.song: the server answered with status 404 "
       "(Not Found).",
       2},
      {"failure of the first file", [](FakeWebService& f) { f.SetFileFault("c-0001", FileFault::Truncated); },
       "Download failed with code 2: Connection closed. data/01.song: the server closed the connection after 1010 of "
       "2021 bytes.",
       1},
      {"error page", [](FakeWebService& f) { f.SetFileFault("c-0003", FileFault::Html); },
       "data/03.song: The downloaded file is not an enciphered (RIDU1) file.", 3},
      {"empty answer", [](FakeWebService& f) { f.SetFileFault("c-0003", FileFault::Empty); },
       "Download failed with code 0: data/03.song: the file is smaller than listed (0 of 2021 bytes).", 3},
      {"no answer", [](FakeWebService& f) { f.SetFileFault("c-0003", FileFault::Hang); },
       "Download failed with code 0: Timeout Error. data/03.song: no data for 1.5 s.", 3},
      {"service error", [](FakeWebService& f) { f.SetEndpoint("files", ridu::fake::Answering(500, "text/plain", "x")); },
       "Download failed with code 500: HTTP Response not success. data/01.song: the server answered with status 500*",
       1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Short limits only where they are under test, so that a loaded machine passes the other cases.
    SetDownloadTimeout(c.name == "no answer" ? 5000 : 30000);
    // The 1500 ms appear in the expected text as 1.5 s. The total limit of 5000 ms is longer, so
    // the inactivity limit is the one that strikes.
    SetDownloadInactivityTimeout(c.name == "no answer" ? 1500 : 10000);
    fs::remove_all(root_ / "pallado");
    Serve(Songs(17));
    c.fault(*fake_);
    Start();
    // A file already on disk is never replaced by a failed download.
    for (int i = 1; i <= 4; ++i) testing::WriteText(ShowFolder() / "data" / ("0" + std::to_string(i) + ".song"), "old");
    const std::string text = DownloadFailure();
    if (c.text.back() == '*') {
      EXPECT_EQ(text.rfind(c.text.substr(0, c.text.size() - 1), 0), 0u) << text;
    } else {
      EXPECT_EQ(text, c.text);
    }
    // How many files were already under way varies from run to run, so there are only bounds: at
    // least those up to the failed one, and at most each of the 17 once.
    EXPECT_GE(fake_->FileRequests().size(), c.fileRequests);
    EXPECT_LE(fake_->FileRequests().size(), 17u);
    // Picks the file whose old content is checked; the cases not named here put their fault on the
    // third file.
    const std::string fault = c.name == "two failures" ? "02" : c.name == "failure of the first file" ? "01" : "03";
    if (c.name != "service error") {
      EXPECT_EQ(testing::ReadText(ShowFolder() / "data" / (fault + ".song")), "old");
    }
    const ShowRecordStore store(ProductFolder().string());
    // A failed download must not make the show current.
    EXPECT_FALSE(store.HasCurrentRecord());
  }
}

TEST_F(ShowDownloadTest, ServiceAnswersThatStopTheDownload) {
  // The expected text comes first and also names the case in the trace. The file lists fail in two
  // ways: "files" is no list, or an entry is malformed. The HTML page sent with status 502 must
  // not be quoted to the user.
  const std::vector<std::pair<std::string, std::function<void(FakeWebService&)>>> cases = {
      {"Unable to Get Show Information. Invalid credentials.",
       [](FakeWebService& f) {
         f.SetEndpoint("getshowinfo", ridu::fake::Answering(401, "application/json", R"({"message":"Invalid credentials."})"));
       }},
      {"Unable to Get Show Information. The service's answer could not be read.",
       [](FakeWebService& f) { f.SetEndpoint("getshowinfo", ridu::fake::Answering(200, "application/json", "not json")); }},
      {"Unable to Get Show Information. getshowinfo: the server closed the connection (Connection closed).",
       [](FakeWebService& f) { f.SetEndpoint("getshowinfo", ridu::fake::Failing(ridu::fake::ConnectionFault::CloseAtOnce)); }},
      {"Getting file list failed: The service's answer could not be read.",
       [](FakeWebService& f) { f.SetEndpoint("getallshowfiles", ridu::fake::Answering(200, "application/json", R"({"files":5})")); }},
      {"Getting file list failed: The service's answer could not be read.",
       [](FakeWebService& f) {
         f.SetEndpoint("getallshowfiles", ridu::fake::Answering(200, "application/json", R"({"files":[{"cloud_id":7}]})"));
       }},
      {"Getting file list failed: The service answered with status 500.",
       [](FakeWebService& f) { f.SetEndpoint("getallshowfiles", ridu::fake::Answering(500, "text/plain", "Server exploded")); }},
      {"Unable to Get Show Information. The service answered with status 502.",
       [](FakeWebService& f) {
         f.SetEndpoint("getshowinfo", ridu::fake::Answering(502, "text/html", "<html><body>Bad gateway</body></html>"));
       }},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    Serve(Songs(1));
    fault(*fake_);
    Start();
    EXPECT_EQ(DownloadFailure(), text);
    // Each of these answers comes before the first file, so no file may have been requested.
    EXPECT_TRUE(fake_->FileRequests().empty());
  }
}

TEST_F(ShowDownloadTest, UnsupportedShowTypeIsRefused) {
  ShowFixture show = Songs(1);
  // A number, but of no supported type. The "x" below is no number at all and has to give a
  // different kind of exception.
  show.licenseType = "0";
  Serve(show);
  Start();
  EXPECT_THROW(Download(), std::runtime_error);
  show.licenseType = "x";
  Serve(show);
  Start();
  EXPECT_THROW(Download(), std::invalid_argument);
}

TEST_F(ShowDownloadTest, ServerNamesNeverLeaveTheShowFolder) {
  ShowFixture show = Songs(0);
  // Climbing names, an absolute path, a subfolder, an empty name, a bare parent reference and no
  // name at all.
  const std::vector<std::optional<std::string>> names = {"../../outside", "/abs", "a/b", "", "..", std::nullopt};
  int n = 0;
  for (const auto& name : names) {
    FixtureFile file;
    file.cloudId = "log-" + std::to_string(++n);
    file.fileType = "LOG";
    file.recommendedFilename = name;
    file.content = ridu::fake::SyntheticBytes(100, n);
    ridu::fake::BuildServerForm(file);
    show.files.push_back(file);
  }
  Serve(show);
  Start();
  Download();
  // Taken literally, "../../outside" would land in the root of the temporary folder, two levels
  // above the show folder, so the walk starts there.
  for (const std::string& name : testing::FilesBelow(root_)) {
    if (name == "pallado/show_records.json") continue;
    EXPECT_EQ(name.rfind("pallado/" + ShowRecordStore::GetFolderForRecord(Record()) + "/", 0), 0u) << name;
  }
  // A bad name does not cost the file: all six are fetched, under names that stay inside the
  // folder.
  EXPECT_EQ(fake_->FileRequests().size(), names.size());
}

TEST_F(ShowDownloadTest, HandMadePlansAreCheckedBeforeFetching) {
  Serve(Songs(5));
  Start();
  MakeCurrent();
  // Each plan below is a copy of this one with a single defect, so each refusal can have only one
  // cause.
  const DownloadPlan good = PlanFromService();

  DownloadPlan escaping = good;
  escaping.entries[2].relativePath = "../escape";
  EXPECT_EQ(DownloadFailure(&escaping), "The file \"../escape\" (c-0003) would be written outside the show folder.");

  DownloadPlan badSelector = good;
  badSelector.entries[4].key1Selector = 7;
  // Caught by hand, because DownloadFailure takes nothing but DownloadException.
  try {
    Download(&badSelector);
    // Records the failure and goes on, unlike FAIL, so the checks after it still run.
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown encryption key for destination.");
  }
  EXPECT_TRUE(fake_->FileRequests().empty());

  DownloadPlan fileLink = good;
  fileLink.entries.resize(1);
  // Qt's network access can also read file addresses, so without a check of the scheme a plan
  // could copy local files into the show.
  fileLink.entries[0].link = "file:///etc/hostname";
  EXPECT_EQ(DownloadFailure(&fileLink),
            "Download failed with code 0: The link is not an http or https address: file:///etc/hostname");
  EXPECT_FALSE(fs::exists(root_.parent_path() / "escape"));
  EXPECT_TRUE(fake_->FileRequests().empty());
}

TEST_F(ShowDownloadTest, GivenPlanForAnotherShowIsRefused) {
  Serve(Songs(2));
  Start();
  DownloadPlan plan = PlanFromService();
  // No current show at all, then another show current.
  EXPECT_EQ(DownloadFailure(&plan), "The files to fetch do not belong to the show the service describes.");
  ShowRecordStore store(ProductFolder().string());
  // A valid record for a different show: having some current show is not enough, its identifier
  // has to match.
  store.SetCurrentRecord(ShowRecord("other", "Other", "Someone", CredentialType::Pallado, kHash, 0));
  store.Save();
  EXPECT_EQ(DownloadFailure(&plan), "The files to fetch do not belong to the show the service describes.");
  EXPECT_TRUE(fake_->FileRequests().empty());
}

TEST_F(ShowDownloadTest, GivenPlanUsesTheCurrentShowsKeys) {
  Serve(Songs(2));
  Start();
  MakeCurrent();
  DownloadPlan plan = PlanFromService();
  // Keeps the first song alone, so the second shows whether the download stays within the plan.
  plan.entries.resize(1);
  const ShowRecord record = Download(&plan);
  EXPECT_EQ(record.GetIdentifier(), "L-1001");
  // "Getting Show Files..." is absent because the list was given and did not have to be requested.
  EXPECT_EQ(recorder_.statuses, (std::vector<std::string>{"Getting Show Info...", "Getting Show Data..."}));
  const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file((ShowFolder() / "show.key").string());
  EXPECT_EQ(DiskContent(ShowFolder() / "data" / "01.song", "RIDU1", keys, "SONG"), fake_->Show().files[0].content);
  // This song is in the service's list but was not in the plan.
  EXPECT_FALSE(fs::exists(ShowFolder() / "data" / "02.song"));
}

TEST_F(ShowDownloadTest, LaterEntryForTheSameFileWins) {
  ShowFixture show = Songs(0);
  for (int i = 1; i <= 3; ++i) {
    FixtureFile file;
    file.cloudId = "log-" + std::to_string(i);
    file.fileType = "LOG";
    // All three files claim the same target.
    file.recommendedFilename = "Demo.logdata";
    // The seeds give each file its own bytes, so the survivor can be told from the other two.
    file.content = ridu::fake::SyntheticBytes(50000, i);
    ridu::fake::BuildServerForm(file);
    show.files.push_back(file);
  }
  Serve(show);
  fake_->SetFileFault("log-3", FileFault::Drip);  // the last one is also the slowest
  Start();
  Download();
  const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file((ShowFolder() / "show.key").string());
  // A log is stored as RIDU0, so the third key applies; the content must be that of the last entry
  // in the list.
  EXPECT_EQ(DiskContent(ShowFolder() / "Demo.logdata", "RIDU0", keys, "LOG"), show.files[2].content);
}

}  // namespace
}  // namespace ridu::networking
