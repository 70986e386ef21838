// Editing through the main window over the demo show: the edit model, the edit controller, the three lists, the
// edit bar and the timeline as MusicalMainController builds and wires them, on the recording player.

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <algorithm>

#include "edit_tools_fixture.h"
#include "editing/bar_controller.h"
#include "editing/bars_beats_view_controller.h"
#include "editing/event_list_model.h"
#include "editing/marker_list_controller.h"
#include "editing/marker_list_model.h"
#include "editing/timeline_edit_controller.h"
#include "responsive_menu_controller.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"

using ridu::qt::ResponsiveMenuController;

namespace {

// The values published under a bus name while it lives.
class BusRecorder {
 public:
  explicit BusRecorder(const char* name) {
    notify::callbackDispatcher.AddCallback(this, name, [this](void* data) {
      values.push_back(data != nullptr && *static_cast<bool*>(data));
    });
  }
  ~BusRecorder() { notify::callbackDispatcher.RemoveCallbacksForTarget(this); }
  std::vector<bool> values;
};

std::vector<std::string> MarkerNames(EditController& edit) {
  std::vector<std::string> names;
  for (const auto& item : edit.GetMarkerList()->Model()->Items()) names.push_back(item.name);
  return names;
}

}  // namespace

class EditingMainTest : public EditToolsFixture {
  Q_OBJECT

 private:
  int Pauses() const { return rig_.factory->log->Count("Pause"); }
  Interface& Player() { return *controller_->GetShowManager()->GetInterface(); }
  // Playing: edits leave playback running (the player takes them up where it is heard).
  void StartPlaying() {
    Player().Play();
    QVERIFY(Player().GetIsPlaying());
  }
  void VerifyStillPlaying() {
    QVERIFY(Player().GetIsPlaying());
    QCOMPARE(Pauses(), 0);
  }
  bool MenuCanUndo() {
    QObject* menu = controller_->MainWindow()->property("menu").value<QObject*>();
    return menu->property("canUndo").toBool();
  }

 private slots:
  void init() { InitRig(); }
  void cleanup() { CleanupRig(); }

  void demoShowOpensWithEveryListFilled() {
    MusicalMainController& controller = Open();
    QVERIFY(controller.GetEditModel() != nullptr);
    QCOMPARE(Edit().GetEditModel().GetSongNumber(), std::string("1"));
    QCOMPARE(MarkerNames(Edit()), (std::vector<std::string>{"A", "B"}));
    QCOMPARE(Edit().GetEventList()->Model()->rowCount(), 2);  // the repeat and the bell cue
    QCOMPARE(Edit().GetSongList()->Model()->rowCount(), 4);
    QCOMPARE(Edit().GetSongList()->GetQmlObject()->property("currentIndex").toInt(), 0);
    QCOMPARE(ItemsOfCode(Timeline(), codes::kMarker).size(), size_t{2});
    QCOMPARE(ItemsOfCode(Timeline(), codes::kRepeat).size(), size_t{1});
    // Bar lines, none of them for the pickup's unknown bar; the end line last.
    const auto& lines = Timeline().BarsView()->Lines();
    QVERIFY(lines.size() > 16);
    for (ridu::qt::BarController* line : lines) {
      QVERIFY(line->GetQmlObject()->property("barLabel").toString() != "Unk");
    }
    QVERIFY(lines.back()->GetQmlObject()->property("isEndBar").toBool());
    QCOMPARE(Edit().GetQmlObject()->property("logVersionText").toString(), QString("Log v1.0"));
    QVERIFY(!controller.HasUnsavedChanges());
  }

  void addUndoRedoOfAMarker() {
    MusicalMainController& controller = Open();
    BusRecorder needsSave(notify::names::editModelChangeLogNeedsSave);
    BusRecorder needsUpload(notify::names::editModelChangeLogNeedsUpload);
    QVERIFY(!MenuCanUndo());
    const uint32_t tick = ridu_demo::DemoBarTick("1", "3");
    StartPlaying();

    QVERIFY(Edit().onRiduMakeEvent(CL::Marker(tick, "C", "")));
    VerifyStillPlaying();
    test_support::FlushDeletes();
    QCOMPARE(MarkerNames(Edit()), (std::vector<std::string>{"A", "C", "B"}));
    QCOMPARE(ItemsOfCode(Timeline(), codes::kMarker).size(), size_t{3});
    QCOMPARE(needsSave.values, std::vector<bool>{true});
    QCOMPARE(needsUpload.values, std::vector<bool>{true});
    QVERIFY(MenuCanUndo());
    QVERIFY(controller.HasUnsavedChanges());

    Edit().UndoRequested();
    VerifyStillPlaying();
    test_support::FlushDeletes();
    QCOMPARE(MarkerNames(Edit()), (std::vector<std::string>{"A", "B"}));
    QCOMPARE(ItemsOfCode(Timeline(), codes::kMarker).size(), size_t{2});

    Edit().RedoRequested();
    VerifyStillPlaying();
    test_support::FlushDeletes();
    QCOMPARE(MarkerNames(Edit()), (std::vector<std::string>{"A", "C", "B"}));
    QCOMPARE(ItemsOfCode(Timeline(), codes::kMarker).size(), size_t{3});
  }

  // After a change the edit controller rebuilds what its codes touch: the bars for a click, the event list for
  // any kind but a marker, the marker list for a marker, the timeline always, and the edit bar's buttons last.
  // Without codes and without history (a freshly opened show) everything is rebuilt.
  void refreshRebuildsWhatTheCodesTouch_data() {
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("bars");
    QTest::addColumn<bool>("events");
    QTest::addColumn<bool>("markers");
    QTest::newRow("marker") << QList<int>{codes::kMarker} << false << false << true;
    QTest::newRow("click") << QList<int>{codes::kClick} << true << true << false;
    QTest::newRow("vamp") << QList<int>{codes::kVamp} << false << true << false;
    QTest::newRow("marker and vamp") << QList<int>{codes::kMarker, codes::kVamp} << false << true << true;
    QTest::newRow("no history") << QList<int>{} << true << true << true;
  }

  void refreshRebuildsWhatTheCodesTouch() {
    QFETCH(QList<int>, codes);
    QFETCH(bool, bars);
    QFETCH(bool, events);
    QFETCH(bool, markers);
    Open();
    BusRecorder needsSave(notify::names::editModelChangeLogNeedsSave);
    const auto barsBefore = Edit().GetEditModel().GetBarsBeats();
    const std::vector<RiduEventController*> itemsBefore = Timeline().AllItems();
    QStringList order;
    {
      QObject context;
      connect(Edit().GetEventList()->Model(), &QAbstractItemModel::modelReset, &context, [&] { order << "events"; });
      connect(Edit().GetMarkerList()->Model(), &QAbstractItemModel::modelReset, &context, [&] { order << "markers"; });
      connect(Edit().GetEditBar(), &ridu::qt::TimelineEditController::UndoRedoStateUpdated, &context,
              [&] { order << "buttons"; });
      Edit().RefreshAfterEdit_(std::vector<int>(codes.begin(), codes.end()));
    }
    QCOMPARE(Edit().GetEditModel().GetBarsBeats() != barsBefore, bars);
    QStringList lists = order;
    lists.removeAll("buttons");
    QStringList expected;
    if (events) expected << "events";
    if (markers) expected << "markers";
    QCOMPARE(lists, expected);
    QVERIFY(!order.isEmpty() && order.back() == "buttons");
    // The timeline: every item is new.
    const std::vector<RiduEventController*> itemsAfter = Timeline().AllItems();
    QCOMPARE(itemsAfter.size(), itemsBefore.size());
    for (RiduEventController* item : itemsAfter) {
      QVERIFY(std::find(itemsBefore.begin(), itemsBefore.end(), item) == itemsBefore.end());
    }
    QCOMPARE(needsSave.values, std::vector<bool>{true});
  }

  // Edits cut the timeline's follow link for a while: a second request during the pause does not extend it,
  // and when it ends the view follows the playhead again.
  void followPauseIsNotExtendedAndThenTheViewFollows() {
    Open();
    Timeline().SetViewScale(4.0);
    QVERIFY(Timeline().IsFollowing());
    QCOMPARE(Timeline().GetViewStartTick(), 0);
    const int outside = Timeline().GetViewEndTick() + 500;
    QElapsedTimer clock;
    clock.start();
    Timeline().PauseFollow_(250);
    QVERIFY(!Timeline().IsFollowing());
    Timeline().SetPlayheadPosition(outside);
    QCOMPARE(Timeline().GetViewStartTick(), 0);
    // No event is handled between the two requests, so the first pause still runs at the second, however
    // loaded the machine; extended, the view would follow again only after a minute.
    Timeline().PauseFollow_(60000);
    QTRY_VERIFY_WITH_TIMEOUT(Timeline().IsFollowing(), 30000);
    // Qt's coarse timers may fire up to 5 % early; a load on the machine only makes it later.
    QVERIFY2(clock.elapsed() >= 235, qPrintable(QString::number(clock.elapsed())));
    Timeline().SetPlayheadPosition(outside);
    QCOMPARE(Timeline().GetViewStartTick(), outside / 25 * 25);
  }

  void undoWithNothingToUndoChangesNothing() {
    Open();
    BusRecorder needsSave(notify::names::editModelChangeLogNeedsSave);
    StartPlaying();
    const auto items = Timeline().AllItems();
    Edit().UndoRequested();
    VerifyStillPlaying();
    QVERIFY(needsSave.values.empty());
    QCOMPARE(Timeline().AllItems(), items);
  }

  // A rebuild of the bar ruler keeps its line items and tells them what changed: afterwards every line shows
  // as on a ruler made new for the same song and scale, also when fades were running on the old lines (they
  // must not finish on the new ones) or the other song has a different number of lines.
  void rebuiltBarRulerShowsAsANewOne_data() {
    QTest::addColumn<QList<double>>("scales");  // written in turn; only the last one's fades still run
    QTest::addColumn<QString>("song");          // loaded instead of a plain refresh; "" for none
    QTest::newRow("same scale") << QList<double>{} << "";
    QTest::newRow("beats fading out") << QList<double>{0.5} << "";
    QTest::newRow("beats fading in") << QList<double>{0.5, 1.5} << "";
    QTest::newRow("bar labels thinned") << QList<double>{0.15} << "";
    QTest::newRow("another song") << QList<double>{} << "2";
    QTest::newRow("another song while fading") << QList<double>{2.0, 0.6} << "4";
  }

  void rebuiltBarRulerShowsAsANewOne() {
    QFETCH(QList<double>, scales);
    QFETCH(QString, song);
    Open();
    QObject* timeline = Timeline().GetQmlObject();
    const auto fading = [this] {
      for (ridu::qt::BarController* line : Timeline().BarsView()->Lines()) {
        if (line->GetQmlObject()->property("fading").toBool()) return true;
      }
      return false;
    };
    for (qsizetype i = 0; i < scales.size(); ++i) {
      timeline->setProperty("viewScale", scales[i]);
      if (i + 1 < scales.size()) QTRY_VERIFY_WITH_TIMEOUT(!fading(), 5000);  // the fades of this step end
    }
    if (song.isEmpty()) {
      Timeline().Refresh();
    } else {
      LoadSong(song.toStdString());
    }
    QVERIFY(!fading());  // a fade left running on a kept line would end on it later

    const auto state = [](const std::vector<ridu::qt::BarController*>& lines) {
      QStringList out;
      for (ridu::qt::BarController* line : lines) {
        auto* item = qobject_cast<QQuickItem*>(line->GetQmlObject());
        out << QStringLiteral("%1 at %2 bar %3 end %4 z %5: shown %6 label %7 opacity %8 scale %9")
                   .arg(item->property("barLabel").toString())
                   .arg(item->x())
                   .arg(item->property("isBar").toBool())
                   .arg(item->property("isEndBar").toBool())
                   .arg(item->z())
                   .arg(item->isVisible())
                   .arg(item->property("showLabel").toBool())
                   .arg(item->property("lineOpacity").toDouble())
                   .arg(item->property("viewScale").toDouble());
      }
      return out;
    };
    auto* barsRegion = qobject_cast<QQuickItem*>(timeline->property("barsRegion").value<QObject*>());
    QVERIFY(barsRegion->isVisible());
    QQuickItem region(barsRegion->parentItem());
    region.setSize(barsRegion->size());
    ridu::qt::BarsBeatsViewController fresh(&region, rig_.engine.get(), controller_->GetEditModel(), false);
    fresh.SetViewScale(Timeline().GetViewScale(), true);
    fresh.Rebuild();
    QVERIFY(fresh.LineCount() > 16);
    QCOMPARE(state(Timeline().BarsView()->Lines()), state(fresh.Lines()));
    test_support::FlushDeletes();  // the lines beyond the new count
    QCOMPARE(barsRegion->childItems().size(), qsizetype(Timeline().BarsView()->LineCount() + 3));
  }

  void deleteOfTheSelectedRegionRemovesIt() {
    Open();
    const auto& panel = Edit().GetEditModel().GetPanelEvents();
    QCOMPARE(panel.size(), size_t{2});  // the repeat, then the bell cue
    // Choosing the row selects the region on the timeline and in the model.
    Edit().GetEventList()->GetQmlObject()->setProperty("currentIndex", 0);
    QVERIFY(Edit().GetEditModel().GetSelectedEvent() != nullptr);
    QVERIFY(ItemsOfCode(Timeline(), codes::kRepeat).front()->IsSelected());
    QObject* deleteButton = Child(Edit().GetQmlObject(), "deleteButton");
    QVERIFY(deleteButton->property("enabled").toBool());

    StartPlaying();
    Edit().DeleteRequested();
    VerifyStillPlaying();
    test_support::FlushDeletes();
    QVERIFY(ItemsOfCode(Timeline(), codes::kRepeat).empty());
    QCOMPARE(Edit().GetEventList()->Model()->rowCount(), 1);  // the bell cue
    QVERIFY(Edit().GetEditModel().GetSelectedEvent() == nullptr);
    QVERIFY(!deleteButton->property("enabled").toBool());
  }

  void refusedAddIsReportedAndTheViewsAreRebuilt() {
    Open();
    BusRecorder needsSave(notify::names::editModelChangeLogNeedsSave);
    StartPlaying();
    // A marker far past the song's end: the editor refuses it.
    QVERIFY(!Edit().onRiduMakeEvent(CL::Marker(10'000'000, "Z", "")));
    VerifyStillPlaying();
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QVERIFY2(DialogText().startsWith("The edit could not be made on this song. ") &&
                 DialogText().size() > QString("The edit could not be made on this song. ").size(),
             qPrintable(DialogText()));
    test_support::FlushDeletes();
    QCOMPARE(ItemsOfCode(Timeline(), codes::kMarker).size(), size_t{2});
    QCOMPARE(ItemsOfCode(Timeline(), codes::kRepeat).size(), size_t{1});
    QCOMPARE(needsSave.values, std::vector<bool>{true});
  }

  void refusedDeleteIsReported() {
    Open();
    Edit().GetEventList()->GetQmlObject()->setProperty("currentIndex", 0);
    QVERIFY(Edit().GetEditModel().GetSelectedEvent() != nullptr);
    // The selected event vanishes from the log behind the list's back: the editor refuses the delete.
    Editor().DeleteEvent(*Edit().GetEditModel().GetSelectedEvent());
    Edit().DeleteRequested();
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QVERIFY2(DialogText().startsWith("The event could not be deleted: "), qPrintable(DialogText()));
    QCOMPARE(Edit().GetEventList()->Model()->rowCount(), 1);  // the bell cue
  }

  void refusedValueChangeIsReported() {
    Open();
    const cmn::RiduEvent repeat = *Edit().GetEditModel().GetPanelEvents().front();
    QVERIFY(!Edit().onRiduEditEventIntValues(repeat, -5));
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QVERIFY2(DialogText().startsWith("The edit could not be completed because: "), qPrintable(DialogText()));
  }

  void dragOfARegionMovesItWithinTheSong() {
    MusicalMainController& controller = Open();
    RiduEventController* region = ItemsOfCode(Timeline(), codes::kRepeat).front();
    const uint32_t length = region->GetEvent()->GetLengthTicks();
    StartPlaying();
    // Dragged far before the song's start: it stops at the start with its length.
    region->Dragged_(-400, -400 + static_cast<int>(length / 25), false, false);
    VerifyStillPlaying();
    QVERIFY2(controller.CurrentDialog() == nullptr, qPrintable(DialogText()));
    test_support::FlushDeletes();
    const auto repeats = ItemsOfCode(Timeline(), codes::kRepeat);
    QCOMPARE(repeats.size(), size_t{1});
    const std::string song = controller.GetPlayer()->GetCurrentSongNumber();
    QCOMPARE(repeats.front()->GetEvent()->start(),
             static_cast<uint32_t>(controller.GetPlayer()->GetSongStartTickIndex(song)));
    // A move keeps the event's own length (the item's width is whole unscaled pixels of 25 ticks).
    QCOMPARE(repeats.front()->GetEvent()->GetLengthTicks(), length);
    QVERIFY(controller.HasUnsavedChanges());
  }

  void eventRowSelectsAndScrollsToItsRegion() {
    Open();
    Timeline().SetViewScale(2.0);
    Timeline().PauseFollow_(5000);  // the row's scroll must not depend on the follow link
    Edit().GetEventList()->GetQmlObject()->setProperty("currentIndex", 0);
    RiduEventController* region = ItemsOfCode(Timeline(), codes::kRepeat).front();
    QVERIFY(region->IsSelected());
    const double expected = region->GetEvent()->start() / 25 * 2.0;
    QCOMPARE(Timeline().GetQmlObject()->property("contentX").toDouble(), expected);
  }

  void clickingARegionSelectsItsRow() {
    Open();
    RiduEventController* region = ItemsOfCode(Timeline(), codes::kRepeat).front();
    region->Clicked_();
    QCOMPARE(Edit().GetEventList()->GetQmlObject()->property("currentIndex").toInt(), 0);
    QVERIFY(Edit().GetEditModel().GetSelectedEvent() != nullptr);
    QCOMPARE(Edit().GetEditModel().GetSelectedEvent()->code(), codes::kRepeat);
    // A marker clicked on the timeline selects its row and the marker: the chain through the row and the bus
    // ends with one notification of the new selection.
    RiduEventController* marker = ItemsOfCode(Timeline(), codes::kMarker).back();
    BusRecorder selections(notify::names::editModelUpdatedSelectedRiduEvent);
    marker->Clicked_();
    QCOMPARE(selections.values.size(), size_t{1});
    QCOMPARE(Edit().GetMarkerList()->GetQmlObject()->property("currentIndex").toInt(), 1);
    QCOMPARE(Edit().GetEventList()->GetQmlObject()->property("currentIndex").toInt(), -1);
    QVERIFY(Edit().GetEditModel().GetSelectedEvent() == marker->GetEvent());
  }

  void clickingAMarkerRowSeeksThere() {
    Open();
    rig_.factory->log->Clear();
    QMetaObject::invokeMethod(Edit().GetQmlObject(), "markerSelected", Q_ARG(int, 1));
    const uint32_t tick = ridu_demo::DemoBarTick("1", "9");
    QCOMPARE(rig_.factory->log->Count("Seek " + std::to_string(tick)), 1);
    // Not playing: the playhead goes there too.
    QCOMPARE(Timeline().GetQmlObject()->property("playheadItem").value<QObject*>()->property("basePos").toInt(),
             static_cast<int>((tick - 8) / 25));
  }

  void choosingAnotherSongLoadsIt() {
    MusicalMainController& controller = Open();
    Edit().GetSongList()->GetQmlObject()->setProperty("currentIndex", 1);
    QCOMPARE(controller.GetPlayer()->GetCurrentSongNumber(), std::string("2"));
    QTRY_COMPARE(Edit().GetEditModel().GetSongNumber(), std::string("2"));
    QCOMPARE(MarkerNames(Edit()), std::vector<std::string>{});
    QCOMPARE(Edit().GetEventList()->Model()->rowCount(), 5);  // vamp, caesura, cut, OSC cue, knock cue
    QCOMPARE(ItemsOfCode(Timeline(), codes::kCaesura).size(), size_t{1});
  }

  void attaccaStepsThroughThePlayer() {
    MusicalMainController& controller = Open();
    BusRecorder needsSave(notify::names::editModelChangeLogNeedsSave);
    QObject* songList = Edit().GetSongList()->GetQmlObject();
    const uint8_t before = controller.GetPlayer()->GetAttacca("2");
    QMetaObject::invokeMethod(songList, "attaccaStateChanged", Q_ARG(QString, "2"));
    QCOMPARE(controller.GetPlayer()->GetAttacca("2"), static_cast<uint8_t>((before + 1) % 3));
    QCOMPARE(needsSave.values, std::vector<bool>{true});
    // An unknown song: reported, the list shows the player's states again.
    Edit().AttaccaStateChanged("nope", 1);
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
  }

  void playbackMovesThePlayheadAndShadesThePassedMarker() {
    MusicalMainController& controller = Open();
    const uint32_t bar9 = ridu_demo::DemoBarTick("1", "9");
    controller.UpdateDisplay_(13, static_cast<int>(bar9 + 100), QString());
    controller.UpdateDisplay_(11, static_cast<int>(bar9 + 100), QString());
    QCOMPARE(Timeline().GetQmlObject()->property("playheadItem").value<QObject*>()->property("basePos").toInt(),
             static_cast<int>((bar9 + 100 - 8) / 25));
    QCOMPARE(Edit().GetMarkerList()->GetQmlObject()->property("passedIndex").toInt(), 1);
  }

  void readOnlyChangelogAllowsNoEditing() {
    rig_.data->MakeChangelogNewer(0, 1);
    Open();
    QVERIFY(!Timeline().IsEditable());
    for (RiduEventController* item : Timeline().AllItems()) QVERIFY(!item->IsEditable());
    Edit().GetEventList()->GetQmlObject()->setProperty("currentIndex", 0);
    QVERIFY(Edit().GetEditModel().GetSelectedEvent() == nullptr);
    QVERIFY(!Child(Edit().GetQmlObject(), "undoButton")->property("enabled").toBool());
    QVERIFY(!Edit().GetQmlObject()->findChild<QObject*>("editBar")->property("enabled").toBool());
  }

  void zoomKeepsTheLeftEdge() {
    Open();
    Timeline().PauseFollow_(5000);
    QObject* item = Timeline().GetQmlObject();
    QMetaObject::invokeMethod(item, "setViewStart", Q_ARG(int, 200));  // tick 5000
    const int before = Timeline().GetViewStartTick();
    QCOMPARE(before, 5000);
    for (double scale : {1.6, 3.1, 2.2, 4.0, 1.5}) {
      item->setProperty("viewScale", scale);
      QVERIFY2(std::abs(Timeline().GetViewStartTick() - before) <= 25,
               qPrintable(QString("%1 at %2, content x %3").arg(Timeline().GetViewStartTick()).arg(scale)
                          .arg(item->property("contentX").toDouble())));
    }
  }

  // The menu's Select All selects the song's audio on the timeline; its Undo reaches the edit controller.
  void menuSelectAllAndUndo() {
    MusicalMainController& controller = Open();
    ResponsiveMenuController* menu = controller.GetMenuController();
    emit menu->selectAllRequested();
    const std::string song = controller.GetPlayer()->GetCurrentSongNumber();
    QObject* timeline = Timeline().GetQmlObject();
    QVERIFY(timeline->property("selectionActive").toBool());
    QCOMPARE(timeline->property("selectionStart").toInt(),
             static_cast<int>(controller.GetPlayer()->GetSongAudioStartTick(song) / 25));
    QCOMPARE(timeline->property("selectionEnd").toInt(),
             static_cast<int>(controller.GetPlayer()->GetSongAudioEndTick(song) / 25));

    QVERIFY(Edit().onRiduMakeEvent(CL::Marker(ridu_demo::DemoBarTick("1", "3"), "C", "")));
    test_support::FlushDeletes();
    emit menu->UndoRequested();
    test_support::FlushDeletes();
    QCOMPARE(MarkerNames(Edit()), (std::vector<std::string>{"A", "B"}));
    QVERIFY(!MenuCanUndo());
  }

  void closingAfterAnEditIsClean() {
    // The edit controller refers to the timeline controller: the main window releases it first (ASan would
    // report a use after free otherwise), with an item controller's deletion still pending.
    Open();
    QVERIFY(Edit().onRiduMakeEvent(CL::Marker(ridu_demo::DemoBarTick("1", "3"), "C", "")));
    QVERIFY(controller_->HasUnsavedChanges());
    controller_.reset();
    test_support::FlushDeletes();
  }
};

QTEST_MAIN(EditingMainTest)
#include "tst_editing_main.moc"
