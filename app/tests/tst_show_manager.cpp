/*
 * Tests ShowManager with a recording player opened on a demo show that is made anew for each test.
 * The player notes its calls in a log shared with the test, so a test can check both what the
 * manager reports and what reached the player. Notices come from loading, either when the manager
 * is built on a player or when a changelog is set, so a test has to change the show's data before
 * that step. The notice tests then read and operate the real Quick windows.
 */
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>
#include <type_traits>

#include "main_test_support.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_writer.h"
#include "show_manager.h"
#include "test_support.h"

using main_test::CallLog;
using main_test::DemoData;
using main_test::RecordingInterface;
using ridu::ShowManager;

// Checked while compiling, so a change to either type alone stops the build before a test runs.
static_assert(std::is_same_v<ShowManager::SongNames, Interface::SongNames>,
              "the song names keep the player's numeric-aware order");

class ShowManagerTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<DemoData> data_;
  std::unique_ptr<main_test::TestFactory> factory_;
  // One log serves the players of all tests; it is cleared between tests, not replaced.
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  engine_test::TestRig rig_;

  // The factory must exist before Create, which is handed it; OpenPlayer later takes the player's
  // data directory from the same factory.
  void FreshShow() {
    data_ = std::make_unique<DemoData>();
    factory_ = std::make_unique<main_test::TestFactory>();
    data_->Create(*factory_);
  }

  // Call this after preparing the show's data: a test that wants a notice at the first load makes
  // its edits before opening the player.
  std::shared_ptr<RecordingInterface> OpenPlayer() {
    return std::make_shared<RecordingInterface>(data_->ShowFolder().string(),
                                                factory_->playerDataDirectory().toStdString(), rig_.Options(), log_);
  }

  static QStringList NoticeTexts(const ShowManager& manager) {
    QStringList texts;
    for (QQuickView* view : manager.GetOpenNotices()) texts << view->rootObject()->property("text").toString();
    return texts;
  }

 private slots:
  void init() {
    FreshShow();
    // Without this, a count such as the single "Shutdown" could include calls logged in an earlier
    // test.
    log_->Clear();
  }

  // The test's local manager and player are already destroyed here, so the demo data goes after
  // the objects that were opened on it.
  void cleanup() {
    test_support::FlushDeletes();
    data_.reset();
  }

  void songsAndFolderComeFromThePlayer() {
    auto player = OpenPlayer();
    ShowManager manager(player);
    const std::vector<ShowManager::SongEntry> expected{
        {"1", "Overture"}, {"2", "Opening Number"}, {"3", "Ballad"}, {"4", "Bows"}};
    QVERIFY(manager.GetSongList() == expected);
    QCOMPARE(manager.GetSongNames().size(), expected.size());
    QCOMPARE(manager.GetAttaccaStates().at("1"), uint8_t(1));
    QCOMPARE(manager.GetAttaccaStates().at("2"), uint8_t(0));
    QCOMPARE(manager.GetShowFolder(), data_->ShowFolder());
    QCOMPARE(manager.GetInterface(), std::shared_ptr<Interface>(player));
    QVERIFY(manager.CanEdit());
    QCOMPARE(manager.GetCurrentSongNumber(), std::string("1"));
  }

  void markersCarryTheirBarLabels() {
    ShowManager manager(OpenPlayer());
    const auto markers = manager.GetMarkers();
    QCOMPARE(markers.size(), size_t(2));
    QCOMPARE(markers[0].first->value(), std::string("A"));
    QCOMPARE(markers[1].first->value(), std::string("B"));
    QCOMPARE(markers[0].second, manager.GetBarString(ridu_demo::DemoBarTick("1", "1")));
    QCOMPARE(markers[1].second, manager.GetBarString(ridu_demo::DemoBarTick("1", "9")));
    // The expected labels come from the manager's own GetBarString, so this guards against it
    // giving bars 1 and 9 the same text, which the two comparisons above would accept.
    QVERIFY(markers[0].second != markers[1].second);
  }

  void aSecondPlayerIsRefusedAndNothingChanges() {
    auto first = OpenPlayer();
    ShowManager manager(first);
    const auto songs = manager.GetSongList();
    try {
      // Even the player already held is refused: what counts is that there is one, not whether it
      // differs.
      manager.SetPlayer(first);
      QFAIL("a second player was accepted");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString(e.what()), QString("You must delete the previous player before instantiating a new one!"));
    }
    QCOMPARE(manager.GetInterface(), std::shared_ptr<Interface>(first));
    QVERIFY(manager.GetSongList() == songs);
  }

  void editorIsReadFreshAndPausesOnlyWhenAskedTo() {
    auto player = OpenPlayer();
    ShowManager manager(player);
    player->Play();
    QCOMPARE(manager.GetEditor(), player->GetChangeLogEditor());
    QVERIFY(player->GetIsPlaying());
    QCOMPARE(manager.PauseAndGetEditor(), player->GetChangeLogEditor());
    QVERIFY(player->GetIsPaused());
    // Exactly one pause is logged, so GetEditor, called while playing, did not cause one.
    QCOMPARE(log_->Only({"Pause"}), std::vector<std::string>{"Pause"});
  }

  void shutdownReleasesThePlayerOnce() {
    // The test keeps its own reference, so the player can still be asked about its state after the
    // manager has let go of it.
    auto player = OpenPlayer();
    ShowManager manager(player);
    manager.Shutdown();
    manager.Shutdown();
    QVERIFY(!manager.GetInterface());
    QVERIFY(player->IsShutDown());
    QCOMPARE(log_->Count("Shutdown"), 1);
    // QCOMPARE needs both sides to have the same type, hence the cast of the null pointer.
    QCOMPARE(manager.GetEditor(), static_cast<CL::Editor*>(nullptr));
    QCOMPARE(manager.PauseAndGetEditor(), static_cast<CL::Editor*>(nullptr));
    // Without a player, another changelog changes nothing; the rest says there is no show.
    manager.SetChangelogFilename(ridu_demo::kDemoChangelogFileName);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, manager.GetCurrentSongNumber());
  }

  void noticesOpenForFixedEditsAndCloseForGood_data() {
    QTest::addColumn<bool>("withFixes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing fixed") << false << QStringList{};
    QTest::newRow("click and tempo scale fixed") << true << QStringList{"clicks is not a click resolution",
                                                                      "tempo scale of 300%"};
  }

  // Everything a load has to tell is one notice, a paragraph each, in order.
  void noticesOpenForFixedEditsAndCloseForGood() {
    QFETCH(bool, withFixes);
    QFETCH(QStringList, expected);
    if (withFixes) data_->AddEditsThatNeedFixing();
    // Held by pointer so that the test can destroy the manager midway and see what becomes of its
    // open notice.
    auto manager = std::make_unique<ShowManager>(OpenPlayer());
    const QStringList texts = NoticeTexts(*manager);
    QCOMPARE(texts.size(), withFixes ? 1 : 0);
    if (!withFixes) return;
    // Starting at -1 lets a part match at index 0. A missing part also gives -1, which is not
    // greater than -1 or any later position, so one check covers both presence and order.
    qsizetype at = -1;
    for (const QString& part : expected) {
      const qsizetype found = texts.front().indexOf(part);
      QVERIFY2(found > at, qPrintable(texts.front()));
      at = found;
    }
    QVERIFY2(texts.front().contains("\n\n"), qPrintable(texts.front()));
    QPointer<QQuickView> notice = manager->GetOpenNotices().front();
    QVERIFY(notice->isVisible());
    // The one the user left open goes with the manager.
    manager.reset();
    // No event loop runs between the reset and this check, so the manager has to delete the view
    // directly, not by a deferred delete.
    QVERIFY(notice.isNull());
  }

  // The notice wraps its text to its width and closes for good with its Close button, Escape or Return.
  void noticeWrapsAndClosesWithItsButtonOrAKey_data() {
    QTest::addColumn<int>("key");  // 0: the Close button, clicked
    QTest::newRow("Close button") << 0;
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
  }

  void noticeWrapsAndClosesWithItsButtonOrAKey() {
    QFETCH(int, key);
    data_->AddEditsThatNeedFixing();
    ShowManager manager(OpenPlayer());
    QCOMPARE(manager.GetOpenNotices().size(), size_t(1));
    QPointer<QQuickView> notice = manager.GetOpenNotices().front();
    // The window must be on screen before its layout is measured and before a click is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(notice.data()));
    QQuickItem* page = notice->rootObject();
    auto* text = page->findChild<QQuickItem*>("messageText");
    QVERIFY(text != nullptr);
    // The sentence has 52 characters, so twelve of them make 624 without a line break; more than
    // three lines can only come from wrapping.
    page->setProperty("text", QString("A long line that a window must not cut at its edge. ").repeated(12));
    QVERIFY2(text->property("lineCount").toInt() > 3, qPrintable(text->property("lineCount").toString()));
    QVERIFY(text->property("contentWidth").toReal() <= text->width());
    // The text's right edge is mapped to scene coordinates, so margins and offsets of the items
    // around it count as well.
    QVERIFY(text->mapToScene(QPointF(text->width(), 0)).x() <= notice->width());
    QVERIFY(notice->height() <= 640);

    if (key == 0) {
      auto* button = page->findChild<QQuickItem*>("closeButton");
      QVERIFY(button != nullptr);
      QCOMPARE(button->property("text").toString(), QString("Close"));
      // mouseClick expects a position in the window, while the button knows only its own
      // coordinates, so its middle is mapped to the scene first.
      const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
      QTest::mouseClick(notice.data(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    } else {
      notice->requestActivate();
      // An item in a Quick scene has active focus only while its window is active, so the key
      // waits for that.
      QVERIFY(QTest::qWaitForWindowActive(notice.data()));
      QTest::keyClick(notice.data(), Qt::Key(key));
    }
    // Closing may hide the view first and delete it later, so either state ends the wait; the
    // flush below then has to leave no view behind.
    QTRY_VERIFY(notice.isNull() || !notice->isVisible());
    test_support::FlushDeletes();
    QVERIFY(notice.isNull());
    QVERIFY(manager.GetOpenNotices().empty());
  }

  void showLoadNoticeOpensOnceWithTheShow() {
    // A sequencer's set-up for a sixteenth part on the click's channel: left out, and the user is told.
    const std::filesystem::path song = data_->ShowFolder() / "song-2.mid";
    ridu_midi::SmfFile smf = ridu_midi::ReadSmfFile(song);
    using ridu_midi::MidiMessage;
    using ridu_midi::SmfEvent;
    // Channels count from 0 here, so 15 is the notice's channel 16. One program change and one
    // control change make its "2 set-up messages". The file is written back before the player
    // opens, as the load has to find them.
    smf.tracks.back().events.insert(smf.tracks.back().events.begin(),
                                    {SmfEvent::Channel(0, MidiMessage::ProgramChange(15, 0)),
                                     SmfEvent::Channel(0, MidiMessage::ControlChange(15, 7, 90))});
    ridu_midi::WriteSmfFile(song, smf);
    auto player = OpenPlayer();
    ShowManager manager(player);
    QCOMPARE(NoticeTexts(manager),
             QStringList{"Song 2: 2 set-up messages on channel 16 of the MIDI file \"song-2.mid\" were left out: "
                         "the click uses it."});
    manager.SetChangelogFilename(ridu_demo::kDemoChangelogFileName);
    // Setting a changelog must not report the song file a second time, so the count stays at one.
    QCOMPARE(NoticeTexts(manager).size(), 1);
  }

  void anotherChangelogPausesAndShowsItsNotices() {
    auto player = OpenPlayer();
    ShowManager manager(player);
    QVERIFY(manager.GetOpenNotices().empty());
    // The edits come after the first load, which is why no notice was open above; only setting the
    // changelog below brings them in.
    data_->AddEditsThatNeedFixing();
    player->Play();
    log_->Clear();
    manager.SetChangelogFilename(ridu_demo::kDemoChangelogFileName);
    QVERIFY(player->GetIsPaused());
    // Compared with the player's present editor, so a manager that kept a pointer from before the
    // load would fail if the load replaced it.
    QCOMPARE(manager.GetEditor(), player->GetChangeLogEditor());
    QCOMPARE(NoticeTexts(manager).size(), 1);
  }
};

// The notices are Quick windows, so this test needs the main function that creates a GUI
// application.
QTEST_MAIN(ShowManagerTest)
#include "tst_show_manager.moc"
