// The main window controller's changelog operations over the demo show, the recording player and the fake
// web service on loopback: local save, save and share, the server's newest log and the manager's picks.
#include <QtGui/QWindow>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>

#include "demo_show/demo_show.h"
#include "editing/changelog_manager_controller.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "ridu_core/ridu_event.h"
#include "dialog_controller.h"
#include "input_dialog_controller.h"
#include "fake_web_service/fake_web_service.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/show_download.h"
#include "ridu_player_core/interface.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using ridu::fake::FakeWebService;
using ridu::qt::MusicalMainController;
namespace fs = std::filesystem;

// Drives the main window controller through local saves, shares, downloads and manager picks, and
// checks the dialog shown, the files in the show folder, the player's loaded log and the requests
// that reached the service. init opens a show folder on disk and points the API base URL at a fake
// service whose log list starts empty. A test then arranges logs on either side and calls Open,
// because the controller loads the newest local log as it is built. Many operations wait for the
// service in a nested event loop, so timers set by a test can act in the middle of them.
class MainChangelogTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  std::unique_ptr<FakeWebService> fake_;
  std::unique_ptr<test_support::MessageTrap> warnings_;
  std::string savedBase_;

  // Called by the tests rather than by init, so that log files and the stored show record can be
  // changed first. The reference is good until cleanup resets controller_.
  MusicalMainController& Open() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    return *controller_;
  }
  // A loop of processEvents calls outside an event loop does not deliver deferred deletes, so
  // those are flushed separately. Checks that the manager or the question is gone rely on both
  // steps.
  static void Flush() {
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
  }
  fs::path Folder() const { return rig_.data->ShowFolder(); }
  // Gives an empty string when there is no dialog or no QML object, so a dialog that never
  // appeared fails the comparison with a readable difference instead of a null access.
  QString Title() const {
    const auto* dialog = controller_->CurrentDialog();
    return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
  }
  QString Text() const {
    const auto* dialog = controller_->CurrentDialog();
    return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("text").toString() : QString();
  }
  // Only names that end in ".logdata" count, so a backup such as "changes-1.1.logdata.backup-1" is
  // left out; Files lists those too. Directory order is unspecified, hence the sort. It compares
  // characters, so "Demo Show-2.0.logdata" comes before "changes-1.0.logdata".
  std::vector<std::string> Logs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder())) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".logdata")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Counts what the service logged, whatever it answered: a refused or hanging upload is counted
  // as well.
  size_t Uploads() const {
    size_t n = 0;
    for (const auto& r : fake_->Requests()) n += r.path.ends_with("sendchangelogbyversion") ? 1 : 0;
    return n;
  }
  ridu_sec::ShowKeyData Keys() const { return ridu_sec::read_show_key_file(rig_.data->Record().GetKeyFilePath()); }
  // The demo log at another version, written under `name` in the show folder.
  void WriteLog(const std::string& name, uint16_t major, uint16_t minor, const std::string& marker = {}) const {
    const ridu_sec::ShowKeyData keys = Keys();
    CL::ChangeLog log((Folder() / "changes-1.0.logdata").string(), rig_.data->Record().GetKeyFilePath());
    log.SetVersion(cmn::RIDUVersion{major, minor});
    if (!marker.empty()) log.GetOrCreateSongLog("1").SetAttacca(1);
    log.SaveToFile((Folder() / name).string(), keys.first, keys.third);
  }
  // Parses the file with the show's keys, so two results can be compared as logs; Bytes is for
  // checks that a file was left exactly as it was.
  CL::ChangeLog ReadLog(const std::string& name) const {
    return CL::ChangeLog((Folder() / name).string(), rig_.data->Record().GetKeyFilePath());
  }
  // A file that cannot be opened reads as empty, so take the bytes to compare with while the file
  // is known to exist.
  QByteArray Bytes(const std::string& name) const {
    QFile file(QString::fromStdString((Folder() / name).string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Matches ".logdata" anywhere in the name, which brings in the numbered backups that Logs skips.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder())) {
      const std::string name = e.path().filename().string();
      if (name.find(".logdata") != std::string::npos) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Needs Open first. The marker goes through the edit controller as an event, so the log gains
  // real content and the controller has something unsaved to ask about or share.
  void MakeAnEdit() {
    controller_->GetEditController()->onRiduMakeEvent(CL::Marker(ridu_demo::DemoBarTick("1", "3"), "Edit", ""));
    QVERIFY(controller_->HasUnsavedChanges());
  }
  // Reads the text from the QML panel, so it checks what the operator sees and not only the
  // player's state.
  QString LogLabel() const {
    QObject* panel = controller_->GetEditController()->GetQmlObject();
    return panel ? panel->property("logVersionText").toString() : QString();
  }
  // The demo log as the service keeps it (plain content), at another version.
  // ServerContent as the program reads it after a download.
  CL::ChangeLog ReadServed(uint16_t major, uint16_t minor) const {
    const QByteArray plain = ServerContent(major, minor);
    const ridu_sec::ShowKeyData keys = Keys();
    const auto bytes = ridu_sec::generic_noinitval_encrypt(reinterpret_cast<const uint8_t*>(plain.constData()),
                                                           static_cast<size_t>(plain.size()), keys.first, keys.third);
    return CL::ChangeLog(bytes, keys.first, keys.third);
  }
  // SaveToVector gives encrypted bytes, so they are decrypted again with the same two keys to get
  // the plain form. The source is changes-1.0.logdata as it is at the time of the call; a test
  // that changes or removes that file must ask for its content beforehand.
  QByteArray ServerContent(uint16_t major, uint16_t minor) const {
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(rig_.data->Record().GetKeyFilePath());
    CL::ChangeLog log((Folder() / "changes-1.0.logdata").string(), rig_.data->Record().GetKeyFilePath());
    log.SetVersion(cmn::RIDUVersion{major, minor});
    const auto bytes = log.SaveToVector(keys.first, keys.third);
    const auto plain = ridu_sec::generic_noinitval_decrypt(bytes.data(), bytes.size(), keys.first, keys.third);
    return QByteArray(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()));
  }

 private slots:
  // The base URL is process-wide and init overwrites it, so the first value is kept here once and
  // put back by each cleanup.
  void initTestCase() { savedBase_ = ridu::networking::GetApiBaseUrl(); }

  void init() {
    rig_.Open();
    ridu::fake::SyntheticShowOptions noLogs;
    // With no log on the service, a test sees just the versions it adds with AddLog, and a test
    // that adds none gets an empty list.
    noLogs.log = false;
    fake_ = std::make_unique<FakeWebService>(ridu::fake::MakeSyntheticShow(noLogs));
    fake_->Start();
    ridu::networking::SetApiBaseUrl(fake_->BaseUrl());
    // Installed last, so it listens to the test body and the controller's teardown and not to the
    // set-up above.
    warnings_ = std::make_unique<test_support::MessageTrap>();
  }

  // The order matters. The controller goes first because it was built on the rig's engine and
  // factory, and its deferred deletes run while the trap still listens, so connect warnings raised
  // during teardown fail the test too. The engine, the rig and the service follow once nothing
  // uses them.
  void cleanup() {
    controller_.reset();
    Flush();
    QCOMPARE(warnings_->ConnectWarnings(), QStringList{});
    warnings_.reset();
    rig_.CloseEngine();
    rig_.Close();
    fake_.reset();
    ridu::networking::SetApiBaseUrl(savedBase_);
    // Some tests shorten the timeout to 3000 ms to reach the deadline quickly; without this the
    // next test would inherit it.
    ridu::networking::SetRequestTimeout(30000);
  }

  // Each row gives the files to remove or add and the name the save should write. The saved name
  // begins with "changes-" whatever the newest file's own prefix is.
  void localSaveCountsFromTheNewestLocalName_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("written");  // empty: refused
    QTest::newRow("after the demo's 1.0") << QStringList{} << "changes-1.1.logdata";
    // With nothing to count from, the count starts at 0.0, so the first save is 0.1.
    QTest::newRow("no log at all") << QStringList{"-changes-1.0.logdata"} << "changes-0.1.logdata";
    // Compared as numbers, 1.10 is above 1.9 and the save becomes 1.11. Compared as text, 1.9
    // would win and the save would land on 1.10, a version already taken.
    QTest::newRow("numbers, not text") << QStringList{"a-1.9.logdata", "a-1.10.logdata"} << "changes-1.11.logdata";
    // None of these sets a version: the first has no number, the second has no minor part and 300
    // is above the largest part, 255. The demo's 1.0 stays the newest, so 1.1 follows.
    QTest::newRow("names that carry no version")
        << QStringList{"log.logdata", "a-7.logdata", "a-300.1.logdata"} << "changes-1.1.logdata";
    // 255 is the highest minor, so 1.256 cannot exist. The save is refused instead of rolling over
    // to 2.0, since a new major comes from sharing.
    QTest::newRow("the last local minor") << QStringList{"x-1.255.logdata"} << "";
  }

  void localSaveCountsFromTheNewestLocalName() {
    QFETCH(QStringList, extra);
    QFETCH(QString, written);
    // "-name" removes a file before the show opens; the other names are written after.
    for (const QString& name : extra) {
      if (name.startsWith('-')) fs::remove(Folder() / name.mid(1).toStdString());
    }
    MusicalMainController& controller = Open();
    for (const QString& name : extra) {
      // The content is not a log. Writing these after Open keeps the controller from loading them,
      // and the save must then take the next version from the names alone.
      if (!name.startsWith('-')) std::ofstream(Folder() / name.toStdString()) << "x";
    }
    const std::vector<std::string> before = Logs();
    QSignalSpy saved(&controller, &MusicalMainController::SaveCompleted);
    controller.onSaveButton();
    if (written.isEmpty()) {
      QCOMPARE(Title(), QStringLiteral("Save Failed"));
      QCOMPARE(Text(), QStringLiteral("Local version 1.255 is the last local version of log 1. Share the edits to "
                                      "start a new version."));
      // A refused save must not signal completion, and the folder must be as it was, with no
      // half-made file.
      QCOMPARE(saved.count(), 0);
      QCOMPARE(Logs(), before);
      return;
    }
    QCOMPARE(Title(), QStringLiteral("Save Complete"));
    QCOMPARE(Text(), QStringLiteral("These changes are only saved locally and are NOT distributed to your cast. We "
                                    "always recommend sharing changes when possible."));
    QCOMPARE(saved.count(), 1);
    QVERIFY(fs::is_regular_file(Folder() / written.toStdString()));
    // The player moves on to the file just written, so later operations count from the saved
    // version.
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), written.toStdString());
  }

  void aSaveThatCannotWriteSaysSo() {
    MusicalMainController& controller = Open();
    // A directory occupies the name the save is about to use, so the file cannot be created. The
    // version scan has to pass over it: if it counted as a local 1.1, the save would go to 1.2 and
    // succeed.
    fs::create_directory(Folder() / "changes-1.1.logdata");
    QSignalSpy saved(&controller, &MusicalMainController::SaveCompleted);
    controller.onSaveButton();
    QCOMPARE(Title(), QStringLiteral("Save Failed"));
    QCOMPARE(saved.count(), 0);
  }

  // The next major comes from the server's newest log, not from the local one: with 2.0 and 5.0 on
  // the service and 1.0 here, the share is 6.0. Its minor is 0, as minors are used for local
  // saves.
  void shareStartsAMajorAfterTheServersNewest() {
    fake_->AddLog(2, 0, ServerContent(2, 0), 10);
    fake_->AddLog(5, 0, ServerContent(5, 0), 20);
    MusicalMainController& controller = Open();
    MakeAnEdit();
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Share Complete"));
    // A share clears both marks. After loading a local minor version, by contrast, the upload mark
    // stays set.
    QVERIFY(!controller.GetEditModel()->GetNeedsSave());
    QVERIFY(!controller.GetEditModel()->GetNeedsUpload());
    QCOMPARE(LogLabel(), QStringLiteral("Log v6.0"));
    QCOMPARE(Text(), QStringLiteral("Your edits are now available in Pal|lado and Dros|sick."));
    QVERIFY(fs::is_regular_file(Folder() / "changes-6.0.logdata"));
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("6.0"));
    const auto requests = fake_->Requests();
    // Refers into the local `requests`, which must stay alive for the checks below. The upload is
    // the last request a share makes, so it is at the back.
    const auto& upload = requests.back();
    QVERIFY(upload.path.ends_with("sendchangelogbyversion"));
    QCOMPARE(upload.query.at("version_major"), std::string("6"));
    QCOMPARE(upload.query.at("version_minor"), std::string("0"));
    QVERIFY(!upload.query.at("director_code").empty());
    QCOMPARE(upload.query.at("type"), std::string("2"));  // the factory's credential type
    QVERIFY(fake_->Logs().count({6, 0}) == 1);
  }

  // The shared file's modification time is set when the share ends, after the upload was answered; the log
  // it came from keeps its time.
  void theSharedFileIsTouchedAfterTheUpload() {
    fake_->AddLog(1, 0, ServerContent(1, 0), 5);
    MusicalMainController& controller = Open();
    MakeAnEdit();
    const fs::file_time_type original = fs::last_write_time(Folder() / "changes-1.0.logdata");
    // The 600 ms delay separates the two moments: a file time from the first write falls before
    // the upload arrived, and a touch after the answer falls at least about 600 ms behind it.
    fake_->SetEndpoint("sendchangelogbyversion", ridu::fake::Failing(ridu::fake::ConnectionFault::Delay, 600));
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Share Complete"));
    const ridu::fake::LoggedRequest upload = fake_->Requests().back();
    QVERIFY(upload.path.ends_with("sendchangelogbyversion"));
    // The file was written before the upload was sent; the touch follows the answer's delay.
    const auto uploadArrived =
        std::chrono::system_clock::now() - (std::chrono::steady_clock::now() - upload.time);
    const fs::file_time_type shared = fs::last_write_time(Folder() / "changes-2.0.logdata");
    const auto touchedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(shared) - uploadArrived);
    // 50 ms below the delay, to allow for rounding and clock differences. A file never touched
    // again would give a negative value here.
    QVERIFY2(touchedAfter >= std::chrono::milliseconds(550), qPrintable(QString::number(touchedAfter.count())));
    QVERIFY(shared <= fs::file_time_type::clock::now());
    QVERIFY(fs::last_write_time(Folder() / "changes-1.0.logdata") == original);
  }

  void shareFailuresSayWhyAndKeepWhatWasSaved() {
    MusicalMainController& controller = Open();
    // No server list: nothing written, nothing sent.
    fake_->SetEndpoint("getavailablelogs", ridu::fake::Answering(500, "application/json", R"({"message":"down"})"));
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Server Error on Save"));
    QCOMPARE(Text(), QStringLiteral("Failed to get current log on server. Check internet connectivity?"));
    // The list is asked for before anything is written, so a failure there leaves no new version
    // in the folder.
    QCOMPARE(Logs(), std::vector<std::string>{"changes-1.0.logdata"});
    QCOMPARE(Uploads(), size_t{0});
    // A refused upload: the new local version stays and the next local save counts from it.
    fake_->ClearEndpoint("getavailablelogs");
    fake_->AddLog(5, 0, ServerContent(5, 0), 20);
    fake_->SetEndpoint("sendchangelogbyversion", ridu::fake::Answering(400, "application/json", R"({"message":"no"})"));
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Save and Share Failed"));
    QCOMPARE(Text(), QStringLiteral("The edits failed to upload. Upload returned an error."));
    QVERIFY(fs::is_regular_file(Folder() / "changes-6.0.logdata"));
    // The newest local log is now the 6.0 kept from the failed share, so this save is 6.1. Had the
    // failure removed that file, the save would have been 1.1. The upload endpoint still refuses,
    // which a local save does not notice.
    controller.onSaveButton();
    QVERIFY(fs::is_regular_file(Folder() / "changes-6.1.logdata"));
  }

  // The first click returns only when the request deadline passes. The second click is made from a
  // timer that runs in the nested event loop of the first, which is the one moment when a share is
  // already under way.
  void aHangingUploadEndsAtTheDeadlineAndASecondShareIsIgnored() {
    fake_->AddLog(1, 0, ServerContent(1, 0), 5);
    MusicalMainController& controller = Open();
    // Long enough for the server list on a loaded machine; the upload itself never gets an answer.
    ridu::networking::SetRequestTimeout(3000);
    fake_->SetEndpoint("sendchangelogbyversion", ridu::fake::Failing(ridu::fake::ConnectionFault::Hang));
    // The second click comes once the upload hangs at the service; meanwhile the edit bar says what it waits for.
    QObject* editBar = controller.GetEditController()->GetQmlObject()->property("editBarControl").value<QObject*>();
    QVERIFY(editBar);
    QCOMPARE(editBar->property("busyText").toString(), QString());
    bool clickedAgain = false;
    QString busyWhileHanging;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &controller, [&] {
      // Until the upload has been logged, the share may still be fetching the server list, and a
      // click then would test an earlier stage.
      if (Uploads() == 0) return;
      // Stopped before the second click: if that click did wait in an event loop of its own, a
      // running timer would click again from inside it.
      poll.stop();
      clickedAgain = true;
      busyWhileHanging = editBar->property("busyText").toString();
      controller.onSaveAndUploadButton();
    });
    poll.start();
    controller.onSaveAndUploadButton();
    // No events are processed between the share's return and this check, so a true value proves
    // the second click came while the first share was still waiting.
    QVERIFY(clickedAgain);
    QCOMPARE(busyWhileHanging, QStringLiteral("Sharing edits..."));
    QCOMPARE(editBar->property("busyText").toString(), QString());
    QCOMPARE(Title(), QStringLiteral("Save and Share Failed"));
    QVERIFY(fs::is_regular_file(Folder() / "changes-1.0.logdata"));
    // One upload in total shows that the second click sent nothing, and the log list below shows
    // that it wrote nothing.
    QCOMPARE(Uploads(), size_t{1});
    QCOMPARE(Logs(), (std::vector<std::string>{"changes-1.0.logdata", "changes-2.0.logdata"}));  // it stays
  }

  // Major 255 is the last one, so a share after it would need 256. It is refused before a file is
  // written or an upload is sent.
  void theServersLastMajorEndsSharing() {
    fake_->AddLog(255, 0, ServerContent(255, 0), 10);
    MusicalMainController& controller = Open();
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Save and Share Failed"));
    QCOMPARE(Text(), QStringLiteral("The server's log versions are used up."));
    QCOMPARE(Logs(), std::vector<std::string>{"changes-1.0.logdata"});
    QCOMPARE(Uploads(), size_t{0});
  }

  void aSharedLogComesBackWithTheSameEvents() {
    // The service knows the show's log keys, as the demo's service mode does.
    ridu::fake::ShowFixture show = fake_->Show();
    const ridu_sec::ShowKeyData keys = Keys();
    show.logKey1 = keys.first;
    show.logKey3 = keys.third;
    fake_->SetShow(show);
    fake_->AddLog(1, 0, ServerContent(1, 0), 5);
    MusicalMainController& controller = Open();
    MakeAnEdit();
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Share Complete"));
    const CL::ChangeLog shared = ReadLog("changes-2.0.logdata");
    QVERIFY(!(shared == ReadLog("changes-1.0.logdata")));  // the edit is in it
    // With the local 2.0 gone, the comparison at the end can only be met by what the service
    // returned. `shared` was read beforehand and does not depend on the file.
    fs::remove(Folder() / "changes-2.0.logdata");
    controller.GetLatestLogClicked_();
    QCOMPARE(Title(), QStringLiteral("Download successful"));
    QCOMPARE(Text(), QStringLiteral("Log version 2.0 has been downloaded."));
    // A log that the service names itself arrives as the show's name plus the version, whereas the
    // shared file was written as changes-2.0.logdata.
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("Demo Show-2.0.logdata"));
    QVERIFY(ReadLog("Demo Show-2.0.logdata") == shared);
  }

  void noDirectorCodeSharesNothing() {
    {
      // The record is changed and saved before Open, and the store's scope ends there, so the
      // controller starts from the record without a code.
      ShowRecordStore store(rig_.factory->appDataDirectory());
      ShowRecord record = store.GetCurrentShowRecord();
      record.SetDirectorCode(ShowCredentials());
      store.SetCurrentRecord(record);
      store.Save();
    }
    MusicalMainController& controller = Open();
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Save and Share Failed"));
    QCOMPARE(Text(), QStringLiteral("This show has no director code, so its edits cannot be shared. Save them "
                                    "locally."));
    QCOMPARE(Logs(), std::vector<std::string>{"changes-1.0.logdata"});
    // Not even the server list is requested: the director code is checked before any contact with
    // the service.
    QVERIFY(fake_->Requests().empty());
  }

  void aDownloadedShowKeepsItsDirectorCodeForSharing() {
    // The demo show served as itself (its record names it), downloaded over the folder it came from.
    const ShowRecord stored = ShowRecordStore(rig_.factory->appDataDirectory()).GetCurrentShowRecord();
    QVERIFY(!stored.GetDirectorCode().empty());
    // A second service takes over the base URL for this test, so the requests are read from
    // `served` and not from fake_. cleanup puts the saved URL back.
    FakeWebService served(ridu::fake::LoadShowFolder(Folder().string()));
    served.Start();
    ridu::networking::SetApiBaseUrl(served.BaseUrl());
    auto callbacks = std::make_shared<ridu::networking::DownloadCallbacks>();
    callbacks->statusCallback = [](std::string) {};
    callbacks->failureCallback = [](std::string) {};
    callbacks->progressCallback = [](std::string, uint64_t, uint64_t) {};
    callbacks->totalSizeCallback = [](long) {};
    // The parent of the app data directory is the download root, which makes the download land on
    // the show folder being served.
    const std::string root = fs::path(rig_.factory->appDataDirectory()).parent_path().string();
    const ShowRecord downloaded = ridu_download::PerformShowDownload(
        stored.GetCredentials(), callbacks, nullptr, root, stored.GetCredentialType(), nullptr);
    QCOMPARE(downloaded.GetIdentifier(), stored.GetIdentifier());
    QVERIFY(downloaded.GetDirectorCode() == stored.GetDirectorCode());

    MusicalMainController& controller = Open();
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Share Complete"));
    const auto requests = served.Requests();
    QVERIFY(requests.back().path.ends_with("sendchangelogbyversion"));
    const auto& code = stored.GetDirectorCode().bytes();
    // The code travels as hex text in the query, so the stored bytes are converted the same way
    // before comparing.
    QCOMPARE(requests.back().query.at("director_code"), ridu::core::convertVecToHex(code));
  }

  void theServersNewestLogIsDownloadedAndLoaded() {
    fake_->AddLog(2, 0, ServerContent(2, 0), 10);
    MusicalMainController& controller = Open();
    QSignalSpy loaded(&controller, &MusicalMainController::ChangeLogLoaded);
    controller.GetLatestLogClicked_();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("2.0"));
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("Demo Show-2.0.logdata"));
    // A damaged one leaves no log behind and names the file.
    fake_->AddLog(3, 0, "damaged", 20);
    controller.GetLatestLogClicked_();
    QCOMPARE(Title(), QStringLiteral("Download Error"));
    QVERIFY2(Text().startsWith("Log failed to download. ") && Text().contains("Demo Show-3.0.logdata"),
             qPrintable(Text()));
    QCOMPARE(Logs(), (std::vector<std::string>{"Demo Show-2.0.logdata", "changes-1.0.logdata"}));
    // So does one whose download runs on past 64 MiB.
    fake_->AddLog(4, 0, ServerContent(4, 0), 30);
    fake_->SetFileFault("log-4.0", ridu::fake::FileFault::Oversized);
    controller.GetLatestLogClicked_();
    QCOMPARE(Title(), QStringLiteral("Download Error"));
    // 64 MiB is 64 * 1024 * 1024 = 67108864 bytes, the figure the message quotes.
    QVERIFY2(Text().contains("Demo Show-4.0.logdata") && Text().contains("cap of 67108864 bytes"), qPrintable(Text()));
    QCOMPARE(Logs(), (std::vector<std::string>{"Demo Show-2.0.logdata", "changes-1.0.logdata"}));
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("Demo Show-2.0.logdata"));
  }

  // The service names its version 1.1 after the operator's own saved 1.1, which holds other edits: the served
  // log takes the name, the operator's file moves to a numbered backup outside the version scans, and only
  // byte-equal duplicates are pruned. Both ways of fetching a server log behave alike.
  void aServedLogNeverReplacesADifferentSavedLog_data() {
    QTest::addColumn<bool>("fromManager");
    QTest::newRow("Download Latest Log") << false;
    QTest::newRow("Load Selected") << true;
  }

  // Three cases meet in one folder: files of the served version with other content, which become
  // backups; a byte-equal copy, which is pruned; and a different log of another version, which is
  // left alone. The fetch runs twice to show that repeating it changes nothing.
  void aServedLogNeverReplacesADifferentSavedLog() {
    QFETCH(bool, fromManager);
    WriteLog("changes-1.1.logdata", 1, 1, "attacca");  // the operator's saved edits
    WriteLog("Mine-1.1.logdata", 1, 1, "attacca");     // the same edits under another name of that version
    WriteLog("old-1.0.logdata", 1, 0, "attacca");      // another version with other edits: not this download's
    // The last argument fixes the served file name so that it collides with the operator's file.
    // Without it the download would be called "Demo Show-1.1.logdata".
    fake_->AddLog(1, 1, ServerContent(1, 1), 10, "changes-1.1.logdata");
    MusicalMainController& controller = Open();
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("changes-1.1.logdata"));
    // The bytes are taken before the fetch, since afterwards this name holds the served log.
    const QByteArray mine = Bytes("changes-1.1.logdata");
    const QByteArray original = Bytes("changes-1.0.logdata");
    const QByteArray old = Bytes("old-1.0.logdata");
    fs::copy_file(Folder() / "changes-1.0.logdata", Folder() / "copy-1.0.logdata");  // a byte-equal duplicate
    // Version 1.0's newest file is the show's own: the prune keeps it.
    const auto shows = fs::last_write_time(Folder() / "changes-1.0.logdata");
    // The order by time is the show's own 1.0, then the copy 10 s older, then old-1.0 20 s older.
    // The copy goes because it equals a newer file; old-1.0 is older still, but its bytes differ,
    // so it stays.
    fs::last_write_time(Folder() / "copy-1.0.logdata", shows - std::chrono::seconds(10));
    fs::last_write_time(Folder() / "old-1.0.logdata", shows - std::chrono::seconds(20));

    const auto fetch = [&] {
      if (!fromManager) {
        controller.GetLatestLogClicked_();
        return;
      }
      controller.ShowChangelogManager_();
      QVERIFY(controller.GetChangelogManager());
      // Row 0 is the one log on the service.
      controller.ChangelogServerSelected_(0);
      Flush();
    };
    fetch();
    QCOMPARE(Title(), QStringLiteral("Download successful"));
    QVERIFY2(Text().contains("\"changes-1.1.logdata\" differed from the downloaded log and was kept as "
                             "\"changes-1.1.logdata.backup-1\"") &&
                 Text().contains("\"Mine-1.1.logdata.backup-1\""),
             qPrintable(Text()));
    // copy-1.0.logdata is missing from the list because it was pruned. The capital M sorts first.
    QCOMPARE(Files(), (std::vector<std::string>{"Mine-1.1.logdata.backup-1", "changes-1.0.logdata",
                                                "changes-1.1.logdata", "changes-1.1.logdata.backup-1",
                                                "old-1.0.logdata"}));
    QCOMPARE(Bytes("changes-1.1.logdata.backup-1"), mine);
    QCOMPARE(Bytes("Mine-1.1.logdata.backup-1"), mine);
    QCOMPARE(Bytes("changes-1.0.logdata"), original);
    QCOMPARE(Bytes("old-1.0.logdata"), old);
    QVERIFY(ReadLog("changes-1.1.logdata") == ReadServed(1, 1));
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("changes-1.1.logdata"));
    // The file name is the same before and after the download, so it cannot show that the player
    // reloaded; comparing the log in memory does.
    QVERIFY(controller.GetPlayer()->GetChangeLogEditor()->GetChangeLog() == ReadServed(1, 1));

    // The same log again: equal bytes replace nothing that matters and make no backup.
    fetch();
    // A backup made without need would appear here as an extra name such as
    // "changes-1.1.logdata.backup-2".
    QCOMPARE(Files(), (std::vector<std::string>{"Mine-1.1.logdata.backup-1", "changes-1.0.logdata",
                                                "changes-1.1.logdata", "changes-1.1.logdata.backup-1",
                                                "old-1.0.logdata"}));
    Flush();
  }

  void aDownloadWaitsForTheUnsavedEditsQuestion() {
    WriteLog("changes-1.1.logdata", 1, 1, "attacca");
    fake_->AddLog(1, 1, ServerContent(1, 1), 10, "changes-1.1.logdata");
    MusicalMainController& controller = Open();
    const QByteArray mine = Bytes("changes-1.1.logdata");
    MakeAnEdit();
    controller.GetLatestLogClicked_();
    QVERIFY(controller.GetLoadQuestion());
    // Raises the window's own signal by name, which answers the question without a click.
    QMetaObject::invokeMethod(controller.GetLoadQuestion()->GetQmlObject(), "cancelled");
    Flush();
    // The question comes before any contact with the service, so cancelling leaves no request and
    // no changed file.
    QVERIFY(fake_->Requests().empty());
    QCOMPARE(Files(), (std::vector<std::string>{"changes-1.0.logdata", "changes-1.1.logdata"}));
    QCOMPARE(Bytes("changes-1.1.logdata"), mine);
  }

  // A service whose list is empty or lags makes Share write a version that exists here: the file there is
  // kept as a backup with its bytes, and the dialog says where.
  void shareKeepsALocalFileOfTheSharedVersion_data() {
    QTest::addColumn<int>("serverMajor");  // 0: an empty list
    QTest::addColumn<QString>("local");
    // An empty list counts as major 0, so the share is 1.0, the name of the show's own log.
    QTest::newRow("empty list: the show's own 1.0") << 0 << "changes-1.0.logdata";
    // A list that ends at 1.0 leads to 2.0, which is already saved here.
    QTest::newRow("lagging list: a saved 2.0") << 1 << "changes-2.0.logdata";
  }

  void shareKeepsALocalFileOfTheSharedVersion() {
    QFETCH(int, serverMajor);
    QFETCH(QString, local);
    if (serverMajor > 0) fake_->AddLog(serverMajor, 0, ServerContent(serverMajor, 0), 10);
    if (local != "changes-1.0.logdata") WriteLog(local.toStdString(), 2, 0, "attacca");
    MusicalMainController& controller = Open();
    // Taken before the share, because the shared log then occupies this name and the old bytes are
    // found only under the backup name.
    const QByteArray before = Bytes(local.toStdString());
    MakeAnEdit();
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Share Complete"));
    const std::string backup = local.toStdString() + ".backup-1";
    QVERIFY2(Text().contains(QString::fromStdString("\"" + local.toStdString() +
                                                    "\" differed from the shared log and was kept as \"" + backup +
                                                    "\"")),
             qPrintable(Text()));
    QCOMPARE(Bytes(backup), before);
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), local.toStdString());
    QVERIFY(Bytes(local.toStdString()) != before);
    QCOMPARE(Uploads(), size_t{1});
  }

  void theManagerLoadsExactlyThePickedLog() {
    MusicalMainController& controller = Open();
    controller.onSaveButton();  // 1.1
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("1.1"));
    controller.ShowChangelogManager_();
    auto manager = controller.GetChangelogManager();
    QVERIFY(manager);
    // The rows run from the oldest version up: row 0 is 1.0 and row 1 is the 1.1 just saved. Row 0
    // is picked below while 1.1 is loaded, so falling back to the newest log would show.
    QCOMPARE(manager->GetLocalModel()->rowCount(), 2);
    QCOMPARE(manager->GetLocalModel()->FileNameAt(0), std::string("changes-1.0.logdata"));
    QSignalSpy attacca(&controller, &MusicalMainController::SignalAttaccaUpdate);
    controller.ChangelogLocalSelected_(0);
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("changes-1.0.logdata"));
    QCOMPARE(attacca.count(), 1);
    Flush();
    QVERIFY(!controller.GetChangelogManager());
    // The test's own handle outlives the controller's; it is released before another manager is
    // opened.
    manager.reset();
    Flush();

    // A server pick, and a pick whose link fails.
    fake_->AddLog(3, 0, ServerContent(3, 0), 10);
    // The list is fetched when the window opens, so the manager is opened again to see the log
    // just added.
    controller.ShowChangelogManager_();
    manager = controller.GetChangelogManager();
    QVERIFY(manager);
    QCOMPARE(manager->GetServerModel()->rowCount(), 1);
    fake_->SetEndpoint("getchangeloglinkbyversion", ridu::fake::Answering(404, "application/json", R"({"message":"gone"})"));
    controller.ChangelogServerSelected_(0);
    QCOMPARE(Title(), QStringLiteral("Download Error"));
    // "gone" is the message from the service's 404 answer, passed on to the operator.
    QCOMPARE(Text(), QStringLiteral("Log failed to download. gone"));
    fake_->ClearEndpoint("getchangeloglinkbyversion");
    // The failed pick left the window open and its rows usable, so the same row works once the
    // link can be fetched.
    controller.ChangelogServerSelected_(0);
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("3.0"));
    manager.reset();
    Flush();
  }

  // The file names are chosen to trip a text match: "3.12.logdata" is also the tail of
  // "x-13.12.logdata", so a lookup by version text could load the wrong file. Ordered as numbers
  // the rows are 1.0, 3.12, 13.12; as text, 13.12 would come before 3.12.
  void aLocalPickLoadsItsOwnFileAndSetsTheMarks() {
    WriteLog("x-13.12.logdata", 13, 12);
    WriteLog("y-3.12.logdata", 3, 12, "attacca");
    MusicalMainController& controller = Open();  // opens the newest, 13.12
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("x-13.12.logdata"));
    controller.ShowChangelogManager_();
    auto manager = controller.GetChangelogManager();
    QVERIFY(manager);
    const auto* local = manager->GetLocalModel();
    QCOMPARE(local->rowCount(), 3);
    QCOMPARE(local->VersionAt(1), std::string("3.12"));
    QSignalSpy loaded(&controller, &MusicalMainController::ChangeLogLoaded);
    controller.ChangelogLocalSelected_(1);
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("y-3.12.logdata"));
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!controller.GetEditModel()->GetNeedsSave());
    QVERIFY(controller.GetEditModel()->GetNeedsUpload());  // a minor version is not shared
    QCOMPARE(LogLabel(), QStringLiteral("Log v3.12"));
    manager.reset();
    Flush();
    QVERIFY(!controller.GetChangelogManager());

    // A row whose file went away loads nothing, and the window stays.
    controller.ShowChangelogManager_();
    manager = controller.GetChangelogManager();
    QCOMPARE(manager->GetLocalModel()->FileNameAt(0), std::string("changes-1.0.logdata"));
    // Removed after the rows were read, so row 0 still names a file that no longer exists.
    fs::remove(Folder() / "changes-1.0.logdata");
    {
      // The failure is reported on the error stream and not by a load, so the capture covers just
      // this pick.
      test_support::CerrCapture err;
      controller.ChangelogLocalSelected_(0);
      QVERIFY2(err.Text().contains("changes-1.0.logdata"), qPrintable(err.Text()));
    }
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("y-3.12.logdata"));
    Flush();
    QVERIFY(controller.GetChangelogManager());
    manager.reset();
  }

  void closingTheManagerWhileItsDownloadHangsIsSafe() {
    fake_->AddLog(3, 0, ServerContent(3, 0), 10);
    MusicalMainController& controller = Open();
    controller.ShowChangelogManager_();
    QVERIFY(controller.GetChangelogManager());
    ridu::networking::SetRequestTimeout(3000);  // long enough for the other requests on a loaded machine
    fake_->SetEndpoint("getchangeloglinkbyversion", ridu::fake::Failing(ridu::fake::ConnectionFault::Hang));
    QObject* window = controller.GetChangelogManager()->GetQmlObject();
    // Fires 50 ms into the pick, well before the 3000 ms deadline, so the window closes while the
    // download is waiting. The window is the timer's context, so the call is dropped if the window
    // is already destroyed.
    QTimer::singleShot(50, window, [window] { qobject_cast<QWindow*>(window)->close(); });
    // Returns when the request times out, by which time the window that made the pick has been
    // closed. The result must still be reported, with the player left on 1.0.
    controller.ChangelogServerSelected_(0);
    QCOMPARE(Title(), QStringLiteral("Download Error"));
    Flush();
    QVERIFY(!controller.GetChangelogManager());
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("1.0"));
  }

  void aPickWithUnsavedEditsAsksFirst() {
    MusicalMainController& controller = Open();
    controller.onSaveButton();  // 1.1
    controller.ShowChangelogManager_();
    // The edit is made with the manager already open, so the question has to depend on the state
    // at the time of the pick.
    controller.GetEditController()->onRiduMakeEvent(CL::Marker(ridu_demo::DemoBarTick("1", "3"), "Edit", ""));
    controller.ChangelogLocalSelected_(0);
    QVERIFY(controller.GetLoadQuestion());
    QObject* question = controller.GetLoadQuestion()->GetQmlObject();
    QCOMPARE(question->property("title").toString(), QStringLiteral("Load Another Log"));
    QCOMPARE(question->property("text").toString(), QStringLiteral("Edits that are not saved will be lost."));
    QMetaObject::invokeMethod(question, "cancelled");
    Flush();
    QVERIFY(!controller.GetLoadQuestion());
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("changes-1.1.logdata"));
    // Cancelling kept the manager and its rows, so the same pick can be made again and asks again.
    controller.ChangelogLocalSelected_(0);
    QMetaObject::invokeMethod(controller.GetLoadQuestion()->GetQmlObject(), "accepted");
    // Accepting does not load at once: the load runs later from the event loop, so the check
    // retries.
    QTRY_COMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("changes-1.0.logdata"));
    QVERIFY(!controller.HasUnsavedChanges());
    Flush();
  }

  // The question's "Load" pressed as the operator presses it, then the server's log downloaded and loaded:
  // the download waits for the service in a nested event loop, where the question's window is deleted, so
  // the load must not run inside the button's own handler. Both ways to a server log ask the same question.
  void loadPressedOnTheUnsavedEditsQuestionDownloadsAndLoads_data() {
    QTest::addColumn<bool>("fromManager");
    QTest::newRow("Download Latest Log") << false;
    QTest::newRow("Load Selected") << true;
  }

  // The click is a real mouse event on the real button, so the load is started from the button's
  // handler just as in use; emitting "accepted" directly would not exercise that path.
  void loadPressedOnTheUnsavedEditsQuestionDownloadsAndLoads() {
    QFETCH(bool, fromManager);
    fake_->AddLog(3, 0, ServerContent(3, 0), 10);
    MusicalMainController& controller = Open();
    QSignalSpy attacca(&controller, &MusicalMainController::SignalAttaccaUpdate);
    if (fromManager) {
      controller.ShowChangelogManager_();
      QVERIFY(controller.GetChangelogManager());
      QCOMPARE(controller.GetChangelogManager()->GetServerModel()->rowCount(), 1);
    }
    MakeAnEdit();
    if (fromManager) {
      // What the window's "Load Selected" emits with the server row chosen.
      QVERIFY(QMetaObject::invokeMethod(controller.GetChangelogManager()->GetQmlObject(), "loadSelectedServer",
                                        Q_ARG(int, 0)));
    } else {
      controller.GetLatestLogClicked_();
    }
    QTRY_VERIFY(controller.GetLoadQuestion() != nullptr);
    auto* question = qobject_cast<QQuickWindow*>(controller.GetLoadQuestion()->GetQmlObject());
    QVERIFY(question != nullptr);
    // A window that is not yet exposed may not take the click, so the test waits for it.
    QVERIFY(QTest::qWaitForWindowExposed(question));
    auto* load = question->findChild<QQuickItem*>("acceptButton");
    QVERIFY(load != nullptr);
    QCOMPARE(load->property("text").toString(), QStringLiteral("Load"));
    // Clicks the middle of the button. Its position is local to the item, so it is mapped to the
    // scene, whose coordinates match the window's.
    QTest::mouseClick(question, Qt::LeftButton, Qt::NoModifier,
                      load->mapToScene(QPointF(load->width() / 2, load->height() / 2)).toPoint());

    QTRY_COMPARE(controller.GetPlayer()->GetLogVersion(), std::string("3.0"));
    QVERIFY(!controller.HasUnsavedChanges());
    QTRY_VERIFY(controller.GetLoadQuestion() == nullptr);
    // The two routes end differently: a manager pick announces the attacca update once and closes
    // the manager, while the direct download reports success in a dialog.
    if (fromManager) {
      QTRY_COMPARE(attacca.count(), 1);
      QTRY_VERIFY(!controller.GetChangelogManager());
    } else {
      QCOMPARE(Title(), QStringLiteral("Download successful"));
    }
    Flush();
  }
};

QTEST_MAIN(MainChangelogTest)
#include "tst_main_changelog.moc"
