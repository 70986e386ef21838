// The edit model, the edit bar and the three lists over the demo show opened by the main window (recording
// player), each checked on its own rules.

#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "editing/event_list_controller.h"
#include "editing/marker_list_controller.h"
#include "editing/marker_list_model.h"
#include "editing/song_list_controller.h"
#include "editing/timeline_controller.h"
#include "editing/timeline_edit_controller.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "show_manager.h"
#include "test_support.h"

using ridu::qt::EditModel;
using ridu::qt::MusicalMainController;

namespace {

// Counts the notifications sent under one name between its construction and its destruction. A
// null payload still raises count but leaves last as it was; any other payload is read as a bool.
class BusCounter {
 public:
  explicit BusCounter(const char* name) {
    // The object's own address is both the registration key and what the lambda captures, so the
    // destructor must remove the callbacks under that same key before the address goes stale.
    notify::callbackDispatcher.AddCallback(this, name, [this](void* data) {
      ++count;
      if (data != nullptr) last = *static_cast<bool*>(data);
    });
  }
  ~BusCounter() { notify::callbackDispatcher.RemoveCallbacksForTarget(this); }
  int count = 0;
  bool last = false;
};

}  // namespace

// Each test calls Open() first, because Edit(), Show() and Controller_() dereference controller_,
// which is null until then. init() opens the rig before the test and cleanup() takes everything
// down after it, so no test sees another's edits through the controller.
class EditPartsTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;

  // Builds the controller on the rig's engine and factory, then runs the event loop once so that
  // work posted during construction is done before a test looks at the result.
  MusicalMainController& Open() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QCoreApplication::processEvents();
    return *controller_;
  }
  ridu::qt::EditController& Edit() { return *controller_->GetEditController(); }
  std::shared_ptr<ridu::ShowManager> Show() { return controller_->GetShowManager(); }

 private slots:
  void init() { rig_.Open(); }
  // The order matters: the controller was built on the rig's engine, so it goes first, then the
  // deletions it left for the event loop are run, and only then is the rig closed.
  void cleanup() {
    controller_.reset();
    test_support::FlushDeletes();
    rig_.Close();
  }

  // A version of 1.0 needs no upload and 1.3 does. Each pass makes a new counter and a new model,
  // so the expected count of 1 is per model and nothing carries over from the pass before.
  void needsUploadFollowsTheMinorVersion() {
    Open();
    for (uint16_t minor : {0, 3}) {
      Show()->GetEditor()->SetVersion(cmn::RIDUVersion{1, minor});
      // The counter has to exist before the model, or a notification sent while the model is being
      // constructed would be missed.
      BusCounter upload(notify::names::editModelChangeLogNeedsUpload);
      EditModel model(Show(), true);
      QCOMPARE(model.GetNeedsUpload(), minor != 0);
      QCOMPARE(model.GetNeedsSave(), false);
      QCOMPARE(upload.count, 1);
      QCOMPARE(upload.last, minor != 0);
    }
  }

  // The counter is followed through the whole sequence: the copy of the panel event gives 1, the
  // same pointer again stays at 1, the marker gives 2, and the refused marker copy clears the
  // selection and gives 3.
  void selectionRules() {
    Open();
    EditModel model(Show(), false);
    model.GetMarkers();
    const auto& panel = model.GetChangeLogPanelEvents();
    QCOMPARE(panel.size(), size_t{2});  // the repeat and the bell cue
    BusCounter selection(notify::names::editModelUpdatedSelectedRiduEvent);
    // A copy equal to the panel event is accepted; the same pointer again sends nothing.
    const cmn::RiduEvent copy = *panel.front();
    model.SetSelectedEvent(&copy);
    QCOMPARE(model.GetSelectedEvent(), &copy);
    model.SetSelectedEvent(&copy);
    QCOMPARE(selection.count, 1);
    // A marker is accepted by pointer only.
    const cmn::RiduEvent* marker = model.GetMarkerList().front();
    model.SetSelectedEvent(marker);
    QCOMPARE(model.GetSelectedEvent(), marker);
    const cmn::RiduEvent markerCopy = *marker;
    // Equal content is not enough for a marker. The copy lies at another address, so it is
    // refused, and the refusal also drops the marker selected before it.
    model.SetSelectedEvent(&markerCopy);
    QVERIFY(model.GetSelectedEvent() == nullptr);
    QCOMPARE(selection.count, 3);
    // An OSC cue while OSC is off clears the selection (once) and selects nothing.
    model.SetSelectedEvent(marker);
    const CL::Osc osc(0, "OSC1", CL::OscProperties("/x", "lights"));
    // Reset after the marker is selected again, so that only the clearing caused by the cue is
    // counted. The second attempt finds nothing selected and therefore sends nothing.
    selection.count = 0;
    model.SetSelectedEvent(&osc);
    QVERIFY(model.GetSelectedEvent() == nullptr);
    QCOMPARE(selection.count, 1);
    model.SetSelectedEvent(&osc);
    QCOMPARE(selection.count, 1);
  }

  void deleteWithoutSelectionCallsNothing() {
    Open();
    EditModel model(Show(), true);
    // Cleared after the model is built, so that a Pause found in the log can only come from the
    // delete call. Undo is compared with its earlier state, which keeps the check independent of
    // what the demo show starts with.
    rig_.factory->log->Clear();
    const bool couldUndo = Show()->GetEditor()->CanUndo();
    model.DeleteSelectedEvent();
    QCOMPARE(rig_.factory->log->Count("Pause"), 0);
    QCOMPARE(Show()->GetEditor()->CanUndo(), couldUndo);
  }

  // GetChangeLogPanelEvents() builds the panel's events anew, so a selection pointing into the
  // former ones can't be kept. The model has to clear it and tell its listeners once.
  void refreshDropsASelectionIntoTheOldPanelEvents() {
    Open();
    EditModel model(Show(), true);
    model.GetChangeLogPanelEvents();
    model.SetSelectedEvent(model.GetPanelEvents().front().get());
    BusCounter selection(notify::names::editModelUpdatedSelectedRiduEvent);
    model.GetChangeLogPanelEvents();
    QVERIFY(model.GetSelectedEvent() == nullptr);
    QCOMPARE(selection.count, 1);
  }

  // A and A2 share the first tick of bar 1. The lookup by tick returns 1, the later of the two
  // positions, while the list shows A at 0 and A2 at 1.
  void twoMarkersAtOneTick() {
    Open();
    const uint32_t tick = ridu_demo::DemoBarTick("1", "1");
    QVERIFY(Edit().onRiduMakeEvent(CL::Marker(tick, "A2", "")));
    EditModel model(Show(), true);
    const auto pairs = model.GetMarkers();
    QCOMPARE(pairs.size(), size_t{3});
    QCOMPARE(*model.MarkerIndexAtTick(tick), 1u);
    // The list keeps the player's order for equal ticks.
    const auto& items = Edit().GetMarkerList()->Model()->Items();
    QCOMPARE(items[0].name, std::string("A"));
    QCOMPARE(items[1].name, std::string("A2"));
  }

  // The save and upload flags are columns of their own, apart from edited, so a row can describe a
  // show that was edited and saved but not yet shared. The last row turns everything on except the
  // permission, which must then disable every button.
  void editBarEnabling_data() {
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("needsSave");
    QTest::addColumn<bool>("needsUpload");
    QTest::addColumn<bool>("selected");
    QTest::newRow("nothing") << true << false << false << false << false;
    QTest::newRow("selection") << true << false << false << false << true;
    QTest::newRow("edited") << true << true << true << true << false;
    QTest::newRow("saved, not shared") << true << true << false << true << true;
    QTest::newRow("no permission") << false << true << true << true << true;
  }

  void editBarEnabling() {
    QFETCH(bool, admin);
    QFETCH(bool, edited);
    QFETCH(bool, needsSave);
    QFETCH(bool, needsUpload);
    QFETCH(bool, selected);
    Open();
    ridu::qt::TimelineEditController* bar = Edit().GetEditBar();
    if (edited) QVERIFY(Edit().onRiduMakeEvent(CL::Marker(ridu_demo::DemoBarTick("1", "3"), "C", "")));
    EditModel& model = Edit().GetEditModel();
    // Set after the edit so that the row's values stand, whatever the edit itself did to the two
    // flags.
    model.SetNeedsSave(needsSave);
    model.SetNeedsUpload(needsUpload);
    if (selected) model.SetSelectedEvent(model.GetPanelEvents().front().get());
    // Connected after the set-up, so the single expected signal is the one sent by the permission
    // call. Its first four arguments are undo, redo, save and share; redo stays false because
    // nothing was undone.
    QSignalSpy state(bar, &ridu::qt::TimelineEditController::UndoRedoStateUpdated);
    bar->OnAdminPermissionSet(admin);
    QCOMPARE(state.count(), 1);
    const QList<QVariant> values = state.front();
    QCOMPARE(values.at(0).toBool(), admin && edited);
    QCOMPARE(values.at(1).toBool(), false);
    QCOMPARE(values.at(2).toBool(), admin && needsSave);
    QCOMPARE(values.at(3).toBool(), admin && needsUpload);
    QObject* item = bar->GetQmlObject();
    QCOMPARE(item->property("undoButtonControl").value<QObject*>()->property("enabled").toBool(), admin && edited);
    QCOMPARE(item->property("saveControl").value<QObject*>()->property("enabled").toBool(), admin && needsSave);
    QCOMPARE(item->property("shareControl").value<QObject*>()->property("enabled").toBool(), admin && needsUpload);
    QCOMPARE(item->property("editButtonControl").value<QObject*>()->property("enabled").toBool(), admin && selected);
    QCOMPARE(item->property("deleteButtonControl").value<QObject*>()->property("enabled").toBool(), admin && selected);
  }

  // Sharing passes through two stages. The click disables save at once but leaves share enabled, a
  // plain save changes neither, and only the report that the log was saved and uploaded disables
  // share and leaves no unsaved changes.
  void saveAndShareClicksDisableSaveOnly() {
    Open();
    ridu::qt::TimelineEditController* bar = Edit().GetEditBar();
    Edit().OnChangeLogChanged();
    QObject* item = bar->GetQmlObject();
    QObject* save = item->property("saveControl").value<QObject*>();
    QObject* share = item->property("shareControl").value<QObject*>();
    QVERIFY(save->property("enabled").toBool());
    QMetaObject::invokeMethod(item, "shareButton");
    QVERIFY(!save->property("enabled").toBool());
    QVERIFY(share->property("enabled").toBool());
    Edit().OnChangeLogSaved();
    QVERIFY(!save->property("enabled").toBool());
    QVERIFY(share->property("enabled").toBool());
    Edit().OnChangeLogSavedAndUploaded();
    QVERIFY(!share->property("enabled").toBool());
    QVERIFY(!controller_->HasUnsavedChanges());
  }

  // Three steps on song 4 go 0 to 1, 1 to 2 and 2 back to 0. The new state is the second argument
  // of each signal.
  void songListAttaccaStepsAndSelection() {
    Open();
    ridu::qt::SongListController* songs = Edit().GetSongList();
    QSignalSpy changed(songs, &ridu::qt::SongListController::AttaccaStateChanged);
    const uint8_t start = songs->Model()->Rows()[3].status;
    QCOMPARE(start, uint8_t{0});
    for (int i = 0; i < 3; ++i) songs->AttaccaStateChanged_("4");
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0).at(1).value<UInt8>(), UInt8{1});
    QCOMPARE(changed.at(1).at(1).value<UInt8>(), UInt8{2});
    QCOMPARE(changed.at(2).at(1).value<UInt8>(), UInt8{0});
    // An unknown song: 0, one line on standard error, no row touched.
    QSignalSpy data(songs->Model(), &QAbstractItemModel::dataChanged);
    // Since 0 is also a valid state, the return value alone does not tell an unknown song from a
    // known one; the missing dataChanged signal shows that no row was changed.
    QCOMPARE(songs->Model()->AdvanceAttaccaState("nope"), uint8_t{0});
    QCOMPARE(data.count(), 0);
    // An unchanged refresh reports nothing.
    songs->RefreshAttaccaStates();
    QCOMPARE(data.count(), 0);
    // Choosing the loaded song loads nothing.
    rig_.factory->log->Clear();
    songs->CurrentItemChanged_(0);
    QCOMPARE(controller_->GetPlayer()->GetCurrentSongNumber(), std::string("1"));
  }

  void markerPassedIndex_data() {
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("index");
    QTest::newRow("before") << 0 << -1;
    QTest::newRow("first") << 960 << 0;
    QTest::newRow("just before second") << 1919 << 0;
    QTest::newRow("second") << 1920 << 1;
    QTest::newRow("after") << 5000 << 2;
  }

  // The answer is the last marker at or before the tick, or -1 if there is none: 1919 still gives
  // marker 0, and 1920 gives 1. The items are handed over out of order and sorted by tick, so b
  // lands in row 1 but keeps the position 2 it came with.
  void markerPassedIndex() {
    QFETCH(int, tick);
    QFETCH(int, index);
    ridu::qt::MarkerListModel model;
    QCOMPARE(model.PassedIndex(0), -1);
    model.Reset({{"a", "1", 960}, {"c", "3", 2880}, {"b", "2", 1920}}, {0, 1, 2});
    QCOMPARE(model.PassedIndex(static_cast<uint32_t>(tick)), index);
    QCOMPARE(model.Items()[1].name, std::string("b"));
    QCOMPARE(model.MarkerPositionOfRow(1), 2);
  }

  void eventListHidesSoundEffectRows() {
    Open();
    const uint32_t bar2 = ridu_demo::DemoBarTick("1", "2");
    CL::SfxProperties sfx;
    sfx.name = "Door";
    sfx.effectId = "sfx.1";
    QVERIFY(Edit().onRiduMakeEvent(CL::Sfx(bar2, "", sfx)));
    QCOMPARE(Edit().GetEventList()->Model()->rowCount(), 3);  // with the demo's bell cue at bar 9
    // A second list over the same panel without sound effects: one row, whose index points past the cues.
    QQuickItem* listItem = qobject_cast<QQuickItem*>(Edit().GetEventList()->GetQmlObject());
    // This list borrows the first list's QML item and the shared edit model, so it must be
    // destroyed while both still exist. Its rows no longer match the panel's indices, which is why
    // row 0 is translated by PanelIndexOfRow() before the panel is read.
    auto hidden = std::make_unique<ridu::qt::EventListController>(listItem, &Edit().GetEditModel(), false);
    QCOMPARE(hidden->Model()->rowCount(), 1);
    QCOMPARE(hidden->Model()->Items().front().code, codes::kRepeat);
    const auto& panel = Edit().GetEditModel().GetPanelEvents();
    QCOMPARE(panel[static_cast<size_t>(hidden->Model()->PanelIndexOfRow(0))]->code(), codes::kRepeat);
    hidden.reset();
  }

  void permissionOffIgnoresListSelection() {
    Open();
    controller_->SetAdminPermission(false);
    // Setting the property takes the route of a choice made in the list itself, so this covers the
    // controllers' reaction and not just the model.
    Edit().GetEventList()->GetQmlObject()->setProperty("currentIndex", 0);
    Edit().GetMarkerList()->GetQmlObject()->setProperty("currentIndex", 0);
    QVERIFY(Edit().GetEditModel().GetSelectedEvent() == nullptr);
    controller_->SetAdminPermission(true);
    QVERIFY(Controller_().GetTimelineController()->IsEditable());
  }

 private:
  MusicalMainController& Controller_() { return *controller_; }
};

// The class is declared in a source file, so its moc output has to be included after it. Qt Test
// runs each private slot as a test, except init, cleanup and the _data slots that feed their
// namesakes.
QTEST_MAIN(EditPartsTest)
#include "tst_edit_parts.moc"
