/*
 * Takes the launcher from its constructor to the program's exit code, on a demo show written
 * afresh for each test and a fake web service. The constructor asks the service for the show's
 * file list: with nothing to fetch the main window opens inside the constructor, otherwise a
 * download window comes first and the main window or an error dialog follows from the event loop.
 * TestFactory chooses how opening the player ends, and StepRunner runs a real event loop where the
 * exit code is the result under test. The launcher borrows the QML engine, so it must be destroyed
 * first.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QtTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_show/demo_show.h"
#include "dialog_controller.h"
#include "editing/edit_controller.h"
#include "fake_web_service/fake_web_service.h"
#include "launcher.h"
#include "musical_app.h"
#include "musical_main_controller.h"
#include "pallado_player_factory.h"
#include "ridu_core/cl_errors.h"
#include "ridu_player_core/interface.h"
#include "ridu_midi/fake_midi_input.h"
#include "ridu_midi/midi_sink_factory.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_pallado2/pallado2_interface.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/player_options.h"
#include "show_downloader_controller.h"
#include "test_support.h"

using ridu::qt::Launcher;

// Registers DownloadPlan with Qt's type system, which addColumn and QFETCH need for the column of
// that type in updateNotice_data().
Q_DECLARE_METATYPE(DownloadPlan)

using test_support::CerrCapture;

namespace {

const char* const kMainWindowTitle = "Pal|lado - Demo Show - Demo Theatre";
const char* const kRepairedNotice = "The show files have been repaired or updated to the latest version.";
const char* const kVersionErrorText = "The show's edits need version 9.0 of the program";

// Exit codes of QCoreApplication::exec() in the tests that run the event loop, beside the program's 0.
constexpr int kWatchdogExit = 101;
// Three codes apart from 0 show how a loop ended: 101 after two minutes in which nothing ended it,
// 102 after a failed check in a step, 7 when a test's own last step found the program still
// running.
constexpr int kStepFailedExit = 102;
constexpr int kStillRunningExit = 7;

// A real edit of the open show (a marker in song 1): the show then has unsaved changes.
void MakeAnEdit(ridu::qt::MusicalMainController& controller) {
  controller.GetEditController()->onRiduMakeEvent(CL::Marker(ridu_demo::DemoBarTick("1", "3"), "Edit", ""));
}

// What the product factory's createPlayer does in a test.
enum class PlayerMode { Product, ChangelogTooNew, Unavailable, Failing };

// The product factory with the product's player on no sound device and no MIDI input, or a player that
// fails as the mode says.
class TestFactory : public ridu::qt::PalladoPlayerFactory {
 public:
  explicit TestFactory(PlayerMode mode) : mode_(mode) {}

  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback> callback) override {
    // The type of the exception decides the launcher's answer: a ChangeLogVersionError gives the
    // "Loading Edits Failed" dialog, a PlayerUnavailableError the "Opening the Show Failed"
    // dialog, and the plain runtime_error goes to the error log and ends the program. The switch
    // has no default, so a compiler can warn of a mode left out.
    switch (mode_) {
      case PlayerMode::ChangelogTooNew: throw CL::ChangeLogVersionError(kVersionErrorText);
      case PlayerMode::Unavailable: throw ridu::PlayerUnavailableError("No player for this product.");
      case PlayerMode::Failing: throw std::runtime_error("The player broke down.");
      case PlayerMode::Product: break;
    }
    // Only Product gets here, as the other modes have thrown. MIDI output goes to a null sink and
    // input comes from a fake, so the result does not hang on the devices of the machine.
    ridu::PlayerOptions options;
    options.sinkFactory = ridu_midi::MakeNullMidiSinkFactory();
    options.midiInputFactory = [] { return std::make_unique<ridu_midi::FakeMidiInput>(); };
    return std::make_unique<ridu::Pallado2Interface>(showFolder.toStdString(),
                                                     playerDataDirectory().toStdString(), std::move(callback),
                                                     std::move(options));
  }

 private:
  const PlayerMode mode_;
};

// Runs steps inside QCoreApplication::exec(), each after the events the previous one caused, so that the
// program's QCoreApplication::exit() ends the loop as it ends the program. A watchdog ends a loop that
// nothing ends; a failed check ends it at once.
class StepRunner : public QObject {
 public:
  explicit StepRunner(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}

  int Exec() {
    // A local timer: its destructor stops it when Exec() returns, so it cannot end a later loop.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kWatchdogExit); });
    watchdog.start(std::chrono::minutes(2));
    // The first step is queued too, because QCoreApplication::exit() does nothing before exec()
    // has started the loop.
    QTimer::singleShot(0, this, &StepRunner::Next_);
    return QCoreApplication::exec();
  }
  size_t StepsRun() const { return done_; }

 private:
  void Next_() {
    // With the steps used up the loop keeps running, and only the program or the watchdog ends it.
    // An empty list of steps therefore just runs the event loop.
    if (done_ == steps_.size()) return;
    // done_ is advanced before the step runs. The next step is queued only after this one returns,
    // so a step that handles events itself is not overtaken by its successor.
    steps_[done_++]();
    // QVERIFY inside a step returns from that lambda alone, so the failure has to be asked for
    // here.
    if (QTest::currentTestFailed()) {
      QCoreApplication::exit(kStepFailedExit);
      return;
    }
    QTimer::singleShot(0, this, &StepRunner::Next_);
  }

  std::vector<std::function<void()>> steps_;
  size_t done_ = 0;
};

ridu::core::DataVector ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ridu::core::DataVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo show as the web service describes it, with its album artwork as the only file.
ridu::fake::ShowFixture DemoFixture(const ridu::core::DataVector& artwork) {
  // The file name is the one init() keeps in artworkPath_. With the bytes on disk as the artwork
  // the update check finds nothing to fetch; with other bytes it finds this one file.
  ridu::fake::ShowFixture show;
  show.customerName = ridu_demo::kDemoCustomerName;
  show.showName = ridu_demo::kDemoShowName;
  show.licenseId = ridu_demo::kDemoIdentifier;
  show.licenseType = "2";
  ridu::fake::FixtureFile file;
  file.cloudId = "c-0001";
  file.fileType = "ARTWORK";
  file.recommendedFilename = "AlbumArtwork.jpg";
  file.etype = "NONE";
  file.content = artwork;
  ridu::fake::BuildServerForm(file);
  show.files.push_back(std::move(file));
  return show;
}

DownloadPlan PlanOf(const std::vector<std::pair<std::string, std::pair<int, int>>>& entries) {
  // An entry {"LOG", {3, 12}} becomes file type LOG with major version 3 and minor version 12. The
  // order is kept, which matters because a later LOG entry replaces an earlier one in the notice.
  DownloadPlan plan;
  for (const auto& [type, version] : entries) {
    DownloadPlanEntry entry;
    entry.fileType = type;
    entry.majorVersion = version.first;
    entry.minorVersion = version.second;
    plan.entries.push_back(entry);
  }
  return plan;
}

QWindow* AsWindow(QObject* object) { return qobject_cast<QWindow*>(object); }

// The visible main windows of the demo show.
int VisibleMainWindows() {
  int count = 0;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && window->title() == kMainWindowTitle) ++count;
  }
  return count;
}

}  // namespace

class LauncherTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;
  QString dataHome_;
  // Set once in initTestCase(); init() deletes this folder with its content and fills it anew
  // before each test row.
  std::string dataFolder_;
  // Read before any test changes the process-wide address, so it is the one the program has
  // without configuration.
  std::string defaultBaseUrl_;
  std::filesystem::path artworkPath_;
  // Declared before the launcher, which is given a raw pointer to it: members are destroyed in
  // reverse order, so the engine outlives the launcher even without cleanup().
  std::unique_ptr<QQmlApplicationEngine> engine_;
  std::unique_ptr<ridu::fake::FakeWebService> service_;
  std::unique_ptr<Launcher> launcher_;

  // The constructor does the update check before it returns, so the service and its faults have to
  // be set up before this call.
  std::unique_ptr<Launcher> MakeLauncher(PlayerMode mode) {
    return std::make_unique<Launcher>(engine_.get(), std::make_unique<TestFactory>(mode), nullptr);
  }

  // A fake web service for the demo show whose album artwork is `artwork`; the program asks it.
  void ServeDemoShow(const ridu::core::DataVector& artwork) {
    // The address set below is process-wide; init() puts the refusing one back before the next
    // test.
    service_ = std::make_unique<ridu::fake::FakeWebService>(DemoFixture(artwork));
    service_->Start();
    ridu::networking::SetApiBaseUrl(service_->BaseUrl());
  }
  // A service whose artwork differs from the one on disk: one file to fetch.
  void ServeUpdatedArtwork() { ServeDemoShow(ridu_demo::MakeAlbumArtworkJpeg("The Updated Demo Show")); }

  QObject* DownloadQmlWindow() const {
    return launcher_->DownloadWindow() ? launcher_->DownloadWindow()->GetQmlObject() : nullptr;
  }

  // A failed check returns from this helper alone; the test is then marked as failed, yet its
  // remaining lines still run.
  void ExpectMainWindowWithoutNotice() {
    QVERIFY(launcher_->MainController() != nullptr);
    QVERIFY(launcher_->DownloadWindow() == nullptr);
    QVERIFY(launcher_->MessageWindow() == nullptr);
    test_support::FlushDeletes();
    QCOMPARE(VisibleMainWindows(), 1);
  }

 private slots:
  void initTestCase() {
    QVERIFY(root_.isValid());
    defaultBaseUrl_ = ridu::networking::GetApiBaseUrl();
    dataHome_ = root_.filePath("data");
    qputenv("XDG_DATA_HOME", dataHome_.toUtf8());
    const TestFactory factory(PlayerMode::Product);
    dataFolder_ = factory.appDataDirectory();
    QCOMPARE(QString::fromStdString(dataFolder_), QDir(dataHome_).filePath("pallado"));
    // The show data and the settings share one folder: the store's show folders are found from either.
    QCOMPARE(factory.playerDataDirectory(), QString::fromStdString(dataFolder_));
  }

  void init() {
    // A connection by signature text that names a missing member only warns.
    QTest::failOnWarning(QRegularExpression("QObject::connect"));
    // Starts from an empty folder: a changes-1.1.logdata or a new artwork file left by an earlier
    // test would change which edits open and what is fetched.
    std::filesystem::remove_all(dataFolder_);
    const ShowRecord demo = ridu_demo::CreateDemoShow(dataFolder_);
    artworkPath_ = std::filesystem::path(demo.GetShowFolder()) / "AlbumArtwork.jpg";
    QVERIFY(std::filesystem::exists(artworkPath_));
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath("qrc:/qt/qml");
    // By default the service refuses connections, so a test that sets up no service opens the show
    // on disk at once, as the "refused connection" row checks.
    ridu::networking::SetApiBaseUrl(ridu::fake::FakeWebService::RefusingBaseUrl());
  }

  void cleanup() {
    // The order matters. The launcher goes first as it uses the engine; QML objects left for
    // deferred deletion are then deleted while the engine still exists; the service goes last, so
    // a download in progress does not lose it before the launcher is gone. Qt Test calls cleanup()
    // after a failed test as well.
    launcher_.reset();
    test_support::FlushDeletes();
    engine_.reset();
    test_support::FlushDeletes();
    service_.reset();
  }

  // --- The update check ---

  void showOnDiskOpensAtOnceWhenNothingIsToBeFetched_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("expectedError");  // on standard error
    // Rows with a whole message end in a line break, so nothing may follow the text on its line.
    // "bad key" gives just the beginning, and an empty text means that no failure of the file list
    // may be reported.
    QTest::newRow("refused connection")
        << "refused" << "Getting file list failed: getallshowfiles: the service could not be reached (Connection refused).\n";
    // Names under .invalid are reserved and do not resolve, so this fails at the name lookup
    // without reaching a server.
    QTest::newRow("unconfigured address")
        << "default" << "Getting file list failed: getallshowfiles: the service could not be reached (host api.ridu.invalid not found).\n";
    QTest::newRow("connection closed")
        << "closed" << "Getting file list failed: getallshowfiles: the server closed the connection (Connection closed).\n";
    QTest::newRow("service error with a message")
        << "error" << "Getting file list failed: The service is resting.\n";
    QTest::newRow("unreadable file list")
        << "unreadable" << "Getting file list failed: The service's answer could not be read.\n";
    QTest::newRow("bad key in the file list") << "bad key" << "Checking the show files failed: ";
    QTest::newRow("files up to date") << "up to date" << "";
  }

  void showOnDiskOpensAtOnceWhenNothingIsToBeFetched() {
    QFETCH(QString, service);
    QFETCH(QString, expectedError);
    if (service == "refused") {
      ridu::networking::SetApiBaseUrl(ridu::fake::FakeWebService::RefusingBaseUrl());
    } else if (service == "default") {
      ridu::networking::SetApiBaseUrl(defaultBaseUrl_);
    } else {
      ServeDemoShow(ReadBytes(artworkPath_));
      if (service == "closed") {
        service_->SetEndpoint("getallshowfiles", ridu::fake::Failing(ridu::fake::ConnectionFault::CloseAtOnce));
      } else if (service == "error") {
        service_->SetEndpoint("getallshowfiles",
                              ridu::fake::Answering(500, "application/json", R"({"message":"The service is resting."})"));
      } else if (service == "unreadable") {
        // The answer is valid JSON with status 200, but "files" is a number and no list, so it
        // fails in the reading and not in the transfer.
        service_->SetEndpoint("getallshowfiles", ridu::fake::Answering(200, "application/json", R"({"files":5})"));
      } else if (service == "bad key") {
        std::string list = service_->FileListJson();
        const size_t key = list.find("\"key\":\"");
        QVERIFY(key != std::string::npos);
        // The text searched for has 7 characters, so the insert falls right after the opening
        // quote of the value: "key":"ab becomes "key":"zzab. The list itself stays valid JSON.
        list.insert(key + 7, "zz");
        service_->SetEndpoint("getallshowfiles", ridu::fake::Answering(200, "application/json", list));
      }
    }
    const ridu::core::DataVector artwork = ReadBytes(artworkPath_);

    std::string errors;
    {
      CerrCapture capture;
      launcher_ = MakeLauncher(PlayerMode::Product);
      errors = capture.Text().toStdString();
    }
    // Opened inside the constructor, before any event loop: no download, no notice.
    if (expectedError.isEmpty()) {
      QVERIFY2(errors.find("Getting file list failed") == std::string::npos, errors.c_str());
    } else {
      QVERIFY2(errors.find(expectedError.toStdString()) != std::string::npos, errors.c_str());
    }
    QVERIFY(launcher_->UpdateNotice().isEmpty());
    ExpectMainWindowWithoutNotice();
    QCOMPARE(ReadBytes(artworkPath_), artwork);
    // The "refused" and "default" rows have no service object. In the others the file list may be
    // asked for, but no file.
    if (service_) QVERIFY(service_->FileRequests().empty());
  }

  void updateCheckSendsTheShowsCredentialsWithTheProductsType() {
    ServeDemoShow(ReadBytes(artworkPath_));
    launcher_ = MakeLauncher(PlayerMode::Product);
    const std::vector<ridu::fake::LoggedRequest> requests = service_->Requests();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(QString::fromStdString(requests[0].path), QString("/v1/getallshowfiles"));
    QCOMPARE(QString::fromStdString(requests[0].query.at("type")), QString("2"));
    const ShowRecordStore store(dataFolder_);
    const ridu::core::DataVector hash = store.GetCurrentShowRecord().GetCredentials().bytes();
    // The hash is sent as the credentials' bytes in lower-case hexadecimal, two digits a byte: the
    // bytes 0x0A 0xFF would be "0aff".
    QCOMPARE(QString::fromStdString(requests[0].query.at("hash")),
             QByteArray(reinterpret_cast<const char*>(hash.data()), static_cast<int>(hash.size())).toHex());
  }

  void updateNotice_data() {
    QTest::addColumn<DownloadPlan>("plan");
    QTest::addColumn<QString>("notice");
    QTest::newRow("nothing") << PlanOf({}) << "";
    QTest::newRow("log") << PlanOf({{"LOG", {3, 12}}}) << "The event log has been updated to version 3.12.";
    QTest::newRow("song") << PlanOf({{"SONG", {1, 0}}}) << kRepairedNotice;
    // An entry other than LOG, here SONG, adds the repair text; with both, the two are joined by
    // "and" into one sentence with a single full stop.
    QTest::newRow("log and song")
        << PlanOf({{"LOG", {3, 12}}, {"SONG", {1, 0}}})
        << "The event log has been updated to version 3.12 and the show files have been repaired or updated to the "
           "latest version.";
    // Position decides, not the version: 2.40 is lower than 3.12 but comes later in the plan.
    QTest::newRow("two logs: the later one") << PlanOf({{"LOG", {3, 12}}, {"LOG", {2, 40}}})
                                             << "The event log has been updated to version 2.40.";
    QTest::newRow("lower-case log is another file") << PlanOf({{"log", {3, 12}}}) << kRepairedNotice;
  }

  void updateNotice() {
    QFETCH(DownloadPlan, plan);
    QFETCH(QString, notice);
    QCOMPARE(Launcher::ComposeUpdateNotice_(plan), notice);
  }

  void productFactoryOpensTheShowFolderWithItsPlayer() {
    ridu::qt::PalladoPlayerFactory factory;
    const ShowRecordStore store(dataFolder_);
    std::unique_ptr<Interface> player =
        factory.createPlayer(QString::fromStdString(store.GetCurrentShowFolderPath().string()), nullptr);
    QVERIFY(player != nullptr);
    QVERIFY(dynamic_cast<ridu::Pallado2Interface*>(player.get()) != nullptr);
    const Interface::SongNames songs = player->GetSongNamesBySongNumber();
    QCOMPARE(songs.size(), size_t(4));
    QCOMPARE(QString::fromStdString(songs.begin()->second), QString("Overture"));
    player->Shutdown();
    player.reset();

    const QString empty = QDir(dataHome_).filePath("no show here");
    QVERIFY(QDir().mkpath(empty));
    // An existing folder without a show is an error and not an empty player.
    QVERIFY_THROWS_EXCEPTION(ridu_engine::ShowLoadError, factory.createPlayer(empty, nullptr));
  }

  // --- The download window ---

  void completedDownloadOpensTheMainWindowWithTheNotice() {
    ServeUpdatedArtwork();
    launcher_ = MakeLauncher(PlayerMode::Product);
    QVERIFY(launcher_->DownloadWindow() != nullptr);
    QVERIFY(launcher_->MainController() == nullptr);
    // The notice is composed from the plan before the download has finished; it is shown later,
    // and only if the download completes.
    QCOMPARE(launcher_->UpdateNotice(), QString(kRepairedNotice));

    QTRY_VERIFY_WITH_TIMEOUT(launcher_->MainController() != nullptr, 60000);
    QVERIFY(launcher_->DownloadWindow() == nullptr);
    // Written into the current show's folder, where the player then read it.
    QCOMPARE(ReadBytes(artworkPath_), service_->Show().files.at(0).content);

    QObject* notice = launcher_->MessageWindow();
    QVERIFY(notice != nullptr);
    QCOMPARE(notice->property("title").toString(), QString("Files Were Updated"));
    QCOMPARE(notice->property("text").toString(), QString(kRepairedNotice));
    QVERIFY(notice->property("visible").toBool());
    QCOMPARE(AsWindow(notice)->transientParent(), AsWindow(launcher_->MainController()->GetQmlObject()));
    test_support::FlushDeletes();
    QCOMPARE(VisibleMainWindows(), 1);
  }

  void abandonedDownloadOpensTheMainWindowWithoutNotice_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("window closed") << "close";
  }

  void abandonedDownloadOpensTheMainWindowWithoutNotice() {
    QFETCH(QString, how);
    ServeUpdatedArtwork();
    // Gate holds back the file's answer until ReleaseGate(), so the cancel falls in the middle of
    // the download on every run.
    service_->SetFileFault("c-0001", ridu::fake::FileFault::Gate);
    launcher_ = MakeLauncher(PlayerMode::Product);
    QVERIFY(service_->WaitForFileRequestsInFlight(1, std::chrono::seconds(60)));

    QObject* window = DownloadQmlWindow();
    QVERIFY(window != nullptr);
    if (how == "cancel") {
      QVERIFY(QMetaObject::invokeMethod(window, "cancel"));
    } else {
      AsWindow(window)->close();
    }
    QTRY_VERIFY(launcher_->DownloadWindow()->IsCancelled());
    // A cancelled download stops waiting for its held file, so the main window opens while the service still
    // holds it.
    QTRY_VERIFY_WITH_TIMEOUT(launcher_->MainController() != nullptr, 60000);
    service_->ReleaseGate();
    ExpectMainWindowWithoutNotice();
  }

  void completionAfterACancelOpensOnceWithoutNotice() {
    ServeUpdatedArtwork();
    service_->SetFileFault("c-0001", ridu::fake::FileFault::Gate);
    launcher_ = MakeLauncher(PlayerMode::Product);
    ridu::qt::ShowDownloaderController* download = launcher_->DownloadWindow();
    QVERIFY(download != nullptr);
    std::promise<void> ended;
    // A direct connection runs the lambda in the thread that emits. This thread blocks in
    // wait_for() below and handles no events, so a queued call would not arrive and the wait would
    // time out.
    connect(download, &ridu::qt::ShowDownloaderController::DownloadEnded, download,
            [&ended] { ended.set_value(); }, Qt::DirectConnection);
    QVERIFY(service_->WaitForFileRequestsInFlight(1, std::chrono::seconds(60)));

    // The user cancels after the download's last look at the cancel flag: the cancel reaches the launcher
    // only after the download completed.
    emit download->Cancelled();
    service_->ReleaseGate();
    QCOMPARE(ended.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The download did complete, with a record to show for it, yet the cancel sent earlier
    // decides: the main window opens without a notice.
    QVERIFY(!download->GetRecord().IsEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(launcher_->MainController() != nullptr, 60000);
    const QPointer<QObject> mainWindow = launcher_->MainController()->GetQmlObject();
    // Delivers what is still queued. If the cancel and the completion each opened a main window,
    // the object would change here.
    QCoreApplication::processEvents();
    QCOMPARE(launcher_->MainController()->GetQmlObject(), mainWindow.data());
    ExpectMainWindowWithoutNotice();
  }

  void acknowledgedFailureOpensTheMainWindowWithoutNotice() {
    ServeUpdatedArtwork();
    service_->SetFileFault("c-0001", ridu::fake::FileFault::NotFound);
    const ridu::core::DataVector artwork = ReadBytes(artworkPath_);
    launcher_ = MakeLauncher(PlayerMode::Product);
    QObject* window = DownloadQmlWindow();
    QVERIFY(window != nullptr);
    QObject* errorDialog = window->findChild<QObject*>("errorDialog");
    QVERIFY(errorDialog != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(errorDialog->property("visible").toBool(), 60000);
    // The launcher waits for the user: the main window must not open before the error is
    // acknowledged.
    QVERIFY(launcher_->MainController() == nullptr);

    QVERIFY(QMetaObject::invokeMethod(errorDialog, "acceptDialog"));
    QTRY_VERIFY(launcher_->MainController() != nullptr);
    ExpectMainWindowWithoutNotice();
    QCOMPARE(ReadBytes(artworkPath_), artwork);
  }

  // --- Failures while the main window opens ---

  void showThatCannotBeOpenedLeavesADialogWhoseDismissalEnds_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("download");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The expected text comes from the launcher's own function, so the test checks that the
    // version error's text reaches the dialog and not the wording around it.
    const QString editsFailed = QString::fromStdString(Launcher::LoadingEditsFailedMessage(kVersionErrorText));
    QTest::newRow("edits too new, at start") << int(PlayerMode::ChangelogTooNew) << false << "Loading Edits Failed"
                                             << editsFailed;
    QTest::newRow("edits too new, after a download")
        << int(PlayerMode::ChangelogTooNew) << true << "Loading Edits Failed" << editsFailed;
    QTest::newRow("no player") << int(PlayerMode::Unavailable) << false << "Opening the Show Failed"
                               << "No player for this product.";
  }

  void showThatCannotBeOpenedLeavesADialogWhoseDismissalEnds() {
    QFETCH(int, mode);
    QFETCH(bool, download);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // Without a download the constructor itself meets the failure; with one it comes later from
    // the event loop. The wait below covers both.
    if (download) ServeUpdatedArtwork();
    launcher_ = MakeLauncher(static_cast<PlayerMode>(mode));
    QTRY_VERIFY_WITH_TIMEOUT(launcher_->MessageWindow() != nullptr, 60000);
    QObject* dialog = launcher_->MessageWindow();
    QVERIFY(launcher_->MainController() == nullptr);
    QCOMPARE(dialog->property("title").toString(), title);
    QCOMPARE(dialog->property("text").toString(), text);
    QVERIFY(dialog->property("visible").toBool());
    test_support::FlushDeletes();
    QCOMPARE(VisibleMainWindows(), 0);
    QVERIFY(launcher_->MainController() == nullptr);

    // The show did not open: the program ends with the status of a failed start.
    StepRunner steps({[&] { QVERIFY(QMetaObject::invokeMethod(launcher_->MessageWindow(), "acceptDialog")); }});
    // The dismissal happens inside exec(), where exit() takes effect; the watchdog's 101 would
    // show that the dialog did not end the program.
    QCOMPARE(steps.Exec(), ridu::qt::kStartFailedExitCode);
  }

  void damagedNewestEditsOpenTheShowWithTheOlderOnesAndSayWhich() {
    const std::filesystem::path folder = artworkPath_.parent_path();
    const ridu::core::DataVector good = ReadBytes(folder / ridu_demo::kDemoChangelogFileName);
    // The first half of a good file, so it begins like a real one and breaks off: of 1001 bytes,
    // 500 are kept.
    const std::string damaged(reinterpret_cast<const char*>(good.data()), good.size() / 2);
    // The temporary stream closes the file at the end of the statement, before the launcher reads
    // it. Version 1.1 follows 1.0, so this file holds the newest edits.
    std::ofstream(folder / "changes-1.1.logdata", std::ios::binary) << damaged;

    launcher_ = MakeLauncher(PlayerMode::Product);
    QVERIFY(launcher_->MainController() != nullptr);
    test_support::FlushDeletes();
    QCOMPARE(VisibleMainWindows(), 1);
    QObject* dialog = launcher_->MessageWindow();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->property("title").toString(), QString("Loading Edits Failed"));
    const QString text = dialog->property("text").toString();
    QVERIFY2(text.contains("\"changes-1.1.logdata\" could not be read"), qPrintable(text));
    QVERIFY2(text.contains("with the edits of \"changes-1.0.logdata\""), qPrintable(text));
    QCOMPARE(QString::fromStdString(launcher_->MainController()->GetPlayer()->GetChangelogFilename()),
             QString("changes-1.0.logdata"));
    QCOMPARE(ReadBytes(folder / "changes-1.1.logdata").size(), damaged.size());

    // Dismissing the message leaves the show open.
    QVERIFY(QMetaObject::invokeMethod(dialog, "acceptDialog"));
    QCoreApplication::processEvents();
    QVERIFY(launcher_->MainController() != nullptr);
    QCOMPARE(VisibleMainWindows(), 1);
  }

  void failureOnTheQueuedPathIsLoggedAndEndsTheProgram() {
    const std::filesystem::path logPath = std::filesystem::path(dataFolder_) / "ridu_dr_error_log.txt";
    { std::ofstream(logPath) << "OLD CONTENT OF AN EARLIER RUN\n"; }
    // The changed artwork forces a download, so the player's failure comes from a queued call
    // after the constructor and cannot reach the constructor's caller as an exception.
    ServeUpdatedArtwork();
    launcher_ = MakeLauncher(PlayerMode::Failing);
    QVERIFY(launcher_->DownloadWindow() != nullptr);

    StepRunner steps({});
    {
      test_support::CerrCapture said;
      QCOMPARE(steps.Exec(), ridu::qt::kStartFailedExitCode);
      // One line names the failure and the log; a show is there, so the demo show is not offered in its place.
      const QString line = said.Text().section('\n', -2, -2);
      // section() with -2 takes the last complete line: "a\nb\n" splits into "a", "b" and an empty
      // piece, and the piece before the last is "b".
      QCOMPARE(line, "Pal|lado could not start: The player broke down. The error log is " +
                         QString::fromStdString(logPath.string()) + ".");
    }
    QVERIFY(launcher_->MainController() == nullptr);
    QVERIFY(launcher_->DownloadWindow() == nullptr);

    std::ifstream in(logPath);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVERIFY(log.find("OLD CONTENT") == std::string::npos);
    QVERIFY2(log.rfind("Tallyvane Error Log\n", 0) == 0, log.c_str());
    QVERIFY(log.find("Application: Pal|lado\n") != std::string::npos);
    QVERIFY(log.find("\tException type: std::runtime_error\n\tException: The player broke down.\n\n") !=
            std::string::npos);
  }

  // --- Closing ---

  void closing_data() {
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QString>("answer");  // "" for no question
    QTest::addColumn<bool>("saveLater");  // the edit bar's save runs after the answer (the block then gone)
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("closePendingAfterAnswer");
    QTest::addColumn<bool>("blockSave");  // a folder stands at the new log's name, so the save fails
    QTest::newRow("no edits: ends without a question") << false << "" << false << 0 << false << false;
    // The names follow the dialog's methods, not its labels: "cancel" is the button Close Without
    // Saving, while "negate" is the button labelled Cancel. Close Without Saving is the one answer
    // here that leaves the close pending.
    QTest::newRow("close without saving") << true << "cancel" << false << 0 << true << false;
    QTest::newRow("save and close saves and ends") << true << "accept" << false << 0 << false << false;
    // A failed save must also drop the pending close. Otherwise the later successful save would
    // end the program with 0 in place of 7.
    QTest::newRow("save and close, save fails: a later save does not end")
        << true << "accept" << true << kStillRunningExit << false << true;
    QTest::newRow("cancel: a later save does not end") << true << "negate" << true << kStillRunningExit << false
                                                        << false;
    QTest::newRow("escape is cancel") << true << "escape" << true << kStillRunningExit << false << false;
    QTest::newRow("frame close: a later save does not end")
        << true << "frame" << true << kStillRunningExit << false << false;
  }

  void closing() {
    QFETCH(bool, unsaved);
    QFETCH(QString, answer);
    QFETCH(bool, saveLater);
    QFETCH(int, exitCode);
    QFETCH(bool, closePendingAfterAnswer);
    QFETCH(bool, blockSave);
    launcher_ = MakeLauncher(PlayerMode::Product);
    ridu::qt::MusicalMainController* controller = launcher_->MainController();
    QVERIFY(controller != nullptr);
    const std::filesystem::path newLog = std::filesystem::path(controller->GetShowFolder()) / "changes-1.1.logdata";
    // Made after the launcher has opened the show, so the folder is not there while the show's
    // edits are being looked up. A folder of that name cannot be opened for writing as a file.
    if (blockSave) std::filesystem::create_directory(newLog);
    QSignalSpy saved(controller, &ridu::qt::MusicalMainController::SaveCompleted);
    if (unsaved) MakeAnEdit(*controller);
    QWindow* mainWindow = AsWindow(controller->GetQmlObject());
    QVERIFY(mainWindow != nullptr);

    QPointer<QObject> question;
    bool saveReported = false;
    std::vector<std::function<void()>> steps;
    steps.push_back([&] { mainWindow->close(); });
    if (!answer.isEmpty()) {
      steps.push_back([&] {
        question = launcher_->SavePromptWindow();
        QVERIFY(question != nullptr);
        QVERIFY(question->property("visible").toBool());
        QCOMPARE(question->property("title").toString(), QString("Unsaved Changes"));
        QCOMPARE(question->property("text").toString(),
                 QString("You have unsaved changes.  If you quit now, they will be lost forever."));
        QCOMPARE(question->property("acceptButtonText").toString(), QString("Save and Close"));
        QCOMPARE(question->property("cancelButtonText").toString(), QString("Close Without Saving"));
        QCOMPARE(question->property("negateButtonText").toString(), QString("Cancel"));
        QVERIFY(launcher_->IsClosePending());
        if (answer == "frame") {
          AsWindow(question)->close();
        } else if (answer == "escape") {
          // The dialog has to be active before Escape is sent, or its key handling might not have
          // the focus.
          AsWindow(question)->requestActivate();
          QVERIFY(QTest::qWaitForWindowActive(AsWindow(question)));
          QTest::keyClick(AsWindow(question), Qt::Key_Escape);
        } else {
          QVERIFY(QMetaObject::invokeMethod(question, answer.toUtf8().constData()));
        }
      });
      steps.push_back([&] {
        test_support::FlushDeletes();
        QVERIFY(question.isNull());
        QCOMPARE(launcher_->IsClosePending(), closePendingAfterAnswer);
        // "Save and Close" reached the save, which could not write the new version.
        const ridu::qt::DialogController* dialog = launcher_->MainController()->CurrentDialog();
        // Stays false when the program ended before this step, and when the save worked; the check
        // after the loop compares it with blockSave.
        saveReported = dialog != nullptr && dialog->GetQmlObject() != nullptr &&
                       dialog->GetQmlObject()->property("title").toString() == "Save Failed";
        if (saveLater) {
          // The operator mends what made the save fail, edits on and saves from the edit bar: a real save.
          if (blockSave) std::filesystem::remove(newLog);
          launcher_->MainController()->GetEditController()->onRiduMakeEvent(
              CL::Marker(ridu_demo::DemoBarTick("1", "4"), "Later", ""));
          launcher_->MainController()->onSaveButton();
        }
      });
    }
    // Reached only if nothing ended the program before. The resulting 7 thus shows that the later
    // save did not close it.
    steps.push_back([] { QCoreApplication::exit(kStillRunningExit); });

    StepRunner runner(std::move(steps));
    QCOMPARE(runner.Exec(), exitCode);
    QCOMPARE(saveReported, blockSave);
    if (answer == "accept") {
      // The save wrote the new version, or failed without a word of success (and the later save wrote it).
      QCOMPARE(std::filesystem::is_regular_file(newLog), !blockSave || saveLater);
      QCOMPARE(saved.count(), blockSave && !saveLater ? 0 : 1);
    }
    if (saveLater) QCOMPARE(saved.count(), 1);
    if (answer.isEmpty()) QVERIFY(question.isNull() && launcher_->SavePromptWindow() == nullptr);
  }

  void secondCloseReplacesTheOpenQuestion() {
    launcher_ = MakeLauncher(PlayerMode::Product);
    MakeAnEdit(*launcher_->MainController());
    QWindow* mainWindow = AsWindow(launcher_->MainController()->GetQmlObject());
    QPointer<QObject> first;
    StepRunner runner({[&] { mainWindow->close(); },
                       [&] {
                         first = launcher_->SavePromptWindow();
                         QVERIFY(first != nullptr);
                         mainWindow->close();
                       },
                       [&] {
                         test_support::FlushDeletes();
                         QVERIFY(first.isNull());
                         QVERIFY(launcher_->SavePromptWindow() != nullptr);
                         QCoreApplication::exit(kStillRunningExit);
                       }});
    QCOMPARE(runner.Exec(), kStillRunningExit);
    // The open question goes with the launcher.
    QPointer<QObject> second = launcher_->SavePromptWindow();
    launcher_.reset();
    // No FlushDeletes() before this check: destroying the launcher has to delete the open question
    // at once.
    QVERIFY(second.isNull());
  }
};

QTEST_MAIN(LauncherTest)
#include "tst_launcher.moc"
