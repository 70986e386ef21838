// The changelog manager's controller and its list models over a show folder of real changelogs and the fake
// web service on loopback.
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "editing/changelog_manager_controller.h"
#include "fake_web_service/fake_web_service.h"
#include "main_test_support.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "test_support/message_trap.h"

namespace fs = std::filesystem;
using ridu::qt::ChangelogListModel;
using ridu::qt::ChangelogManagerController;

namespace {

// Redirects a stream into a string for as long as the object lives. Captures of the same stream
// must end in reverse order of creation, since each one puts back the buffer it found.
class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(captured_.rdbuf())) {}
  ~StreamCapture() { stream_.rdbuf(old_); }
  std::string Text() const { return captured_.str(); }

 private:
  std::ostream& stream_;
  // Must stay declared ahead of old_: members are initialised in declaration order, and old_'s
  // initialiser already hands this buffer to the stream.
  std::ostringstream captured_;
  std::streambuf* old_;
};

// The marker's text is not stored. Any non-empty marker makes the same change to song "1", so two
// logs with different markers but equal version and time have the same content.
CL::ChangeLog Log(uint16_t major, uint16_t minor, int64_t time, const std::string& marker = {}) {
  CL::ChangeLog log;
  log.SetVersion(cmn::RIDUVersion{major, minor});
  log.SetModificationTime(time);
  if (!marker.empty()) log.GetOrCreateSongLog("1").SetAttacca(1);
  return log;
}

}  // namespace

// Qt Test runs each private slot as a test, with init and cleanup around every one and around
// every data row. Each run therefore gets its own folder, keys, engine and web service.
class ChangelogManagerTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::shared_ptr<ShowRecord> record_;
  // Logs are encrypted with the first and third parts. The second is only written to the key file
  // along with them.
  ridu_sec::ShowKeyData keys_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  std::unique_ptr<ridu::fake::FakeWebService> fake_;
  std::unique_ptr<test_support::MessageTrap> warnings_;
  // The API base URL is global to the process, so the value found at the start is put back after
  // each test.
  std::string savedBase_;

  fs::path Folder() const { return fs::path(record_->GetShowFolder()); }

  void Write(const std::string& name, const CL::ChangeLog& log) {
    log.SaveToFile((Folder() / name).string(), keys_.first, keys_.third);
  }

  // The controller shares record_ with the fixture, so a test can change the show folder after
  // making it. Tests keep it in a local variable, which destroys it before cleanup resets the
  // engine.
  std::unique_ptr<ChangelogManagerController> Make() {
    return std::make_unique<ChangelogManagerController>(engine_.get(), record_, nullptr);
  }

  static void Flush() {
    // processEvents alone doesn't carry out deleteLater calls made outside a running event loop,
    // so the deferred deletes are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

 private slots:
  void initTestCase() {
    // The models show times as local text, and the tests compare that text. With UTC, time 0 reads
    // "Jan 01 1970 12:00 AM" on every machine; tzset makes the C library pick up the change.
    qputenv("TZ", "UTC");
    tzset();
    savedBase_ = ridu::networking::GetApiBaseUrl();
  }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const fs::path folder = fs::path(dir_->path().toStdString()) / "Lakeside-Players_Demo.Show_id";
    fs::create_directories(folder);
    record_ = std::make_shared<ShowRecord>("id", "Demo Show", "Lakeside Players", CredentialType::Pallado,
                                           ShowCredentials(ridu::core::DataVector{1, 2, 3}), 0);
    record_->SetShowFolder(folder.string());
    keys_.first = ridu_sec::GenerateRandomVector(32);
    keys_.second = ridu_sec::GenerateRandomVector(16);
    keys_.third = ridu_sec::GenerateRandomVector(16);
    // The show folder has to be set on the record first, because the key file belongs in it, as
    // show.key. The directory checks below make an exception for that name.
    ridu_sec::write_show_key_file(record_->GetKeyFilePath(), keys_);
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath("qrc:/qt/qml");
    ridu::fake::SyntheticShowOptions noLogs;
    // Without a log of its own, the fake show lists just those a test adds, so row counts can be
    // exact.
    noLogs.log = false;
    fake_ = std::make_unique<ridu::fake::FakeWebService>(ridu::fake::MakeSyntheticShow(noLogs));
    fake_->Start();
    ridu::networking::SetApiBaseUrl(fake_->BaseUrl());
    warnings_ = std::make_unique<test_support::MessageTrap>();
  }

  void cleanup() {
    // Pending deletes run while the engine and the message trap still exist, so that any
    // connection warnings they cause are counted by the check that follows.
    Flush();
    QCOMPARE(warnings_->ConnectWarnings(), QStringList{});
    warnings_.reset();
    engine_.reset();
    fake_.reset();
    ridu::networking::SetApiBaseUrl(savedBase_);
    // The hanging-server test lowers this global timeout to 300 ms, which must not carry over to
    // other tests.
    ridu::networking::SetRequestTimeout(30000);
    dir_.reset();
  }

  void modelSortsDropsDuplicatesAndResetsOnce() {
    ChangelogListModel model;
    // Checks the model's signals and indexes on every change and reports a violation as a test
    // failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    model.ReportAllChanged();
    QCOMPARE(changed.count(), 0);  // an empty model reports nothing
    std::vector<ChangelogListModel::Entry> entries;
    // The versions are given out of order, and the two 1.0 logs are equal apart from their file
    // names. Sorting gives 0.9, 1.0, 1.2, and the first 1.0 given keeps its row.
    entries.push_back({Log(1, 2, 0), "a-1.2.logdata"});
    entries.push_back({Log(0, 9, 0), "a-0.9.logdata"});
    entries.push_back({Log(1, 0, 0), "first-1.0.logdata"});
    entries.push_back({Log(1, 0, 0), "second-1.0.logdata"});
    model.SetEntries(std::move(entries));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.VersionAt(0), std::string("0.9"));
    QCOMPARE(model.VersionAt(1), std::string("1.0"));
    QCOMPARE(model.FileNameAt(1), std::string("first-1.0.logdata"));
    QCOMPARE(model.VersionAt(2), std::string("1.2"));
    // Rows outside the list, here one past the end and -1, give an empty string instead of
    // failing.
    QCOMPARE(model.VersionAt(3), std::string());
    QCOMPARE(model.FileNameAt(-1), std::string());
    QCOMPARE(moved.count(), 0);
    QCOMPARE(model.data(model.index(0), ChangelogListModel::ModifiedRole).toString(),
             QStringLiteral("Jan 01 1970 12:00 AM"));
    // The text is available through the model's own roles only, so the default display role yields
    // an invalid QVariant.
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole), QVariant());
    model.ReportAllChanged();
    QCOMPARE(changed.count(), 1);
    // The second signal argument is the bottom-right index. Row 2 is the last of three, so a
    // single signal covers the whole list.
    QCOMPARE(changed[0][1].toModelIndex().row(), 2);
  }

  void localListSkipsUnreadableFilesAndDuplicates() {
    Write("a-1.0.logdata", Log(1, 0, 10));
    Write("b-1.0.logdata", Log(1, 0, 10));  // equal to a-1.0: one row, named a-1.0
    Write("c-2.1.logdata", Log(2, 1, 20));
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the list is loaded.
    std::ofstream(Folder() / "damaged-3.0.logdata") << "not a changelog";
    std::ofstream(Folder() / "other.txt") << "x";
    auto manager = Make();
    QVERIFY(manager->GetQmlObject());
    // Attached before loading, so that the tester sees the model being filled.
    QAbstractItemModelTester tester(manager->GetLocalModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    StreamCapture err(std::cerr);
    manager->LoadLocalLogs_();
    ChangelogListModel* local = manager->GetLocalModel();
    QCOMPARE(local->rowCount(), 2);
    // Directory listings have no guaranteed order, so which of two equal files names the row must
    // not depend on it.
    QCOMPARE(local->FileNameAt(0), std::string("a-1.0.logdata"));
    QCOMPARE(local->FileNameAt(1), std::string("c-2.1.logdata"));
    QVERIFY2(err.Text().find("damaged-3.0.logdata") != std::string::npos, err.Text().c_str());
    // A folder that doesn't exist is an error passed on to the caller, unlike a damaged file,
    // which is reported on std::cerr and skipped.
    record_->SetShowFolder((Folder() / "missing").string());
    QVERIFY_THROWS_EXCEPTION(fs::filesystem_error, manager->LoadLocalLogs_());
  }

  void serverListIsSortedAndFailuresAreReported() {
    fake_->AddLog(1, 2, "x", 100);
    fake_->AddLog(0, 9, "x", 0);
    fake_->AddLog(1, 0, "x", 50);
    auto manager = Make();
    manager->LoadServerLogs_();
    ChangelogListModel* server = manager->GetServerModel();
    QCOMPARE(server->rowCount(), 3);
    QCOMPARE(server->VersionAt(0), std::string("0.9"));
    QCOMPARE(server->VersionAt(1), std::string("1.0"));
    QCOMPARE(server->VersionAt(2), std::string("1.2"));
    // 100 seconds after the epoch is 12:01:40, shown without the seconds.
    QCOMPARE(server->data(server->index(2), ChangelogListModel::ModifiedRole).toString(),
             QStringLiteral("Jan 01 1970 12:01 AM"));
    QCOMPARE(fake_->Requests().back().query.at("type"), std::string("0"));

    fake_->SetEndpoint("getavailablelogs", ridu::fake::Answering(401, "application/json", R"({"message":"no"})"));
    {
      // The inner scope ends this capture before the next one starts on the same stream.
      StreamCapture out(std::cout);
      manager->LoadServerLogs_();
      QCOMPARE(out.Text(), std::string("Networking Issue: API_UNAUTHORIZED\n"));
    }
    // A failed load clears the three rows from the earlier one, so no outdated list stays on show.
    QCOMPARE(server->rowCount(), 0);
    ridu::networking::SetApiBaseUrl(ridu::fake::FakeWebService::RefusingBaseUrl());
    // A new controller is made after the address changes, so the result doesn't depend on when a
    // controller reads it.
    auto offline = Make();
    StreamCapture out(std::cout);
    offline->LoadServerLogs_();
    const std::string said = out.Text();
    // The wording of a refused connection isn't fixed here, only its shape. The prefix is 18
    // characters and the newline one more, so a size above 19 means some error text, and the only
    // newline must be the last character.
    QVERIFY2(said.rfind("Networking Issue: ", 0) == 0 && said.size() > 19 && said.back() == '\n' &&
                 said.find('\n') == said.size() - 1,
             said.c_str());
  }

  void pruneRemovesOnlyEqualCopies_data() {
    QTest::addColumn<QStringList>("files");  // "name:seconds[:content]", content "x" when not given
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QString>("inUse");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("newer wins") << QStringList{"a-1.0.logdata:100", "b-1.0.logdata:200"} << "" << ""
                                << QStringList{"b-1.0.logdata"};
    QTest::newRow("one part is never touched")
        << QStringList{"x.logdata:1", "a-1.0.logdata:5"} << "" << "" << QStringList{"a-1.0.logdata", "x.logdata"};
    QTest::newRow("versions are separate")
        << QStringList{"a-1.0.logdata:1", "a-1.1.logdata:5"} << "" << ""
        << QStringList{"a-1.0.logdata", "a-1.1.logdata"};
    QTest::newRow("the kept file wins over a newer equal copy")
        << QStringList{"a-1.0.logdata:300", "z-1.0.logdata:100"} << "z-1.0.logdata" << ""
        << QStringList{"z-1.0.logdata"};
    // The newest copy, b at 300, wins, and a stays because it is in use. Only c at 200 is removed.
    QTest::newRow("the file in use stays")
        << QStringList{"a-1.0.logdata:100", "b-1.0.logdata:300", "c-1.0.logdata:200"} << "" << "a-1.0.logdata"
        << QStringList{"a-1.0.logdata", "b-1.0.logdata"};
    // The two 1.0 files differ in content and the kept file is a 2.0, so nothing decides between
    // them and both remain.
    QTest::newRow("other edits of another version stay")
        << QStringList{"a-1.0.logdata:100:mine", "b-1.0.logdata:200", "z-2.0.logdata:50"} << "z-2.0.logdata" << ""
        << QStringList{"a-1.0.logdata", "b-1.0.logdata", "z-2.0.logdata"};
    // Here the kept file has the same version as a differing one, which is renamed rather than
    // deleted. Since backup-1 is already taken it becomes backup-2, and the older backup is left
    // alone.
    QTest::newRow("other edits of the kept version go to a backup")
        << QStringList{"a-1.0.logdata:300:mine", "z-1.0.logdata:100", "a-1.0.logdata.backup-1:1:older"}
        << "z-1.0.logdata" << ""
        << QStringList{"a-1.0.logdata.backup-1", "a-1.0.logdata.backup-2", "z-1.0.logdata"};
  }

  void pruneRemovesOnlyEqualCopies() {
    QFETCH(QStringList, files);
    QFETCH(QString, keep);
    QFETCH(QString, inUse);
    QFETCH(QStringList, left);
    // An hour back keeps every file time in the past, as the largest offset in the table is 300
    // seconds.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::map<QString, std::string> contents;
    for (const QString& f : files) {
      const QStringList parts = f.split(':');
      const fs::path path = Folder() / parts[0].toStdString();
      // Remembered under the original name, so that a renamed file can be compared with what it
      // held before.
      contents[parts[0]] = parts.size() > 2 ? parts[2].toStdString() : "x";
      std::ofstream(path) << contents[parts[0]];
      // Sub-second parts must not count: whole seconds plus a fraction.
      fs::last_write_time(path, base + std::chrono::seconds(parts[1].toInt()) +
                                    std::chrono::milliseconds(parts[0].startsWith('a') ? 900 : 100));
    }
    auto manager = Make();
    const std::vector<ridu::qt::LogBackup> backups = manager->PruneLocalLogs_(keep.toStdString(), inUse.toStdString());
    QStringList remaining;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (name != "show.key") remaining << QString::fromStdString(name);
    }
    // Directory order is unspecified, and the expected lists are written in sorted order.
    remaining.sort();
    QCOMPARE(remaining, left);
    // Every backup holds the bytes of the file it was.
    for (const ridu::qt::LogBackup& b : backups) {
      std::ifstream in(Folder() / b.backup);
      const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      QCOMPARE(held, contents[QString::fromStdString(b.original)]);
    }
    // Only backups made by this call are returned. In the last row two are left and one was there
    // before, so one is expected.
    QCOMPARE(int(backups.size()), int(left.filter(".backup-").size() - files.filter(".backup-").size()));
  }

  void serverLogDownloadsUnderASafeNameOfItsVersion() {
    const ridu::core::DataVector stored = Log(3, 0, 7, "m").SaveToVector(keys_.first, keys_.third);
    // AddLog is given the decrypted bytes, because the fake service keeps a key of its own for
    // each log, read back further down. The download must therefore be encrypted again with the
    // show's keys.
    const ridu_sec::Bytes plain = ridu_sec::generic_noinitval_decrypt(stored.data(), stored.size(), keys_.first, keys_.third);
    fake_->AddLog(3, 0, QByteArray(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size())), 7);
    Write("changes-1.1.logdata", Log(1, 1, 1));
    auto manager = Make();
    manager->LoadServerLogs_();
    QCOMPARE(manager->GetServerModel()->rowCount(), 1);
    // A failing QVERIFY returns from the lambda only. The test is still marked as failed, but its
    // remaining steps run.
    const auto expectLoaded = [&](const std::string& name) {
      // Reading the file through the show's key file shows that it was stored under the show's
      // keys and not the service's.
      const CL::ChangeLog loaded((Folder() / name).string(), record_->GetKeyFilePath());
      QVERIFY(loaded == Log(3, 0, 7, "m"));
      // The .part name is for the download in progress and must be gone once the log has its final
      // name.
      QVERIFY(!fs::exists(Folder() / (name + ".part")));
    };
    {
      StreamCapture out(std::cout);
      const std::string name = manager->DownloadServerLog_(0);
      QCOMPARE(name, std::string("Demo Show-3.0.logdata"));
      expectLoaded(name);
      QCOMPARE(out.Text(), std::string());  // the link is not traced on the console
    }
    // A traversal name stays inside the show folder.
    ridu::fake::ShowFixture show = fake_->Show();
    show.showName = "../../x";
    fake_->SetShow(show);
    const std::string safe = manager->DownloadServerLog_(0);
    // The cleaned name itself isn't fixed, only that it has no slash and still ends with the
    // version.
    QVERIFY2(safe.find('/') == std::string::npos && safe.ends_with("-3.0.logdata"), safe.c_str());
    expectLoaded(safe);
    // A name of another version (or no name) never lands over that version's file.
    const std::string key = ridu::core::convertVecToHex(fake_->Logs().at({3, 0}).key);
    for (const std::string recommended : {"changes-1.1.logdata", "show.logdata", ""}) {
      // A hand-written answer is needed to choose the recommended name. Its link and key are the
      // fake's real ones, so the download itself succeeds and only the name differs.
      fake_->SetEndpoint("getchangeloglinkbyversion",
                         ridu::fake::Answering(200, "application/json",
                                               R"({"result":{"major":3,"minor":0,"update_time":7,"download_link":")" +
                                                   fake_->FileLink("log-3.0") + R"(","key":")" + key +
                                                   R"(","etype":"RIDU1","recommendedFilename":")" + recommended +
                                                   R"("}})"));
      // The three names carry the wrong version, no version and nothing at all. Each is replaced
      // by a name built from the version asked for, and repeated downloads use that same name
      // again.
      QCOMPARE(manager->DownloadServerLog_(0), std::string("server-3.0.logdata"));
      expectLoaded("server-3.0.logdata");
    }
    QCOMPARE(CL::ChangeLog((Folder() / "changes-1.1.logdata").string(), record_->GetKeyFilePath()).GetVersion(),
             (cmn::RIDUVersion{1, 1}));
  }

  void aDamagedOrRefusedDownloadLeavesNoLogBehind() {
    fake_->AddLog(2, 0, "not a changelog", 7);
    Write("Demo Show-2.0.logdata", Log(2, 0, 1, "m"));  // the operator's file of the served name
    // Read before any download, so that the later comparisons show whether the existing file kept
    // its content.
    const CL::ChangeLog mine((Folder() / "Demo Show-2.0.logdata").string(), record_->GetKeyFilePath());
    auto manager = Make();
    manager->LoadServerLogs_();
    try {
      manager->DownloadServerLog_(0);
      QFAIL("no exception");
    } catch (const std::runtime_error& e) {
      QVERIFY2(std::string(e.what()).find("Demo Show-2.0.logdata") != std::string::npos, e.what());
    }
    const auto onlyTheKeyFile = [&] {
      for (const auto& entry : fs::directory_iterator(Folder())) {
        const QString name = QString::fromStdString(entry.path().filename().string());
        // Apart from the key file, only the file that was there beforehand may remain, so a
        // leftover .part or backup fails here too.
        QVERIFY2(name == "show.key" || name == "Demo Show-2.0.logdata", qPrintable(name));
      }
      QVERIFY(CL::ChangeLog((Folder() / "Demo Show-2.0.logdata").string(), record_->GetKeyFilePath()) == mine);
    };
    onlyTheKeyFile();
    // A sound log whose download runs on past the cap is cut off there.
    const ridu::core::DataVector stored = Log(2, 0, 7, "m").SaveToVector(keys_.first, keys_.third);
    const ridu_sec::Bytes plain =
        ridu_sec::generic_noinitval_decrypt(stored.data(), stored.size(), keys_.first, keys_.third);
    // The same version is served again, this time with valid content, so that the size limit is
    // the only reason left to fail.
    fake_->AddLog(2, 0, QByteArray(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size())), 7);
    fake_->SetFileFault("log-2.0", ridu::fake::FileFault::Oversized);
    // The link is fetched directly so that FetchServerLog can be called with a limit of 100000,
    // which DownloadServerLog_ has no parameter for.
    ridu::networking::NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
    api.SetCredentials(record_->GetCredentials(), CredentialType::General);
    const auto link = api.GetChangelogLinkByVersion(2, 0);
    // Checked first because the payload is dereferenced in the call below.
    QVERIFY(link.payload);
    try {
      std::vector<ridu::qt::LogBackup> backups;
      ChangelogManagerController::FetchServerLog(*link.payload, 2, 0, Folder().string(), record_->GetKeyFilePath(),
                                                  backups, 100000);
      QFAIL("no exception");
    } catch (const std::runtime_error& e) {
      const std::string text = e.what();
      QVERIFY2(text.find("Demo Show-2.0.logdata") != std::string::npos && text.find("cap of 100000") != std::string::npos,
               e.what());
    }
    onlyTheKeyFile();
    fake_->SetEndpoint("getchangeloglinkbyversion",
                       ridu::fake::Answering(404, "application/json", R"({"message":"No such version."})"));
    StreamCapture out(std::cout);
    // A refused link is not an exception, unlike a damaged file: the result is an empty name, and
    // the service's message is kept for GetLastLinkError.
    QCOMPARE(manager->DownloadServerLog_(0), std::string());
    QCOMPARE(manager->GetLastLinkError(), std::string("No such version."));
    QVERIFY(out.Text().find("Link was not successfully received.\n") != std::string::npos);
  }

  void windowRelaysPicksAndClosing() {
    Write("a-1.0.logdata", Log(1, 0, 10));
    auto manager = Make();
    QSignalSpy local(manager.get(), &ChangelogManagerController::ChangelogLocalSelected);
    QSignalSpy closing(manager.get(), &ChangelogManagerController::Closing);
    manager->Show();
    auto* window = qobject_cast<QQuickWindow*>(manager->GetQmlObject());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->title(), QStringLiteral("Event Log Manager"));
    StreamCapture out(std::cout);
    // Calls the window's own function with row 0, as a pick in the local list would, and expects
    // it to arrive as one signal from the controller.
    QMetaObject::invokeMethod(window, "loadSelectedLocal", Q_ARG(int, 0));
    QCOMPARE(local.count(), 1);
    QCOMPARE(out.Text(), std::string());
    window->close();
    QCOMPARE(closing.count(), 1);
    // Closing is signalled at once, but the window is deleted later, so GetQmlObject is null only
    // after the deferred deletes have run.
    Flush();
    QVERIFY(!manager->GetQmlObject());
  }

  void closingWhileTheServerHangsIsSafe() {
    fake_->AddLog(1, 0, "x", 0);
    auto manager = Make();
    manager->Show();
    // Limits how long the hanging request can block the test, while leaving the 50 ms timer below
    // time to fire first.
    ridu::networking::SetRequestTimeout(300);
    fake_->SetEndpoint("getchangeloglinkbyversion", ridu::fake::Failing(ridu::fake::ConnectionFault::Hang));
    QSignalSpy closing(manager.get(), &ChangelogManagerController::Closing);
    // The window closes in the middle of the download, which works only because waiting for the
    // reply keeps processing events. With the window as context, the timer is dropped if the
    // window is destroyed first.
    QTimer::singleShot(50, manager->GetQmlObject(), [&] {
      if (auto* w = qobject_cast<QQuickWindow*>(manager->GetQmlObject())) w->close();
    });
    StreamCapture out(std::cout);
    QCOMPARE(manager->DownloadServerLog_(0), std::string());
    // Checked before Flush, so the close must have been handled while the download was still
    // waiting.
    QCOMPARE(closing.count(), 1);
    Flush();
    QVERIFY(!manager->GetQmlObject());
  }
};

// The test class is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(ChangelogManagerTest)
#include "tst_changelog_manager.moc"
