// The score view over the demo show: its controller on its own (the archive read, the archive chosen, a score
// that cannot be read, pages turned by the user) and inside the main window (the show load, the player's page
// events, Next across a song boundary).

#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "demo_show/demo_show.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/show_record.h"
#include "ridu_player_core/score_archive.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "score_view_controller.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using ridu::qt::MusicalMainController;
using ridu::qt::ScoreViewController;

namespace {

QByteArray Decoded(const QString& url) {
  const QString prefix = QStringLiteral("data:image/png;base64,");
  if (!url.startsWith(prefix)) return "not a data URL";
  return QByteArray::fromBase64(url.mid(prefix.size()).toLatin1());
}

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Where each page of the demo starts: {song, tick}, from the manifest the demo writes.
std::pair<std::string, uint32_t> DemoPageStart(int page) {
  for (const auto& song : ridu_demo::DemoManifest().songs) {
    for (const auto& start : song.pages) {
      if (start.page == page) return {song.number, start.tick};
    }
  }
  throw std::out_of_range("no such demo page");
}

}  // namespace

class MainScoreTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<test_support::MessageTrap> messages_;
  // Controller-level cases: a ScoreView item of its own, a player and the record store.
  std::unique_ptr<QObject> view_;
  std::shared_ptr<Interface> player_;
  std::shared_ptr<ShowRecordStore> store_;
  std::unique_ptr<ScoreViewController> controller_;
  // Main-window cases.
  std::unique_ptr<MusicalMainController> main_;

  std::filesystem::path ShowFolder() const { return rig_.data->ShowFolder(); }
  std::filesystem::path DemoArchive() const { return ShowFolder() / ridu_demo::kDemoScoreArchiveName; }
  ridu_sec::ShowKeyData Keys() const { return ridu_sec::read_show_key_file(rig_.data->Record().GetKeyFilePath()); }

  // The player (which checked the show's files) and a view with its controller, nothing loaded yet.
  void OpenController() {
    player_ = rig_.factory->createPlayer(QString::fromStdString(ShowFolder().string()), nullptr);
    store_ = std::make_shared<ShowRecordStore>(rig_.factory->appDataDirectory());
    QQmlComponent component(rig_.engine.get());
    component.setData("import com.tallyvane.musical_ui\nScoreView { width: 600; height: 400 }", QUrl());
    view_.reset(component.create());
    QVERIFY2(view_ != nullptr, qPrintable(component.errorString()));
    controller_ = std::make_unique<ScoreViewController>(rig_.engine.get(), view_.get(), player_, store_);
    rig_.factory->log->Clear();
  }

  static QString Caption(QObject* view) {
    QObject* caption = view->findChild<QObject*>("caption");
    return caption != nullptr ? caption->property("text").toString() : QString("(no caption)");
  }

  QStringList Seeks() const {
    QStringList seeks;
    for (const std::string& call : rig_.factory->log->Only({"Seek "})) seeks << QString::fromStdString(call);
    return seeks;
  }

  static QString SeekTo(uint32_t tick) { return "Seek " + QString::number(tick); }

  // The window builds its score view when the Score tab is first chosen.
  QObject* ScoreControl() const { return main_->MainWindow()->property("scoreControl").value<QObject*>(); }

  // The window's score view, with the Score tab chosen as the user chooses it.
  QObject* MainScoreView() const {
    QObject* tabs = main_->MainWindow()->findChild<QObject*>("modeTabs");
    if (tabs == nullptr || !tabs->setProperty("currentIndex", 1)) return nullptr;
    return ScoreControl();
  }

  static void ClickItem(QQuickWindow* window, QQuickItem* item) {
    QVERIFY(item != nullptr);
    QVERIFY(item->isVisible() && item->isEnabled());
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }

 private slots:
  void init() {
    rig_.Open();
    messages_ = std::make_unique<test_support::MessageTrap>();
  }

  void cleanup() {
    main_.reset();
    controller_.reset();
    view_.reset();
    player_.reset();
    store_.reset();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    const QStringList warnings = messages_->Warnings();
    messages_.reset();
    rig_.Close();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
  }

  // --- The controller ---

  void theDemoScoreShowsItsSevenPagesInOrder() {
    OpenController();
    controller_->LoadScorePages_();
    const std::vector<ridu_engine::ScorePage> expected = ridu_engine::ReadScorePages(DemoArchive().string(), Keys().first);
    QCOMPARE(expected.size(), size_t{7});
    const QStringList pages = controller_->GetImageList();
    QCOMPARE(pages.size(), qsizetype(7));
    for (int i = 0; i < 7; ++i) QCOMPARE(Decoded(pages[i]), Bytes(expected[static_cast<size_t>(i)].png));
    QCOMPARE(view_->property("imageListModel").toStringList(), pages);
    QCOMPARE(Caption(view_.get()), QString("Page 1 of 7"));
    QCOMPARE(QString::fromStdString(controller_->GetLoadStats().archivePath), QString::fromStdString(DemoArchive().string()));

    // The player's page n is the view's index n - 1, without range checks.
    for (int page : {3, 7, 0, 1}) {
      controller_->SetCurrentPage(page);
      QCOMPARE(view_->property("currentIndex").toInt(), page - 1);
    }
  }

  // The show load checked the archive; afterwards it may go, break or lose its key. The view then shows an
  // empty score, says why once, and never throws.
  void aScoreThatCannotBeReadShowsAnEmptyList_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("messageType");
    QTest::addColumn<QString>("message");
    QTest::newRow("no archive") << "remove" << int(QtDebugMsg) << "No .score file found.";
    QTest::newRow("damaged archive") << "garbage" << int(QtWarningMsg) << "Failed to open in-memory archive:";
    QTest::newRow("shorter than the skipped bytes") << "short" << int(QtWarningMsg) << "Failed to open in-memory archive:";
    QTest::newRow("empty tar") << "empty tar" << int(QtWarningMsg) << "holds no pages";
    QTest::newRow("wrong key") << "wrong key" << int(QtWarningMsg) << "Failed to open in-memory archive:";
    QTest::newRow("key file gone") << "no key file" << int(QtWarningMsg) << "could not be read:";
  }
  void aScoreThatCannotBeReadShowsAnEmptyList() {
    QFETCH(QString, damage);
    QFETCH(int, messageType);
    QFETCH(QString, message);
    OpenController();
    const ridu_sec::ShowKeyData keys = Keys();
    if (damage == "remove") {
      std::filesystem::remove(DemoArchive());
    } else if (damage == "garbage") {
      WriteFile(DemoArchive(), std::vector<uint8_t>(5000, 0xA5));
    } else if (damage == "short") {
      WriteFile(DemoArchive(), std::vector<uint8_t>(10, 0x11));
    } else if (damage == "empty tar") {
      const std::vector<uint8_t> tar = ridu_engine::BuildScoreTar({});
      WriteFile(DemoArchive(), ridu_sec::generic_encrypt(tar.data(), tar.size(), keys.first, {}));
    } else if (damage == "wrong key") {
      ridu_sec::write_show_key_file(rig_.data->Record().GetKeyFilePath(),
                                    {ridu_sec::GenerateRandomVector(32), ridu_sec::GenerateRandomVector(16),
                                     ridu_sec::GenerateRandomVector(16)});
    } else if (damage == "no key file") {
      std::filesystem::remove(rig_.data->Record().GetKeyFilePath());
    }
    messages_->Clear();
    controller_->LoadScorePages_();
    QVERIFY(controller_->GetImageList().isEmpty());
    QCOMPARE(Caption(view_.get()), QString("Page 1 of 0"));
    const QStringList said = messages_->Of(QtMsgType(messageType));
    QCOMPARE(said.size(), qsizetype(1));
    QVERIFY2(said[0].contains(message), qPrintable(said[0]));
    if (messageType == QtWarningMsg) {
      QCOMPARE(messages_->Warnings().size(), qsizetype(1));
    } else {
      QVERIFY(messages_->Warnings().isEmpty());
    }
    messages_->Clear();
  }

  // The archive the player counts pages in wins over any other; without it, the first by name.
  void theManifestsArchiveIsTakenOverOthers() {
    OpenController();
    const ridu_sec::ShowKeyData keys = Keys();
    auto onePage = [](const std::string& name) {
      return std::vector<ridu_engine::ScorePage>{{name, ridu_demo::MakeScorePagePng(1, "1", name)}};
    };
    // "A ..." and "0 ..." sort before "Demo Show.score".
    ridu_engine::WriteScoreArchive((ShowFolder() / "A other.score").string(), onePage("a.png"), keys.first);
    ridu_engine::WriteScoreArchive((ShowFolder() / "0 other.score").string(),
                                   {{"p1.png", {1}}, {"p2.png", {2}}}, keys.first);
    controller_->LoadScorePages_();
    QCOMPARE(controller_->GetImageList().size(), qsizetype(7));

    std::filesystem::remove(DemoArchive());
    controller_->LoadScorePages_();
    QCOMPARE(controller_->GetImageList().size(), qsizetype(2));
    QCOMPARE(QString::fromStdString(controller_->GetLoadStats().archivePath),
             QString::fromStdString((ShowFolder() / "0 other.score").string()));
  }

  // Turning to a page moves the player to its start: a seek within the song, or that song loaded there.
  void turningToAPageMovesThePlayer() {
    OpenController();
    QCOMPARE(player_->GetCurrentSongNumber(), std::string("1"));
    const auto [song2, tick2] = DemoPageStart(2);
    QCOMPARE(song2, std::string("1"));
    QVERIFY(QMetaObject::invokeMethod(view_.get(), "pageChanged", Q_ARG(int, 2)));
    QCOMPARE(Seeks(), QStringList{SeekTo(tick2)});
    QCOMPARE(player_->GetCurrentSongNumber(), std::string("1"));

    rig_.factory->log->Clear();
    const auto [song5, tick5] = DemoPageStart(5);
    QCOMPARE(song5, std::string("3"));
    QVERIFY(QMetaObject::invokeMethod(view_.get(), "pageChanged", Q_ARG(int, 5)));
    QCOMPARE(player_->GetCurrentSongNumber(), std::string("3"));
    QCOMPARE(Seeks(), QStringList{SeekTo(tick5)});

    // Pages outside the score move nothing.
    rig_.factory->log->Clear();
    for (int page : {99, 8, 0, -1}) QVERIFY(QMetaObject::invokeMethod(view_.get(), "pageChanged", Q_ARG(int, page)));
    QVERIFY(Seeks().isEmpty());
    QCOMPARE(player_->GetCurrentSongNumber(), std::string("3"));
  }

  void aPlayerThatRefusesNeverEscapes() {
    OpenController();
    rig_.factory->player->Recording().throwOn = "Seek";
    for (int i = 0; i < 1000; ++i) {
      QVERIFY(QMetaObject::invokeMethod(view_.get(), "pageChanged", Q_ARG(int, i % 9)));
    }
    QVERIFY(Seeks().size() > 100);
    rig_.factory->player->Recording().throwOn.clear();
  }

  // --- In the main window ---

  void theShowLoadShowsTheScoreAndThePagesTurnWithPlayback() {
    main_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QVERIFY(main_->GetScoreViewController() != nullptr);
    QObject* view = MainScoreView();
    QCOMPARE(Caption(view), QString("Page 1 of 7"));

    for (int page : {3, 7, 1}) {
      main_->UpdateDisplay_(12, page, QString());
      QCOMPARE(view->property("currentIndex").toInt(), page - 1);
      QCOMPARE(Caption(view), QString("Page %1 of 7").arg(page));
    }

    // The player's own page events, as playback reaches page 2 (bar 9 of the overture).
    const uint32_t page2 = DemoPageStart(2).second;
    main_->GetPlayer()->Play();
    for (int i = 0; i < 2000 && main_->GetPlayer()->GetTickIndex() < page2 + 480; ++i) {
      rig_.factory->rig.clock->Pulse(1);
      main_->GetPlayer()->UpdateOnce();
    }
    QTRY_COMPARE(view->property("currentIndex").toInt(), 1);
    main_->GetPlayer()->Stop();
  }

  // The first frame has no score view: the pages and the player's page wait for the Score tab, and the view
  // built then shows them and turns the player as the one built with the window did.
  void theScoreViewBuiltLateShowsWhatTheControllerHeld() {
    main_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QVERIFY(ScoreControl() == nullptr);
    QCOMPARE(main_->GetScoreViewController()->GetImageList().size(), 7);
    main_->UpdateDisplay_(12, 5, QString());

    QObject* view = MainScoreView();
    QVERIFY(view != nullptr);
    QCOMPARE(Caption(view), QString("Page 5 of 7"));
    QCOMPARE(view->property("currentIndex").toInt(), 4);
    main_->UpdateDisplay_(12, 6, QString());
    QCOMPARE(Caption(view), QString("Page 6 of 7"));

    // Kept once built: back on the edit tab and again on the score, the same view.
    main_->MainWindow()->findChild<QObject*>("modeTabs")->setProperty("currentIndex", 0);
    QCOMPARE(MainScoreView(), view);

    rig_.factory->log->Clear();
    const auto [song, tick] = DemoPageStart(2);
    QCOMPARE(main_->GetPlayer()->GetCurrentSongNumber(), song);
    QVERIFY(QMetaObject::invokeMethod(view, "pageChanged", Q_ARG(int, 2)));
    QCOMPARE(Seeks(), QStringList{SeekTo(tick)});
  }

  // Next on the last page of a song: the next song is loaded at the next page's start.
  void nextMovesThePlayheadAcrossASongBoundary() {
    main_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    auto* window = qobject_cast<QQuickWindow*>(main_->MainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ClickItem(window, window->findChild<QQuickItem*>("scoreTab"));
    QObject* view = ScoreControl();
    QVERIFY(view != nullptr);
    QTRY_VERIFY(qobject_cast<QQuickItem*>(view)->isVisible());
    main_->UpdateDisplay_(12, 2, QString());
    rig_.factory->log->Clear();

    ClickItem(window, view->findChild<QQuickItem*>("nextButton"));
    QCOMPARE(view->property("currentIndex").toInt(), 2);
    const auto [song3, tick3] = DemoPageStart(3);
    QCOMPARE(song3, std::string("2"));
    QCOMPARE(main_->GetPlayer()->GetCurrentSongNumber(), song3);
    QCOMPARE(Seeks(), QStringList{SeekTo(tick3)});
    QTRY_COMPARE(main_->MainWindow()->property("songTitle").toString(), QString("Opening Number"));

    // Previous within the song's first page: back to page 2, song 1 again.
    ClickItem(window, view->findChild<QQuickItem*>("previousButton"));
    QCOMPARE(view->property("currentIndex").toInt(), 1);
    QCOMPARE(main_->GetPlayer()->GetCurrentSongNumber(), std::string("1"));
  }
};

QTEST_MAIN(MainScoreTest)
#include "tst_main_score.moc"
