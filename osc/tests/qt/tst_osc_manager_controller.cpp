// The OSC manager's controller over the demo show: what the window gets, what OK hands over and what it
// refuses, the destinations list's rows and their release with the window, and the QLab export into folders
// good and bad.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QtTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_test_support.h"
#include "osc/network_list_model.h"
#include "osc/osc_address.h"
#include "osc/osc_manager_controller.h"
#include "osc/osc_settings.h"
#include "ridu_core/cl_editor.h"
#include "test_support.h"

using ridu::qt::OscManagerController;

namespace {

// One oscSettingsUpdated signal. The signal passes its networks by reference, so the list is
// copied here to outlive the emission.
struct Emission {
  ridu::osc::OscSettings settings;
  CL::NetworkPathVectorT networks;
};

// A player whose song list fails: the export fails while the document is built.
class FailingSongsPlayer : public main_test::RecordingInterface {
 public:
  using RecordingInterface::RecordingInterface;
  // The player is shared by all tests, so cleanup() switches this off again.
  bool fail = false;
  SongNames GetSongNamesBySongNumber() override {
    if (fail) throw std::runtime_error("The song list is not readable.");
    return RecordingInterface::GetSongNamesBySongNumber();
  }
};

// A file that cannot be opened reads as empty, so comparing it with expected content fails without
// a separate check.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The rig and the player are made once for all tests; each test builds its own controller, usually
// through Open(), and works on the window, the model or the slots. What the controller signals is
// collected in emitted_ and errors_, which cleanup() empties.
class OscManagerControllerTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::shared_ptr<FailingSongsPlayer> player_;
  // Works on the rig's QML engine, so it has to be gone before the rig closes.
  std::unique_ptr<OscManagerController> controller_;
  std::vector<Emission> emitted_;
  std::vector<std::pair<std::string, std::string>> errors_;

  QObject* Window() const { return controller_->GetQmlObject(); }
  ridu::NetworkListModel& Model() const { return *controller_->GetNetworkModel(); }
  // A null player means the shared one, so Open() cannot build a controller without a player; the
  // test that needs this constructs the controller itself.
  void Open(ridu::osc::OscSettings settings = {}, std::shared_ptr<Interface> player = {}) {
    controller_ = std::make_unique<OscManagerController>(rig_.engine.get(), settings,
                                                         player ? player : std::shared_ptr<Interface>(player_),
                                                         nullptr);
    QVERIFY(Window() != nullptr);
    connect(controller_.get(), &OscManagerController::oscSettingsUpdated, this,
            [this](ridu::osc::OscSettings settings, CL::NetworkPathVectorT& networks) {
              // Runs inside the emission because the connection is direct: once okay has returned,
              // emitted_ is already filled and no test has to wait.
              emitted_.push_back({settings, networks});
            },
            Qt::DirectConnection);
    connect(controller_.get(), &OscManagerController::error, this,
            [this](std::string message, std::string title) { errors_.emplace_back(message, title); });
  }
  QString ErrorText() const { return Window()->property("errorText").toString(); }
  // Returns what the export wrote to std::cerr; an empty string means that it reported nothing.
  QString Export(const QString& folderUrl) {
    test_support::CerrCapture cerr;
    controller_->exportQLab_(folderUrl);
    return cerr.Text();
  }

 private slots:
  void initTestCase() {
    rig_.Open();
    rig_.factory->SetOscEnable(true);
    // The rig must be open by now, since the player takes its folders, options and log from it.
    player_ = std::make_shared<FailingSongsPlayer>(rig_.data->ShowFolder().string(),
                                                  rig_.factory->playerDataDirectory().toStdString(),
                                                  rig_.factory->rig.Options(), rig_.factory->log);
  }

  void cleanup() {
    controller_.reset();
    // The controller only posts its window's deletion. Running it here keeps a window of one test
    // from living on into the next.
    test_support::FlushDeletes();
    emitted_.clear();
    errors_.clear();
    player_->fail = false;
  }

  void cleanupTestCase() {
    // Released before the rig closes, because it was built from the rig's data and log.
    player_.reset();
    rig_.Close();
  }

  void windowShowsTheSettingsAndThePlayersDestinations() {
    Open(ridu::osc::OscSettings(false, 9100));
    QCOMPARE(Window()->property("title").toString(), QString("OSC Manager"));
    QCOMPARE(Window()->property("visible").toBool(), false);
    // The window holds the port as text, exactly as a user edits it, so the number 9100 is
    // compared as a string.
    QCOMPARE(Window()->property("oscListenPortString").toString(), QString("9100"));
    QCOMPARE(Window()->property("oscEnabled").toBool(), false);
    QCOMPARE(Window()->property("networkModel").value<QObject*>(), static_cast<QObject*>(&Model()));
    QVERIFY(Window()->property("fieldChecks").value<QObject*>() != nullptr);
    QCOMPARE(Model().rowCount(), 1);
    QCOMPARE(Model().dataStr(0, "first").toString(), QString("Lighting desk"));
    QCOMPARE(Model().dataStr(0, "second").toString(), QString("127.0.0.1:53000, UDP"));
  }

  void okUnchangedHandsBackTheSameStateAndHides() {
    // A TCP record reads back as UDP: cues go over UDP only.
    const CL::NetworkPathVectorT before = player_->GetNetworks();
    CL::NetworkPathVectorT networks = before;
    networks.push_back(CL::NetworkPath("Desk 2", "desk2", "::1", 9000, CL::NetworkPath::kTransportTcp));
    // The model takes the player's list when the controller is built, so the TCP record has to be
    // there before Open(). The player gets its old list back right after, which also shows that
    // the window works on its own copy.
    player_->GetChangeLogEditor()->UpdateNetworks(networks);
    Open(ridu::osc::OscSettings(true, 55037));
    player_->GetChangeLogEditor()->UpdateNetworks(before);
    Window()->setProperty("visible", true);
    // Adds a third row at index 2 and removes it again: an edit that is undone must leave the list
    // equal to the one read.
    Model().AddNetwork(std::make_shared<ridu::NetworkItem>());
    QVERIFY(Model().removeRows(2, 1));
    QVERIFY(QMetaObject::invokeMethod(Window(), "okay"));
    QCOMPARE(emitted_.size(), size_t(1));
    QCOMPARE(emitted_[0].settings, ridu::osc::OscSettings(true, 55037));
    networks[1].SetTransport(CL::NetworkPath::kTransportUdp);
    QCOMPARE(emitted_[0].networks, networks);
    QCOMPARE(Window()->property("visible").toBool(), false);
  }

  // Each text fails in its own way: no digits, nothing at all, the reserved port 0, a number
  // beyond 16 bits, a valid number with a tail, a sign.
  void badListenPortIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("not a number") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("too large") << "70000";
    QTest::newRow("trailing letters") << "8000x";
    QTest::newRow("negative") << "-5";
  }
  void badListenPortIsRefused() {
    QFETCH(QString, text);
    Open();
    Window()->setProperty("visible", true);
    Window()->setProperty("oscListenPortString", text);
    QVERIFY(QMetaObject::invokeMethod(Window(), "okay"));
    // A refused OK hands nothing over and leaves the window open, so that the text can be
    // corrected.
    QVERIFY(emitted_.empty());
    QCOMPARE(ErrorText(), ridu::osc::ParsePort(text).error);
    // Needed beside the comparison above, which two empty strings would pass as well.
    QVERIFY(!ErrorText().isEmpty());
    QCOMPARE(Window()->property("visible").toBool(), true);
    // Mended, it goes through and the message goes.
    Window()->setProperty("oscListenPortString", " 9001 ");
    // The spaces around 9001 are ignored, and the earlier message is cleared by the successful OK.
    QVERIFY(QMetaObject::invokeMethod(Window(), "okay"));
    QCOMPARE(emitted_.size(), size_t(1));
    QCOMPARE(emitted_[0].settings.oscListenPort, 9001);
    QCOMPARE(ErrorText(), QString());
  }

  // New ids start from the row count. With one row the first is NETWORK1, with two rows the next
  // is NETWORK2. Then row 1 is renamed NETWORK3, so with three rows the search has to step on to
  // NETWORK4.
  void newDestinationsGetFreeIdsAndEditsReplaceTheirRow() {
    Open();
    // Goes through the window, which also proves that its createNetwork reaches the controller;
    // the following calls use the slot directly.
    QVERIFY(QMetaObject::invokeMethod(Window(), "createNetwork", Q_ARG(QString, "10.0.0.5"), Q_ARG(int, 8000),
                                      Q_ARG(QString, "udp"), Q_ARG(QString, "Sound desk")));
    QCOMPARE(Model().rowCount(), 2);
    QCOMPARE(Model().dataStr(1, "networkId").toString(), QString("NETWORK1"));
    controller_->onCreateNetwork_("10.0.0.6", 8001, "udp", "Video");
    QCOMPARE(Model().dataStr(2, "networkId").toString(), QString("NETWORK2"));
    // The row count is taken: the next free number.
    controller_->onEditNetwork_(1, "10.0.0.5", 8000, "udp", "Sound desk", "NETWORK3");
    controller_->onCreateNetwork_("10.0.0.7", 8002, "udp", "Spare");
    QCOMPARE(Model().dataStr(3, "networkId").toString(), QString("NETWORK4"));

    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    // The address is stored without its surrounding spaces. A transport chosen here stays TCP up
    // to the handover, unlike one read from the player's records, which becomes UDP.
    QVERIFY(QMetaObject::invokeMethod(Window(), "editNetwork", Q_ARG(int, 2), Q_ARG(QString, " ::1 "), Q_ARG(int, 9100),
                                      Q_ARG(QString, "tcp"), Q_ARG(QString, "Video 2"), Q_ARG(QString, "video")));
    // Without this signal a view would go on showing the old row.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(Model().dataStr(2, "second").toString(), QString("::1:9100, TCP"));
    QVERIFY(QMetaObject::invokeMethod(Window(), "okay"));
    QCOMPARE(emitted_.size(), size_t(1));
    const CL::NetworkPathVectorT& out = emitted_[0].networks;
    QCOMPARE(out.size(), size_t(4));
    QCOMPARE(out[1], CL::NetworkPath("Sound desk", "NETWORK3", "10.0.0.5", 8000));
    QCOMPARE(out[2], CL::NetworkPath("Video 2", "video", "::1", 9100, CL::NetworkPath::kTransportTcp));
  }

  void refusedDestinationsChangeNothing_data() {
    QTest::addColumn<int>("index");  // -1: a new destination
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    // The ports are plain int, so 70000 and 65536 reach the check as they are instead of wrapping
    // round to a valid 16-bit number. 65536 is the first value that does not fit.
    QTest::newRow("create, short address") << -1 << "10.0.0" << 8000;
    QTest::newRow("create, host name") << -1 << "desk.local" << 8000;
    QTest::newRow("create, port too large") << -1 << "10.0.0.1" << 70000;
    QTest::newRow("create, port zero") << -1 << "10.0.0.1" << 0;
    QTest::newRow("edit, unspecified address") << 0 << "0.0.0.0" << 8000;
    QTest::newRow("edit, port too large") << 0 << "10.0.0.1" << 65536;
  }
  void refusedDestinationsChangeNothing() {
    QFETCH(int, index);
    QFETCH(QString, ip);
    QFETCH(int, port);
    Open();
    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&Model(), &QAbstractItemModel::rowsInserted);
    if (index < 0) {
      controller_->onCreateNetwork_(ip, port, "udp", "Refused");
    } else {
      controller_->onEditNetwork_(index, ip, port, "udp", "Refused", "lights");
    }
    // Refusal must come before the model is touched: no row inserted for a create, none changed
    // for an edit.
    QVERIFY(changed.isEmpty() && inserted.isEmpty());
    QVERIFY(!ErrorText().isEmpty());
    QVERIFY(QMetaObject::invokeMethod(Window(), "okay"));
    // A refusal does not block a later OK, which hands over the list as the player gave it. at(0)
    // throws if nothing was emitted.
    QCOMPARE(emitted_.at(0).networks, player_->GetNetworks());
  }

  // The list has one row, so -1 and 1 are the nearest indexes outside it. Unlike a bad address,
  // they are ignored without a message.
  void editOutsideTheListDoesNothing() {
    Open();
    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    controller_->onEditNetwork_(-1, "10.0.0.1", 8000, "udp", "X", "x");
    controller_->onEditNetwork_(1, "10.0.0.1", 8000, "udp", "X", "x");
    QVERIFY(changed.isEmpty());
    QCOMPARE(ErrorText(), QString());
  }

  void createdThenDeletedNeverReachesTheOwner() {
    Open();
    controller_->onCreateNetwork_("10.0.0.9", 8000, "udp", "Temporary");
    QCOMPARE(Model().rowCount(), 2);
    // As the window's Delete does it.
    QVERIFY(Model().removeRows(1, 1));
    // A row beyond the end is refused with false and the list stays as it is.
    QVERIFY(!Model().removeRows(5, 1));
    QVERIFY(QMetaObject::invokeMethod(Window(), "okay"));
    QCOMPARE(emitted_.at(0).networks, player_->GetNetworks());
  }

  // The model has to live as long as the window that shows it, not just as long as the controller.
  // QPointer turns null when its object is deleted, which makes both lifetimes visible here.
  void listGoesWithTheWindowAfterTheController() {
    Open();
    QPointer<QObject> window = Window();
    QPointer<ridu::NetworkListModel> model = controller_->GetNetworkModel();
    controller_.reset();
    // The window's deletion is only posted: the list it shows is still there.
    QVERIFY(!window.isNull() && !model.isNull());
    QCOMPARE(model->rowCount(), 1);
    test_support::FlushDeletes();
    QVERIFY(window.isNull() && model.isNull());
  }

  // In a URL a bare hash starts the fragment, so a wrongly read folder "a b#c" would be cut to "a
  // b". The encoded form also carries the space as %20, which must be decoded before the path is
  // used.
  void exportWritesThePatchIntoTheFolder_data() {
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<bool>("fullyEncoded");
    QTest::newRow("plain") << "plain" << false;
    QTest::newRow("space and hash") << "a b#c" << false;
    QTest::newRow("space and hash, encoded") << "a b#c" << true;
  }
  void exportWritesThePatchIntoTheFolder() {
    QFETCH(QString, folderName);
    QFETCH(bool, fullyEncoded);
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(folderName);
    QVERIFY(QDir().mkpath(folder));
    const QUrl url = QUrl::fromLocalFile(folder);
    Open();
    const QString file = QDir(folder).filePath("qlab_network_patch_definition.qlabnetwork");
    QFile earlier(file);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    // Longer than the export, so a write without truncation would leave a tail of x behind.
    earlier.write(QByteArray(20000, 'x'));
    earlier.close();
    QCOMPARE(Export(fullyEncoded ? url.toString(QUrl::FullyEncoded) : url.toString()), QString());
    QVERIFY(errors_.empty());
    // The second export replaces the first (and the longer earlier file) whole.
    QCOMPARE(Export(url.toString()), QString());
    QFile golden(QStringLiteral(OSC_TEST_DATA_DIR "/qlab_first_song_1.qlabnetwork"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(ReadAll(file), golden.readAll());
    // Hidden files are listed too: no temporary file may stay beside the export.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"qlab_network_patch_definition.qlabnetwork"});
  }

  void failedExportIsReportedAndLeavesAnEarlierFileWhole_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a local folder") << "smb";
    QTest::newRow("folder is a file") << "file";
    QTest::newRow("player fails") << "player";
    QTest::newRow("no player") << "none";
  }
  // Every kind must give one error signal and one line on std::cerr with the same reason. For the
  // player and none kinds the folder itself is good and already holds an export, so the old file
  // survives only if it is not touched before the new document is complete.
  void failedExportIsReportedAndLeavesAnEarlierFileWhole() {
    QFETCH(QString, kind);
    QTemporaryDir home;
    const QString earlierFile = QDir(home.path()).filePath("qlab_network_patch_definition.qlabnetwork");
    QFile earlier(earlierFile);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier export");
    earlier.close();
    QString folderUrl = QUrl::fromLocalFile(home.path()).toString();
    std::string expected;
    if (kind == "smb") {
      folderUrl = "smb://server/share";
      expected = "is not a folder on this computer";
    } else if (kind == "file") {
      // A plain file stands where the folder should be, so nothing can be created below it.
      const QString notAFolder = QDir(home.path()).filePath("plain file");
      QFile plain(notAFolder);
      QVERIFY(plain.open(QIODevice::WriteOnly));
      plain.close();
      folderUrl = QUrl::fromLocalFile(notAFolder).toString();
      expected = "could not be created";
    } else if (kind == "player") {
      // Set before Open(): the window must open without the song list, and only the export runs
      // into the failure.
      player_->fail = true;
      expected = "The song list is not readable.";
    } else {
      expected = "QLab File Writer has no data to write.";
    }
    if (kind == "none") {
      controller_ = std::make_unique<OscManagerController>(rig_.engine.get(), ridu::osc::OscSettings(), nullptr, nullptr);
      connect(controller_.get(), &OscManagerController::error, this,
              [this](std::string message, std::string title) { errors_.emplace_back(message, title); });
      // Without a player the window's list is simply empty.
      QCOMPARE(controller_->GetNetworkModel()->rowCount(), 0);
    } else {
      Open();
    }
    const QString cerr = Export(folderUrl);
    QVERIFY2(cerr.startsWith("Error exporting qlab: "), qPrintable(cerr));
    QVERIFY2(cerr.contains(QString::fromStdString(expected)), qPrintable(cerr));
    QCOMPARE(errors_.size(), size_t(1));
    QCOMPARE(errors_[0].second, std::string("QLab Export Failed"));
    QVERIFY2(errors_[0].first.find(expected) != std::string::npos, errors_[0].first.c_str());
    QCOMPARE(ReadAll(earlierFile), QByteArray("earlier export"));
  }
};

// The tests open real windows, so they need a GUI application and not the guiless main.
QTEST_MAIN(OscManagerControllerTest)
#include "tst_osc_manager_controller.moc"
