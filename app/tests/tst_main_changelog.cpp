// The main window controller's changelog operations over the demo show, the recording player and the fake
// web service on loopback: local save, save and share, the server's newest log and the manager's picks.
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>

#include "demo_show/demo_show.h"
#include "editing/changelog_manager_controller.h"
#include "editing/edit_controller.h"
#include "ridu_core/ridu_event.h"
#include "dialog_controller.h"
#include "input_dialog_controller.h"
#include "fake_web_service/fake_web_service.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_player_core/interface.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "test_support.h"

using ridu::fake::FakeWebService;
using ridu::qt::MusicalMainController;
namespace fs = std::filesystem;

class MainChangelogTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  std::unique_ptr<FakeWebService> fake_;
  std::string savedBase_;

  MusicalMainController& Open() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    return *controller_;
  }
  static void Flush() {
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
  }
  fs::path Folder() const { return rig_.data->ShowFolder(); }
  QString Title() const {
    const auto* dialog = controller_->CurrentDialog();
    return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
  }
  QString Text() const {
    const auto* dialog = controller_->CurrentDialog();
    return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("text").toString() : QString();
  }
  std::vector<std::string> Logs() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder())) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".logdata")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  size_t Uploads() const {
    size_t n = 0;
    for (const auto& r : fake_->Requests()) n += r.path.ends_with("sendchangelogbyversion") ? 1 : 0;
    return n;
  }
  // The demo log as the service keeps it (plain content), at another version.
  QByteArray ServerContent(uint16_t major, uint16_t minor) const {
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(rig_.data->Record().GetKeyFilePath());
    CL::ChangeLog log((Folder() / "changes-1.0.logdata").string(), rig_.data->Record().GetKeyFilePath());
    log.SetVersion(cmn::RIDUVersion{major, minor});
    const auto bytes = log.SaveToVector(keys.first, keys.third);
    const auto plain = ridu_sec::generic_noinitval_decrypt(bytes.data(), bytes.size(), keys.first, keys.third);
    return QByteArray(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()));
  }

 private slots:
  void initTestCase() { savedBase_ = ridu::networking::GetApiBaseUrl(); }

  void init() {
    rig_.Open();
    ridu::fake::SyntheticShowOptions noLogs;
    noLogs.log = false;
    fake_ = std::make_unique<FakeWebService>(ridu::fake::MakeSyntheticShow(noLogs));
    fake_->Start();
    ridu::networking::SetApiBaseUrl(fake_->BaseUrl());
  }

  void cleanup() {
    controller_.reset();
    Flush();
    rig_.CloseEngine();
    rig_.Close();
    fake_.reset();
    ridu::networking::SetApiBaseUrl(savedBase_);
    ridu::networking::SetRequestTimeout(30000);
  }

  void localSaveCountsFromTheNewestLocalName_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("written");  // empty: refused
    QTest::newRow("after the demo's 1.0") << QStringList{} << "changes-1.1.logdata";
    QTest::newRow("numbers, not text") << QStringList{"a-1.9.logdata", "a-1.10.logdata"} << "changes-1.11.logdata";
    QTest::newRow("names that carry no version")
        << QStringList{"log.logdata", "a-7.logdata", "a-300.1.logdata"} << "changes-1.1.logdata";
    QTest::newRow("the last local minor") << QStringList{"x-1.255.logdata"} << "";
  }

  void localSaveCountsFromTheNewestLocalName() {
    QFETCH(QStringList, extra);
    QFETCH(QString, written);
    MusicalMainController& controller = Open();
    for (const QString& name : extra) std::ofstream(Folder() / name.toStdString()) << "x";
    const std::vector<std::string> before = Logs();
    QSignalSpy saved(&controller, &MusicalMainController::SaveCompleted);
    controller.onSaveButton();
    if (written.isEmpty()) {
      QCOMPARE(Title(), QStringLiteral("Save Failed"));
      QCOMPARE(Text(), QStringLiteral("Local version 1.255 is the last local version of log 1. Share the edits to "
                                      "start a new version."));
      QCOMPARE(saved.count(), 0);
      QCOMPARE(Logs(), before);
      return;
    }
    QCOMPARE(Title(), QStringLiteral("Save Complete"));
    QCOMPARE(Text(), QStringLiteral("These changes are only saved locally and are NOT distributed to your cast. We "
                                    "always recommend sharing changes when possible."));
    QCOMPARE(saved.count(), 1);
    QVERIFY(fs::is_regular_file(Folder() / written.toStdString()));
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), written.toStdString());
  }

  void aSaveThatCannotWriteSaysSo() {
    MusicalMainController& controller = Open();
    fs::create_directory(Folder() / "changes-1.1.logdata");
    QSignalSpy saved(&controller, &MusicalMainController::SaveCompleted);
    controller.onSaveButton();
    QCOMPARE(Title(), QStringLiteral("Save Failed"));
    QCOMPARE(saved.count(), 0);
  }

  void shareStartsAMajorAfterTheServersNewest() {
    fake_->AddLog(2, 0, ServerContent(2, 0), 10);
    fake_->AddLog(5, 0, ServerContent(5, 0), 20);
    MusicalMainController& controller = Open();
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Share Complete"));
    QCOMPARE(Text(), QStringLiteral("Your edits are now available in Pal|lado and Dros|sick."));
    QVERIFY(fs::is_regular_file(Folder() / "changes-6.0.logdata"));
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("6.0"));
    const auto requests = fake_->Requests();
    const auto& upload = requests.back();
    QVERIFY(upload.path.ends_with("sendchangelogbyversion"));
    QCOMPARE(upload.query.at("version_major"), std::string("6"));
    QCOMPARE(upload.query.at("version_minor"), std::string("0"));
    QVERIFY(!upload.query.at("director_code").empty());
    QCOMPARE(upload.query.at("type"), std::string("2"));  // the factory's credential type
    QVERIFY(fake_->Logs().count({6, 0}) == 1);
  }

  void shareFailuresSayWhyAndKeepWhatWasSaved() {
    MusicalMainController& controller = Open();
    // No server list: nothing written, nothing sent.
    fake_->SetEndpoint("getavailablelogs", ridu::fake::Answering(500, "application/json", R"({"message":"down"})"));
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Server Error on Save"));
    QCOMPARE(Text(), QStringLiteral("Failed to get current log on server. Check internet connectivity?"));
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
    controller.onSaveButton();
    QVERIFY(fs::is_regular_file(Folder() / "changes-6.1.logdata"));
  }

  void aHangingUploadEndsAtTheDeadlineAndASecondShareIsIgnored() {
    fake_->AddLog(1, 0, ServerContent(1, 0), 5);
    MusicalMainController& controller = Open();
    ridu::networking::SetRequestTimeout(3000);  // long enough for the other requests on a loaded machine
    fake_->SetEndpoint("sendchangelogbyversion", ridu::fake::Failing(ridu::fake::ConnectionFault::Hang));
    QTimer::singleShot(100, &controller, [&controller] { controller.onSaveAndUploadButton(); });
    controller.onSaveAndUploadButton();
    QCOMPARE(Title(), QStringLiteral("Save and Share Failed"));
    QVERIFY(fs::is_regular_file(Folder() / "changes-1.0.logdata"));
    QCOMPARE(Uploads(), size_t{1});
    QCOMPARE(Logs(), (std::vector<std::string>{"changes-1.0.logdata", "changes-2.0.logdata"}));  // it stays
  }

  void noDirectorCodeSharesNothing() {
    {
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
    QVERIFY(fake_->Requests().empty());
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
  }

  void theManagerLoadsExactlyThePickedLog() {
    MusicalMainController& controller = Open();
    controller.onSaveButton();  // 1.1
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("1.1"));
    controller.ShowChangelogManager_();
    auto manager = controller.GetChangelogManager();
    QVERIFY(manager);
    QCOMPARE(manager->GetLocalModel()->rowCount(), 2);
    QCOMPARE(manager->GetLocalModel()->FileNameAt(0), std::string("changes-1.0.logdata"));
    QSignalSpy attacca(&controller, &MusicalMainController::SignalAttaccaUpdate);
    controller.ChangelogLocalSelected_(0);
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("changes-1.0.logdata"));
    QCOMPARE(attacca.count(), 1);
    Flush();
    QVERIFY(!controller.GetChangelogManager());
    manager.reset();
    Flush();

    // A server pick, and a pick whose link fails.
    fake_->AddLog(3, 0, ServerContent(3, 0), 10);
    controller.ShowChangelogManager_();
    manager = controller.GetChangelogManager();
    QVERIFY(manager);
    QCOMPARE(manager->GetServerModel()->rowCount(), 1);
    fake_->SetEndpoint("getchangeloglinkbyversion", ridu::fake::Answering(404, "application/json", R"({"message":"gone"})"));
    controller.ChangelogServerSelected_(0);
    QCOMPARE(Title(), QStringLiteral("Download Error"));
    QCOMPARE(Text(), QStringLiteral("Log failed to download. gone"));
    fake_->ClearEndpoint("getchangeloglinkbyversion");
    controller.ChangelogServerSelected_(0);
    QCOMPARE(controller.GetPlayer()->GetLogVersion(), std::string("3.0"));
    manager.reset();
    Flush();
  }

  void closingTheManagerWhileItsDownloadHangsIsSafe() {
    fake_->AddLog(3, 0, ServerContent(3, 0), 10);
    MusicalMainController& controller = Open();
    controller.ShowChangelogManager_();
    QVERIFY(controller.GetChangelogManager());
    ridu::networking::SetRequestTimeout(3000);  // long enough for the other requests on a loaded machine
    fake_->SetEndpoint("getchangeloglinkbyversion", ridu::fake::Failing(ridu::fake::ConnectionFault::Hang));
    QObject* window = controller.GetChangelogManager()->GetQmlObject();
    QTimer::singleShot(50, window, [window] { qobject_cast<QWindow*>(window)->close(); });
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
    controller.ChangelogLocalSelected_(0);
    QMetaObject::invokeMethod(controller.GetLoadQuestion()->GetQmlObject(), "accepted");
    QCOMPARE(controller.GetPlayer()->GetChangelogFilename(), std::string("changes-1.0.logdata"));
    QVERIFY(!controller.HasUnsavedChanges());
    Flush();
  }
};

QTEST_MAIN(MainChangelogTest)
#include "tst_main_changelog.moc"
