// A rehearsal played through the main window over the product's player on the real-time MIDI clock, as an
// operator plays it: play, a jump to a bar, a vamp and Advance, edits and an undo while playing, a stop
// inside a vamp and play again, song changes, a save, and the web service's newest log loaded over unsaved
// edits by pressing the question's button. Throughout: the program lives, the position moves while Play is
// lit, the "Exit Vamp" glow says whether the music waits in a vamp, and the saved log holds the edits.
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <filesystem>

#include "demo_show/demo_show.h"
#include "editing/edit_controller.h"
#include "fake_web_service/fake_web_service.h"
#include "dialog_controller.h"
#include "input_dialog_controller.h"
#include "main_product_support.h"
#include "musical_main_controller.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/cl_song_log.h"
#include "ridu_core/ridu_event.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_pallado2/pallado2_interface.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "test_support.h"

using ridu::fake::FakeWebService;
using ridu::qt::MusicalMainController;
namespace fs = std::filesystem;

namespace {

// The product's player as the program makes it: the real-time clock and the position polled on its own
// thread; the null sink and the fake MIDI input keep the machine's devices out of it.
class RealClockFactory : public main_test::ProductFactory {
 public:
  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback> callback) override {
    ridu::PlayerOptions options;
    options.sinkFactory = ridu_midi::MakeNullMidiSinkFactory();
    options.midiInputFactory = [] { return std::make_unique<ridu_midi::FakeMidiInput>(); };
    return std::make_unique<ridu::Pallado2Interface>(showFolder.toStdString(), playerDataDirectory().toStdString(),
                                                     std::move(callback), std::move(options));
  }
};

}  // namespace

class MainRehearsalTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<RealClockFactory> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  std::unique_ptr<FakeWebService> fake_;
  std::string savedBase_;

  QQuickWindow* Window() const { return qobject_cast<QQuickWindow*>(controller_->MainWindow()); }
  QString Shown(const char* name) const { return Window()->property(name).toString(); }
  bool Control(const char* name) const {
    return Window()->property("playControl").value<QObject*>()->property(name).toBool();
  }
  bool Glowing() const { return Window()->property("highlightContinueButton").toBool(); }
  bool PlayLit() const { return Control("pauseEnabled") && !Control("pauseToggled"); }
  std::shared_ptr<Interface> Player() const { return controller_->GetPlayer(); }
  fs::path Folder() const { return rig_.data->ShowFolder(); }

  void Click(QQuickWindow* window, QQuickItem* item) {
    QVERIFY(item != nullptr && item->isVisible() && item->isEnabled());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  }
  void Press(const char* button) { Click(Window(), Window()->findChild<QQuickItem*>(button)); }

  // The operator's jump: Ctrl+B, the bar typed, Return.
  void JumpTo(const char* bar) {
    QObject* prompt = Window()->property("jumpToBarControl").value<QObject*>();
    QTest::keyClick(Window(), Qt::Key_B, Qt::ControlModifier);
    QTRY_VERIFY(prompt->property("opened").toBool());
    for (const char* c = bar; *c != '\0'; ++c) QTest::keyClick(Window(), *c);
    QTest::keyClick(Window(), Qt::Key_Return);
    QTRY_VERIFY(!prompt->property("opened").toBool());
  }

  // Play is lit and the position the window shows moves at every reading, a fifth of a second apart (the
  // slowest song plays a beat in 0.6 s: the playhead moves within that). Within a vamp it moves back too.
  void ExpectPlaying(const char* where) {
    QTRY_VERIFY2(PlayLit(), where);
    QObject* timeline = Window()->property("timelineControl").value<QObject*>();
    QVERIFY2(timeline != nullptr, where);
    for (int reading = 0; reading < 5; ++reading) {
      const QVariant before = PlayheadOf(timeline);
      QTRY_VERIFY2_WITH_TIMEOUT(PlayheadOf(timeline) != before, where, 3000);
      QVERIFY2(PlayLit(), where);
    }
  }
  // Where the timeline's playhead stands, as it draws it.
  // After a song change or a reload, which may stop the player: once the window shows the player's state,
  // Play if it stopped, and the position moves again.
  void PlayOn(const char* where) {
    QTRY_VERIFY2(Control("pauseEnabled") == !Player()->IsStopped(), where);
    if (!PlayLit()) Press("playButton");
    ExpectPlaying(where);
  }
  static QVariant PlayheadOf(QObject* timeline) {
    QObject* playhead = timeline->property("playheadItem").value<QObject*>();
    return playhead != nullptr ? playhead->property("basePos") : QVariant();
  }

  void ExpectGlow(bool lit, const char* where) {
    QTRY_COMPARE_WITH_TIMEOUT(Glowing(), lit, 5000);
    QVERIFY2(Glowing() == lit, where);
  }

  bool MakeMarker(const char* song, const char* bar, const char* name) {
    return controller_->GetEditController()->onRiduMakeEvent(
        CL::Marker(ridu_demo::DemoBarTick(song, bar), name, ""));
  }
  static bool HasMarker(const CL::SongLog* song, const std::string& name) {
    if (song == nullptr) return false;
    for (const auto& marker : song->GetMarkers()) {
      if (marker->value() == name) return true;
    }
    return false;
  }
  // The demo's log as the service keeps it (plain content), at another version.
  QByteArray ServerContent(uint16_t major, uint16_t minor) const {
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(rig_.data->Record().GetKeyFilePath());
    CL::ChangeLog log((Folder() / ridu_demo::kDemoChangelogFileName).string(), rig_.data->Record().GetKeyFilePath());
    log.SetVersion(cmn::RIDUVersion{major, minor});
    const auto bytes = log.SaveToVector(keys.first, keys.third);
    const auto plain = ridu_sec::generic_noinitval_decrypt(bytes.data(), bytes.size(), keys.first, keys.third);
    return QByteArray(reinterpret_cast<const char*>(plain.data()), static_cast<qsizetype>(plain.size()));
  }

 private slots:
  void initTestCase() {
    savedBase_ = ridu::networking::GetApiBaseUrl();
    rig_.Open();
    ridu::fake::SyntheticShowOptions noLogs;
    noLogs.log = false;
    fake_ = std::make_unique<FakeWebService>(ridu::fake::MakeSyntheticShow(noLogs));
    fake_->Start();
    ridu::networking::SetApiBaseUrl(fake_->BaseUrl());
  }

  void cleanupTestCase() {
    controller_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    rig_.Close();
    fake_.reset();
    ridu::networking::SetApiBaseUrl(savedBase_);
  }

  void aRehearsal() {
    fake_->AddLog(2, 0, ServerContent(2, 0), 10);
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    Window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    QTRY_COMPARE(Shown("songTitle"), QString("Overture"));

    // Play, and a jump to a bar while playing.
    Press("playButton");
    ExpectPlaying("play");
    ExpectGlow(false, "song 1 has no vamp");
    JumpTo("9");
    QTRY_VERIFY(Shown("measure").toInt() >= 9);
    ExpectPlaying("after the jump");

    // The next song starts in an endless vamp over bars 1 and 2: it waits there, glowing, until Advance.
    Press("nextButton");
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
    PlayOn("in the vamp");
    ExpectGlow(true, "playing in the vamp");
    QVERIFY(Shown("measure").toInt() <= 2);

    // Edits while playing, and an undo: playback goes on where it is heard.
    QVERIFY(MakeMarker("2", "5", "Rehearsal A"));
    ExpectPlaying("after an edit in the vamp");
    ExpectGlow(true, "an edit in the vamp");
    QVERIFY(MakeMarker("2", "6", "Rehearsal B"));
    ExpectPlaying("after a second edit");
    controller_->GetEditController()->UndoRequested();
    ExpectPlaying("after the undo");
    ExpectGlow(true, "an undo in the vamp");

    Press("exitVampButton");
    ExpectGlow(false, "after Advance");
    QTRY_VERIFY_WITH_TIMEOUT(Shown("measure").toInt() >= 3, 15000);
    ExpectPlaying("past the vamp");

    // Back into the vamp, a stop there, and play again.
    JumpTo("1");
    ExpectGlow(true, "a jump into the vamp");
    Press("stopButton");
    QTRY_VERIFY(!Control("pauseEnabled"));
    ExpectGlow(false, "stopped in the vamp");
    Press("playButton");
    ExpectPlaying("played again in the vamp");
    ExpectGlow(true, "played again in the vamp");

    // Other songs, and back.
    Press("nextButton");
    QTRY_COMPARE(Shown("songTitle"), QString("Ballad"));
    PlayOn("song 3");
    ExpectGlow(false, "song 3 has no vamp");
    Press("prevButton");
    QTRY_COMPARE(Shown("songTitle"), QString("Opening Number"));
    PlayOn("song 2 again");
    ExpectGlow(true, "song 2 again");

    // The save holds the edit made and not the one undone.
    QVERIFY(controller_->HasUnsavedChanges());
    controller_->onSaveButton();
    QVERIFY(!controller_->HasUnsavedChanges());
    const std::string saved = Player()->GetChangelogFilename();
    QCOMPARE(saved, std::string("changes-1.1.logdata"));
    const CL::ChangeLog log((Folder() / saved).string(), rig_.data->Record().GetKeyFilePath());
    QVERIFY(HasMarker(log.GetSongLog("2"), "Rehearsal A"));
    QVERIFY(!HasMarker(log.GetSongLog("2"), "Rehearsal B"));
    ExpectPlaying("after the save");

    // The service's newest log over an unsaved edit, answered with the question's button.
    QVERIFY(MakeMarker("2", "7", "Unsaved"));
    controller_->GetLatestLogClicked_();
    QTRY_VERIFY(controller_->GetLoadQuestion() != nullptr);
    auto* question = qobject_cast<QQuickWindow*>(controller_->GetLoadQuestion()->GetQmlObject());
    QVERIFY(question != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(question));
    Click(question, question->findChild<QQuickItem*>("acceptButton"));
    QTRY_COMPARE_WITH_TIMEOUT(Player()->GetLogVersion(), std::string("2.0"), 30000);
    QVERIFY(!controller_->HasUnsavedChanges());
    QTRY_VERIFY(controller_->GetLoadQuestion() == nullptr);
    // The operator reads the news and presses OK: the message window is modal.
    const ridu::qt::DialogController* news = controller_->CurrentDialog();
    QVERIFY(news != nullptr);
    auto* newsWindow = qobject_cast<QQuickWindow*>(news->GetQmlObject());
    QVERIFY(newsWindow != nullptr);
    QCOMPARE(newsWindow->property("title").toString(), QString("Download successful"));
    QVERIFY(QTest::qWaitForWindowExposed(newsWindow));
    Click(newsWindow, newsWindow->findChild<QQuickItem*>("okButton"));
    QTRY_VERIFY(!newsWindow->isVisible());

    // Still alive and playing on.
    PlayOn("after the download");
    Press("stopButton");
    QTRY_VERIFY(!Control("pauseEnabled"));
    ExpectGlow(false, "stopped at the end");
  }
};

QTEST_MAIN(MainRehearsalTest)
#include "tst_main_rehearsal.moc"
