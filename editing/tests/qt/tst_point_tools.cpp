// The point tools (caesura, marker, OSC cue) through the main window over the demo show, in its OSC-capable
// form: the tick a request lands on (beat, shift, repeated bar labels, the beat before a song's first tick),
// the shift's limits, the marker's text, the OSC cue's network, the order of a change's calls, Escape on each
// window, OK on a caesura with no bar or beat picked, and the main window's rows for the three.

#include <set>
#include <tuple>

#include "edit_tools_fixture.h"
#include "editing/marker_list_controller.h"
#include "editing/marker_list_model.h"
#include "editing/point_tool_controller.h"
#include "osc/network_list_model.h"
#include "osc/osc_settings.h"

using ridu::qt::CaesuraToolController;
using ridu::qt::MarkerToolController;
using ridu::qt::OscToolController;

namespace {

// A marker tool that records what a change hands on, in order.
class RecordingMarkerTool : public MarkerToolController {
 public:
  using MarkerToolController::MarkerToolController;
  // Each entry is added before the call is passed on, so the list shows the order in which the
  // calls arrive, whatever the base class then returns.
  std::vector<std::string> calls;

  // Records and then forwards, so the edit really takes place: the test can check both the order
  // of the calls and the values stored in the song.
  bool EditEventStartEndValues(cmn::RiduEvent* event, uint32_t start, uint32_t end) override {
    calls.push_back("start/end " + std::to_string(start) + " " + std::to_string(end));
    return MarkerToolController::EditEventStartEndValues(event, start, end);
  }
  bool EditEventStringValue(cmn::RiduEvent* event, std::string value) override {
    calls.push_back("string " + value);
    return MarkerToolController::EditEventStringValue(event, value);
  }
};

// An OSC tool that records what a change hands on, with the tick its kept event has at each call.
class RecordingOscTool : public OscToolController {
 public:
  using OscToolController::OscToolController;
  std::vector<std::string> calls;

  // The event's own start is read before the base class runs, so the text after "from" is the tick
  // the event had before this move.
  bool EditEventStartEndValues(cmn::RiduEvent* event, uint32_t start, uint32_t end) override {
    calls.push_back("start/end " + std::to_string(start) + " from " + std::to_string(event->start()));
    return OscToolController::EditEventStartEndValues(event, start, end);
  }
  // Reads the event's start at the moment of the call. If the move came first and reached the
  // tool's event, the new tick is recorded here; if the order were turned round, the old one would
  // be.
  bool EditEventOscPropertyValues(cmn::RiduEvent* event, CL::OscProperties properties) override {
    // One space is put between message and network id, so a message that ends in two spaces shows
    // three before the id, as the expected text in demoCueOpensAndChanges does.
    calls.push_back("osc " + properties.Message() + " " + properties.NetworkId() + " at " +
                    std::to_string(event->start()));
    return OscToolController::EditEventOscPropertyValues(event, properties);
  }
};

}  // namespace

// init prepares the rig but opens no window. Each test calls Open() itself, after any change to
// the show or the factory that it needs, because the helpers that use controller_ or the player
// depend on an opened window.
class PointToolsTest : public EditToolsFixture {
  Q_OBJECT

  // The OSC-capable program, its server switched off by its settings file.
  void UseOscFactory() {
    rig_.factory->SetOscEnable(true);
    ridu::osc::SaveOscSettings(ridu::osc::OscSettings(false, 55037),
                               QDir(rig_.factory->playerDataDirectory()).filePath("osc_settings.ridu").toStdString());
  }

  // The demo with song 3 starting half a beat into its bar 1, in the OSC-capable program.
  void UseBetweenBeatsOscShow() {
    // The show is changed first, so the OSC switch and the settings file go to the factory and the
    // data directory the rig has from then on. Both steps belong before Open().
    UseBetweenBeatsShow();
    UseOscFactory();
  }

  // Goes through the player the factory holds, so it can be used only once there is one; the test
  // that sets minStartTick through it does so after Open().
  main_test::RecordingPlayer& Player() { return rig_.factory->player->Recording(); }

  // Opens the tool of the kind for a new event at tick (an OSC cue with a command).
  QObject* OpenNew(bool osc, uint32_t tick) {
    // The command is set only if a window came up, so that a failed opening gives the caller a
    // null pointer to check instead of a crash here. A caesura has no text to fill in.
    if (osc) {
      controller_->onOscButton(static_cast<int>(tick));
      if (QObject* window = ToolWindow(ToolSlot::kOsc)) window->setProperty("strValue", "/go 1");
      return ToolWindow(ToolSlot::kOsc);
    }
    controller_->onCaesuraButton(static_cast<int>(tick));
    return ToolWindow(ToolSlot::kCaesura);
  }

  // The id of the newest event of the code in the edited song.
  std::string NewestId(uint8_t code, const std::set<std::string>& before) {
    // New means an id that is not in the set taken earlier: the caller must call Ids() before it
    // makes the event, in the same song. With two new events of one code the first in panel order
    // is returned, and with none an empty string, which the tests check before they look the event
    // up.
    for (const auto& event : Edit().GetEditModel().GetPanelEvents()) {
      if (event->code() == code && before.count(event->EventId()) == 0) return event->EventId();
    }
    return {};
  }
  // Returns copies of the ids, so the set stays usable as the "before" state when the panel's
  // events are rebuilt by an edit.
  std::set<std::string> Ids() {
    std::set<std::string> ids;
    for (const auto& event : Edit().GetEditModel().GetPanelEvents()) ids.insert(event->EventId());
    return ids;
  }

 private slots:
  // Qt Test calls this before each test function and again for each data row, so no row sees the
  // events or the undo steps of another.
  void init() {
    InitRig();
    UseOscFactory();
  }
  void cleanup() { CleanupRig(); }

  // --- What the tools write ---

  // A log made with every tool and saved opens again exactly as saved, with nothing to tell: the load's mending
  // of rule-breaking events never touches what the editor wrote.
  void everyToolsEventsLoadAsSaved() {
    MusicalMainController& controller = Open();
    // The count before the edits is the base for the two comparisons below, which keeps them
    // independent of how many events the demo song holds.
    const size_t demoEvents = Editor().GetSelectedSongLog()->GetEventCount();
    // Each case carries a pointer to the main window's slot that opens its tool, called here with
    // bars 10 and 12 as start and end. The dialog check inside the loop names the case that was
    // refused.
    for (const ToolCase& c : Cases()) {
      (controller.*c.button)(static_cast<int>(Bar("1", "10")), static_cast<int>(Bar("1", "12")));
      QObject* window = ToolWindow(c.slot);
      QVERIFY(window != nullptr);
      SetValue(window, c, c.newText);
      PressOk(window);
      QVERIFY2(DialogTitle().isEmpty(), qPrintable(QString(c.name) + ": " + DialogText()));
      // Lets the closed window and its tool be deleted before the next one opens.
      test_support::FlushDeletes();
    }
    PressOk(OpenNew(false, Bar("1", "5")));
    PressOk(OpenNew(true, Bar("1", "6")));
    controller.onMarkerButton(static_cast<int>(Bar("1", "7") + kBeat));
    ToolWindow(ToolSlot::kMarker)->setProperty("strValue", "Verse");
    PressOk(ToolWindow(ToolSlot::kMarker));
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    // The 10 covers what the loop over Cases() makes and the three point events after it, so a
    // case added to that table changes this figure and the one below.
    QCOMPARE(Editor().GetSelectedSongLog()->GetEventCount(), demoEvents + 10);
    controller.onSaveButton();
    // The name is read after the save, so it is that of the log just written. The file is then
    // opened on its own, apart from the running program, to count what really reached the disk.
    const std::string saved = controller.GetPlayer()->GetChangelogFilename();
    const CL::ChangeLog written((rig_.data->ShowFolder() / saved).string(), rig_.data->Record().GetKeyFilePath());
    QCOMPARE(written.GetSongLog("1")->GetEventCount(), demoEvents + 10);

    // The first window must be gone before the second opens, so that the log is read from disk and
    // not taken from living objects. The reference named controller is dangling from here on; use
    // again instead.
    controller_.reset();
    test_support::FlushDeletes();
    MusicalMainController& again = Open();
    // Checks that the reopened program picked up the log just saved; without this the comparison
    // of contents could fail for the wrong reason.
    QCOMPARE(again.GetPlayer()->GetChangelogFilename(), saved);
    QVERIFY(Editor().GetChangeLog() == written);
    // The load reports its repairs through these three values: empty texts and a zero count mean
    // that no event was refused, rescaled or turned round.
    QCOMPARE(again.GetPlayer()->GetRefusedEventNotices(), std::string());
    QCOMPARE(again.GetPlayer()->GetTempoScaleWarnings(), std::string());
    QCOMPARE(again.GetPlayer()->GetInvertedLoopEventCount(), 0);
  }

  // --- Ticks ---

  void requestTickIsThePickedBeatPlusTheTruncatedShift_data() {
    QTest::addColumn<bool>("osc");
    QTest::addColumn<QString>("song");
    QTest::addColumn<QString>("openBar");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("beatIndex");
    QTest::addColumn<double>("shift");
    // The four rows are run for both kinds, eight in all. Rows and beats count from 0: in song 1
    // row 11 with beat index 1 is the second beat of bar 11, while the window opens at bar 10, so
    // the result must come from the pick and not from the opening tick.
    for (const bool osc : {false, true}) {
      const QString kind = osc ? "osc " : "caesura ";
      QTest::newRow(qPrintable(kind + "beat")) << osc << "1" << "10" << 11 << 1 << 0.0;
      // 0.9 must add 0 ticks; rounding would add 1 and fail this row.
      QTest::newRow(qPrintable(kind + "fraction truncated")) << osc << "1" << "10" << 11 << 1 << 0.9;
      QTest::newRow(qPrintable(kind + "shift with room")) << osc << "1" << "10" << 11 << 2 << 100.0;
      // Song 4's second bar "3" (row 3): its own ticks, not those of the first bar "3".
      QTest::newRow(qPrintable(kind + "second bar 3")) << osc << "4" << "2" << 3 << 2 << 0.0;
    }
  }

  // The expected tick is read from the tool's own bar list by row. A lookup by label could not
  // tell the two bars "3" of song 4 apart.
  void requestTickIsThePickedBeatPlusTheTruncatedShift() {
    QFETCH(bool, osc);
    QFETCH(QString, song);
    QFETCH(QString, openBar);
    QFETCH(int, row);
    QFETCH(int, beatIndex);
    QFETCH(double, shift);
    const uint8_t code = osc ? codes::kOsc : codes::kCaesura;
    const ToolSlot slot = osc ? ToolSlot::kOsc : ToolSlot::kCaesura;
    MusicalMainController& controller = Open();
    if (song != "1") LoadSong(song.toStdString());
    // Taken after the song is loaded, because the ids are compared within the edited song.
    const std::set<std::string> before = Ids();

    // Create.
    QObject* window = OpenNew(osc, Bar(qPrintable(song), qPrintable(openBar)));
    QVERIFY(window != nullptr);
    const ridu::qt::BarListModel* bars = controller.GetTool(slot)->GetBarList();
    // Read before OK: the tool and its bar list are released when the window closes, so bars must
    // not be used after PressOk, and the change below asks the new tool for its own list. The row
    // must exist, since the result is dereferenced unchecked.
    const uint32_t picked = *bars->TickAt(row, beatIndex);
    Pick(window, true, row, beatIndex);
    // The shift follows the pick because choosing a beat can itself set the shift, as the test of
    // the minimum start shows (170 on one beat, 0 on the next).
    window->setProperty("inShift", shift);
    // The window keeps the fraction: 0.9 reads back as 0.9, so it is cut off on the way to the
    // event and not in the input.
    QCOMPARE(window->property("inShift").toDouble(), shift);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    const std::string id = NewestId(code, before);
    QVERIFY(!id.empty());
    // The cast cuts towards zero as the tool must: 0.9 gives the beat itself, 100.0 gives the beat
    // plus 100.
    QCOMPARE(Stored(id)->start(), picked + static_cast<uint32_t>(shift));

    // Change: the next row's beat, the same shift.
    controller.onEditButton(PanelEvent(id));
    window = ToolWindow(slot);
    QVERIFY(window != nullptr);
    const uint32_t changed = *controller.GetTool(slot)->GetBarList()->TickAt(row + 1, beatIndex);
    Pick(window, true, row + 1, beatIndex);
    window->setProperty("inShift", shift);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    QCOMPARE(Stored(id)->start(), changed + static_cast<uint32_t>(shift));
    // The same id after the move shows that the event was changed in place and not replaced by a
    // new one.
    QCOMPARE(Stored(id)->EventId(), id);
  }

  void firstBeatBeforeTheSongsStartReachesTheMinimumStart_data() {
    QTest::addColumn<bool>("osc");
    QTest::newRow("caesura") << false;
    QTest::newRow("osc") << true;
  }

  void firstBeatBeforeTheSongsStartReachesTheMinimumStart() {
    QFETCH(bool, osc);
    // Must come before Open(), which loads the show.
    UseBetweenBeatsOscShow();
    const uint8_t code = osc ? codes::kOsc : codes::kCaesura;
    const ToolSlot slot = osc ? ToolSlot::kOsc : ToolSlot::kCaesura;
    MusicalMainController& controller = Open();
    LoadSong("3");
    const uint32_t first = controller.GetPlayer()->GetCurrentStartTickIndex();
    const uint32_t firstBeat = Bar("3", "1");
    // The first listed beat lies 120 ticks before the song's first tick. A minimum start of first
    // + 50 is therefore 120 + 50 = 170 ticks after that beat, which is the shift expected below.
    QCOMPARE(first, firstBeat + 120);

    // A minimum start after the song's first tick: the first listed beat's shift reaches it exactly.
    Player().minStartTick = first + 50;
    std::set<std::string> before = Ids();
    // Opens at bar 3, away from the first listed beat, so that the pick of row 0 is a real change
    // and has to work out the shift.
    QObject* window = OpenNew(osc, Bar("3", "3"));
    Pick(window, true, 0, 0);
    QCOMPARE(window->property("inShiftMin").toInt(), 170);
    QCOMPARE(window->property("inShift").toDouble(), 170.0);
    QVERIFY(window->property("inShiftEnabled").toBool());
    // Any other beat: both back to 0.
    Pick(window, true, 1, 0);
    QCOMPARE(window->property("inShiftMin").toInt(), 0);
    QCOMPARE(window->property("inShift").toDouble(), 0.0);
    // Returns to the first beat after the visit to another one, so the 170 that is stored comes
    // from a new calculation and is not left over from the first pick.
    Pick(window, true, 0, 0);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    std::string id = NewestId(code, before);
    QVERIFY(!id.empty());
    QCOMPARE(Stored(id)->start(), first + 50);
    // It reopens on that beat with its shift.
    controller.onEditButton(PanelEvent(id));
    window = ToolWindow(slot);
    // The event is on no beat, so the window must go back to row 0 and show the remaining 170
    // ticks as the shift.
    QCOMPARE(Child(window, "inBarInput")->property("currentIndex").toInt(), 0);
    QCOMPARE(window->property("inShift").toDouble(), 170.0);
    QVERIFY(QMetaObject::invokeMethod(window, "cancel"));
    test_support::FlushDeletes();

    // A minimum start before that beat needs no shift (never a wrapped-around one); the start is raised to the
    // song's first tick.
    Player().minStartTick = 0;
    // Takes away the event made above, so the second half starts from the same song. The ids are
    // collected again afterwards, which keeps NewestId from depending on the first event.
    Edit().UndoRequested();
    before = Ids();
    window = OpenNew(osc, Bar("3", "3"));
    Pick(window, true, 0, 0);
    QCOMPARE(window->property("inShiftMin").toInt(), 0);
    QCOMPARE(window->property("inShift").toDouble(), 0.0);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    id = NewestId(code, before);
    QVERIFY(!id.empty());
    QCOMPARE(Stored(id)->start(), first);
  }

  // --- The shift's limits ---

  void shiftSliderFollowsTheRoomAfterTheBeat() {
    MusicalMainController& controller = Open();
    QObject* window = OpenNew(false, Bar("1", "10"));
    QVERIFY(window->property("inShiftEnabled").toBool());
    // The largest shift stops one tick before the next beat, so a beat with its shift does not
    // reach the tick of the following beat.
    QCOMPARE(window->property("inShiftMax").toInt(), static_cast<int>(kBeat) - 1);
    // The song's last beat has no room after it.
    const ridu::qt::BarListModel* bars = controller.GetTool(ToolSlot::kCaesura)->GetBarList();
    const int lastRow = bars->rowCount() - 1;
    Pick(window, true, lastRow, static_cast<int>(bars->Beats(lastRow).size()) - 1);
    QVERIFY(!window->property("inShiftEnabled").toBool());
    QCOMPARE(window->property("inShiftMax").toInt(), 0);
    // Back on a beat with room the slider must come to life again; a limit that was only ever
    // lowered would pass the checks above.
    Pick(window, true, 3, 1);
    QVERIFY(window->property("inShiftEnabled").toBool());
  }

  void caesuraBetweenBeatsReopensOnTheEarlierBeat() {
    MusicalMainController& controller = Open();
    const std::set<std::string> before = Ids();
    QObject* window = OpenNew(false, Bar("1", "12"));
    // Row 12 is bar 12 and beat index 2 its third beat, so the event lands on the bar's tick + 2
    // beats + 123. On reopening, the same tick is taken apart again into bar "12", beat "3" and
    // shift 123.
    Pick(window, true, 12, 2);
    window->setProperty("inShift", 123.0);
    PressOk(window);
    test_support::FlushDeletes();
    const std::string id = NewestId(codes::kCaesura, before);
    const uint32_t tick = Bar("1", "12") + 2 * kBeat + 123;
    QCOMPARE(Stored(id)->start(), tick);
    QCOMPARE(Stored(id)->int_value(), 0);

    controller.onEditButton(PanelEvent(id));
    window = ToolWindow(ToolSlot::kCaesura);
    QCOMPARE(window->property("title").toString(), QString("Edit Caesura"));
    QCOMPARE(Text(window, "inBarInput"), QString("12"));
    QCOMPARE(Text(window, "inBeatInput"), QString("3"));
    QCOMPARE(window->property("inShift").toDouble(), 123.0);
    QCOMPARE(window->property("inShiftMax").toInt(), static_cast<int>(kBeat) - 1);
    QCOMPARE(window->property("eventId").toString().toStdString(), id);
    // OK without changes: the same tick, no undo step (the next undo takes the caesura away).
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    // Checks the tick before the undo: a shift lost while reopening would have moved the caesura
    // back to the beat.
    QCOMPARE(Stored(id)->start(), tick);
    Edit().UndoRequested();
    QVERIFY(Stored(id) == nullptr);
  }

  // --- Marker ---

  void markerTextIsStoredAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << "  Intro, take 2  ";
    QTest::newRow("empty") << "";
  }

  void markerTextIsStoredAsTyped() {
    QFETCH(QString, text);
    MusicalMainController& controller = Open();
    // Counted before the edit, to show that the marker list follows both the new marker and its
    // undo.
    const int markerRows = Edit().GetMarkerList()->Model()->rowCount();
    controller.onMarkerButton(static_cast<int>(Bar("1", "10") + kBeat));
    QObject* window = ToolWindow(ToolSlot::kMarker);
    QCOMPARE(window->property("title").toString(), QString("Create Marker"));
    QCOMPARE(Text(window, "inBarInput"), QString("10"));
    QCOMPARE(Text(window, "inBeatInput"), QString("2"));
    window->setProperty("strValue", text);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    const auto& markers = Editor().GetSelectedSongLog()->GetMarkers();
    // The marker is found by its tick, bar 10 plus one beat, because its text may be empty and its
    // id is not known here.
    const auto made = std::find_if(markers.begin(), markers.end(),
                                   [](const auto& m) { return m->start() == Bar("1", "10") + kBeat; });
    QVERIFY(made != markers.end());
    QCOMPARE(QString::fromStdString((*made)->value()), text);
    QCOMPARE(Edit().GetMarkerList()->Model()->rowCount(), markerRows + 1);
    Edit().UndoRequested();
    QCOMPARE(Edit().GetMarkerList()->Model()->rowCount(), markerRows);
  }

  void markerChangeMovesThenRenamesThenReports() {
    MusicalMainController& controller = Open();
    const cmn::RiduEvent* stored = Editor().GetSelectedSongLog()->GetMarkers().back().get();
    QCOMPARE(stored->value(), std::string("B"));
    // The tool works on this copy, not on the song's own event, which the edit may replace. It is
    // declared before the tool and so outlives it.
    cmn::RiduEvent marker = *stored;
    const std::string id = marker.EventId();
    // The main window would make a plain tool, so the recording one is built by hand with the same
    // engine, player, edit controller and window.
    RecordingMarkerTool tool(rig_.engine.get(), controller.GetPlayer(), controller.GetEditController(),
                             controller.MainWindow());
    tool.ConnectToolSignals();
    // The signal is written to the same list as the calls, which shows that it comes after both
    // edits and not between them.
    connect(&tool, &EditToolController::valuesUpdated, this, [&tool] { tool.calls.push_back("valuesUpdated"); });
    tool.onMarkerEdit(&marker);
    QObject* window = tool.GetQmlObject();
    QCOMPARE(window->property("title").toString(), QString("Edit Marker"));
    QCOMPARE(window->property("strValue").toString(), QString("B"));
    QCOMPARE(Text(window, "inBarInput"), QString("9"));
    Pick(window, true, 10, 0);
    window->setProperty("strValue", "Bridge");
    PressOk(window);
    const uint32_t tick = Bar("1", "10");
    // A marker is a point, so start and end are the same tick. The move comes first, then the
    // text, and the one report follows when both are done.
    QCOMPARE(tool.calls, (std::vector<std::string>{"start/end " + std::to_string(tick) + " " + std::to_string(tick),
                                                    "string Bridge", "valuesUpdated"}));
    QCOMPARE(Stored(id)->start(), tick);
    QCOMPARE(Stored(id)->value(), std::string("Bridge"));
  }

  void markerDraggedBetweenBeatsKeepsItsTick() {
    MusicalMainController& controller = Open();
    const cmn::RiduEvent* first = Editor().GetSelectedSongLog()->GetMarkers().back().get();
    // The id is copied before the edit, and the event is looked up again by it afterwards, so the
    // old pointer is not used once the log has changed.
    const std::string id = first->EventId();
    // Writes straight to the editor, past the edit controller, so the refresh has to be called by
    // hand before the tool opens. The 200 ticks put the marker between two beats, where OK without
    // a change must leave it rather than pull it back to bar 9.
    Editor().EditEventStartEndValues(*first, Bar("1", "9") + 200, Bar("1", "9") + 200, false, false);
    Edit().RefreshAfterEdit_({});
    cmn::RiduEvent marker = *Stored(id);
    controller.onMarkerEdit(&marker);
    QObject* window = ToolWindow(ToolSlot::kMarker);
    QCOMPARE(Text(window, "inBarInput"), QString("9"));
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    QCOMPARE(Stored(id)->start(), Bar("1", "9") + 200);
    QCOMPARE(Stored(id)->value(), std::string("B"));
  }

  // --- OSC cue ---

  void oscToolListsTheShowsNetworks() {
    MusicalMainController& controller = Open();
    OscToolController tool(rig_.engine.get(), controller.GetPlayer(), controller.GetEditController(),
                           controller.MainWindow());
    ridu::NetworkListModel* networks = tool.GetNetworkList();
    const auto& expected = controller.GetPlayer()->GetNetworks();
    QCOMPARE(networks->rowCount(), static_cast<int>(expected.size()));
    // The role number is fixed: 262, which is Qt::UserRole + 6, must stay "networkId". The name
    // role is looked up by its name, so its number may change.
    QCOMPARE(networks->roleNames().value(262), QByteArray("networkId"));
    QCOMPARE(networks->data(networks->index(0, 0), 262).toString(), QString("lights"));
    QCOMPARE(networks->data(networks->index(0, 0), networks->roleNames().key("name")).toString(),
             QString("Lighting desk"));
    // The window must hold the very model object of the tool, not another one with equal rows.
    QCOMPARE(tool.GetQmlObject()->property("networkModel").value<QObject*>(), networks);
    QCOMPARE(tool.NetworkRow("lights"), 0);
    // An unknown id gives -1, the index that stands for no choice in the window's network list.
    QCOMPARE(tool.NetworkRow("gone"), -1);
  }

  void demoCueOpensAndChanges() {
    MusicalMainController& controller = Open();
    LoadSong("2");
    std::string id;
    // The loop does not stop at the first hit: with several cues in the song, the last in panel
    // order would be taken.
    for (const auto& event : Edit().GetEditModel().GetPanelEvents()) {
      if (event->code() == codes::kOsc) id = event->EventId();
    }
    QVERIFY(!id.empty());
    // The Edit button of the edit bar on the event list's row.
    controller.onEditButton(PanelEvent(id));
    QObject* window = ToolWindow(ToolSlot::kOsc);
    QVERIFY(window != nullptr);
    QCOMPARE(window->property("title").toString(), QString("Edit OSC Command"));
    QCOMPARE(window->property("strValue").toString(), QString("/lights/cue 2"));
    QCOMPARE(window->property("networkCurrentIndex").toInt(), 0);
    QCOMPARE(Text(window, "inBarInput"), QString("2"));
    QCOMPARE(Text(window, "inBeatInput"), QString("1"));
    QCOMPARE(window->property("inShift").toDouble(), 0.0);
    // OK without changes: nothing changes.
    QVERIFY(!Editor().CanUndo());
    // No undo step exists before this OK, so one found afterwards could only come from it.
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    QVERIFY(!Editor().CanUndo());

    // A change: moved, shifted, another command; the calls see the kept event's own ticks.
    cmn::RiduEvent cue = *Stored(id);
    // Works on its own copy of the cue, declared before it, so the recorded ticks are those of the
    // event the tool keeps.
    RecordingOscTool tool(rig_.engine.get(), controller.GetPlayer(), controller.GetEditController(),
                          controller.MainWindow());
    tool.ConnectToolSignals();
    tool.onToolEdit(&cue, 0);
    window = tool.GetQmlObject();
    Pick(window, true, 4, 1);
    window->setProperty("inShift", 30.0);
    // The two spaces at the end are meant: they must reach the stored command untrimmed.
    window->setProperty("strValue", "/lights/cue 3  ");
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    const uint32_t tick = *tool.GetBarList()->TickAt(4, 1) + 30;
    // The first entry shows the old tick, bar 2 of song 2, since it is recorded before the move is
    // carried out. The second already shows the new tick, so the kept event was moved between the
    // two calls and the OSC edit addresses it at its present place.
    QCOMPARE(tool.calls, (std::vector<std::string>{
                             "start/end " + std::to_string(tick) + " from " + std::to_string(Bar("2", "2")),
                             "osc /lights/cue 3   lights at " + std::to_string(tick)}));
    QCOMPARE(Stored(id)->start(), tick);
    QCOMPARE(Stored(id)->osc_properties(), CL::OscProperties("/lights/cue 3  ", "lights"));
  }

  void cueWhoseNetworkIsGoneOpensWithNone() {
    MusicalMainController& controller = Open();
    // This cue is not in the song's log; the tool opens on the event it is handed. With "gone" not
    // among the networks, the window must show no choice rather than fall back on row 0, which
    // would quietly send the cue elsewhere.
    CL::Osc cue(Bar("1", "3"), "OSC.x", CL::OscProperties("/x", "gone"));
    controller.onOscEdit(&cue);
    QObject* window = ToolWindow(ToolSlot::kOsc);
    QVERIFY(window != nullptr);
    QCOMPARE(window->property("networkCurrentIndex").toInt(), -1);
    QCOMPARE(window->property("networkId").toString(), QString());
  }

  // --- Escape, and OK with nothing picked ---

  void escapeClosesWithoutAnEdit_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("closing");
    QTest::addColumn<QString>("song");
    QTest::addColumn<bool>("edit");
    // Each tool is paired with the closing signal to watch and with a song that holds an event of
    // its kind, which the edit rows need. The three tools, each new and edit, make six rows.
    const std::vector<std::tuple<const char*, ToolSlot, QByteArray, const char*>> tools = {
        {"caesura", ToolSlot::kCaesura, SIGNAL(caesuraToolClosing()), "2"},
        {"marker", ToolSlot::kMarker, SIGNAL(markerToolClosing()), "1"},
        {"osc", ToolSlot::kOsc, SIGNAL(toolClosing()), "2"}};
    for (const auto& [name, slot, closing, song] : tools) {
      for (const bool edit : {false, true}) {
        QTest::newRow(qPrintable(QString(name) + (edit ? " edit" : " new")))
            << static_cast<int>(slot) << closing << QString(song) << edit;
      }
    }
  }

  // A new event, or the song's own event moved to another bar: Escape drops it.
  void escapeClosesWithoutAnEdit() {
    QFETCH(int, slot);
    QFETCH(QByteArray, closing);
    QFETCH(QString, song);
    QFETCH(bool, edit);
    const auto toolSlot = static_cast<ToolSlot>(slot);
    const uint8_t code = toolSlot == ToolSlot::kCaesura ? codes::kCaesura
                         : toolSlot == ToolSlot::kMarker ? codes::kMarker
                                                         : codes::kOsc;
    MusicalMainController& controller = Open();
    if (song != "1") LoadSong(song.toStdString());
    // Looked up for the new rows too, but required only for the edit rows, where it is
    // dereferenced.
    std::optional<cmn::RiduEvent> existing = FirstOfCode(code);
    if (edit) {
      QVERIFY(existing);
      controller.onEditButton(&*existing);
    } else if (toolSlot == ToolSlot::kCaesura) {
      controller.onCaesuraButton(static_cast<int>(Bar(qPrintable(song), "3")));
    } else if (toolSlot == ToolSlot::kMarker) {
      controller.onMarkerButton(static_cast<int>(Bar(qPrintable(song), "3")));
    } else {
      controller.onOscButton(static_cast<int>(Bar(qPrintable(song), "3")));
    }
    QObject* window = ToolWindow(toolSlot);
    QVERIFY(window != nullptr);
    // The bar, and below it the text, are changed before Escape so that there is something to
    // drop; Escape on an untouched window would prove little.
    Pick(window, true, 5, 1);
    if (toolSlot != ToolSlot::kCaesura) window->setProperty("strValue", "/never sent");
    EscapeClosesWithoutAnEdit(toolSlot, closing.constData());
  }

  void caesuraWithNoBarOrBeatPickedIsNotApplied_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("picker");
    // Both ways of opening with both pickers give four rows, so a missing bar and a missing beat
    // are tried separately.
    for (const bool edit : {false, true}) {
      for (const char* picker : {"inBarInput", "inBeatInput"}) {
        QTest::newRow(qPrintable(QString(edit ? "change, no " : "create, no ") + picker)) << edit << QString(picker);
      }
    }
  }

  // OK with a picker left empty: no request reaches the editor, the user's window closes, and one line on standard
  // error says why.
  void caesuraWithNoBarOrBeatPickedIsNotApplied() {
    QFETCH(bool, edit);
    QFETCH(QString, picker);
    MusicalMainController& controller = Open();
    LoadSong("2");
    std::optional<cmn::RiduEvent> existing = FirstOfCode(codes::kCaesura);
    if (edit) {
      QVERIFY(existing);
      controller.onEditButton(&*existing);
    } else {
      controller.onCaesuraButton(static_cast<int>(Bar("2", "5")));
    }
    EditToolController* tool = controller.GetTool(ToolSlot::kCaesura);
    QVERIFY(tool != nullptr);
    QObject* window = tool->GetQmlObject();
    // Index -1 empties the picker while the other keeps its choice. The shift set next must not be
    // applied on its own either.
    Child(window, qPrintable(picker))->setProperty("currentIndex", -1);
    window->setProperty("inShift", 10.0);
    // The spy is connected before OK, since the tool is released by it. The spy keeps its own
    // list, so its count can still be read afterwards, while the tool pointer cannot be used.
    QSignalSpy updated(tool, &EditToolController::valuesUpdated);
    // Events, undo state and reload count are taken just before OK, after the window has opened,
    // so a difference can only come from the OK itself.
    const std::vector<cmn::RiduEvent> events = SongEvents();
    const bool couldUndo = Editor().CanUndo();
    const int reloads = Reloads();
    {
      // The capture lasts for this block only. The text is compared whole, so a second line on
      // standard error would fail the test as well.
      test_support::CerrCapture cerr;
      PressOk(window);
      QCOMPARE(cerr.Text(), QString("No bar or beat is chosen: the event is not changed.\n"));
    }
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    // The window closes although nothing was applied, and the main window lets go of the tool at
    // once, before the deferred deletes are flushed.
    QVERIFY(controller.GetTool(ToolSlot::kCaesura) == nullptr);
    test_support::FlushDeletes();
    QCOMPARE(updated.count(), 0);
    QCOMPARE(Reloads(), reloads);
    QVERIFY(SongEvents() == events);
    QCOMPARE(Editor().CanUndo(), couldUndo);
  }

  // --- The main window's rows ---

  void openingSlotsShowTheirWindowsAtThePosition_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("title");
    QTest::newRow("caesura") << static_cast<int>(ToolSlot::kCaesura) << "Create Caesura";
    QTest::newRow("marker") << static_cast<int>(ToolSlot::kMarker) << "Create Marker";
    QTest::newRow("osc") << static_cast<int>(ToolSlot::kOsc) << "Create OSC Command";
  }

  void openingSlotsShowTheirWindowsAtThePosition() {
    QFETCH(int, slot);
    QFETCH(QString, title);
    const auto toolSlot = static_cast<ToolSlot>(slot);
    MusicalMainController& controller = Open();
    // Only the bare signal name is given, as invokeMethod expects; the int argument is matched
    // through Q_ARG. Invoking the signal tests the connection from the window to the slot, not
    // just the slot.
    const char* signal = toolSlot == ToolSlot::kCaesura ? "caesuraButtonPressed"
                         : toolSlot == ToolSlot::kMarker ? "markerButtonPressed"
                                                         : "oscButtonPressed";
    // The window's button, at bar 6 beat 3.
    QVERIFY(QMetaObject::invokeMethod(controller.MainWindow(), signal,
                                      Q_ARG(int, static_cast<int>(Bar("1", "6") + 2 * kBeat))));
    // QPointer turns null when its object is deleted, which is how the checks below tell a deleted
    // tool from one that is merely no longer listed.
    QPointer<EditToolController> first = controller.GetTool(toolSlot);
    QVERIFY(first != nullptr);
    QObject* window = first->GetQmlObject();
    QVERIFY(window->property("visible").toBool());
    QCOMPARE(window->property("title").toString(), title);
    QCOMPARE(Text(window, "inBarInput"), QString("6"));
    QCOMPARE(Text(window, "inBeatInput"), QString("3"));
    // A new event has its id from the moment the window opens, before OK.
    QVERIFY(!window->property("eventId").toString().isEmpty());
    // Pressed again: a new tool replaces the first.
    QVERIFY(QMetaObject::invokeMethod(controller.MainWindow(), signal, Q_ARG(int, 0)));
    // The replaced tool is gone at once, with no flush in between. A tool closed by its own window
    // behaves differently: the slot is empty straight away, but the object lives until the
    // deferred deletes are flushed.
    QVERIFY(first.isNull());
    QPointer<EditToolController> second = controller.GetTool(toolSlot);
    QVERIFY(second != nullptr);
    // Closing releases it.
    QVERIFY(QMetaObject::invokeMethod(second->GetQmlObject(), "cancel"));
    QVERIFY(controller.GetTool(toolSlot) == nullptr);
    test_support::FlushDeletes();
    QVERIFY(second.isNull());
  }

  void editDispatchOpensTheToolOfTheCode() {
    MusicalMainController& controller = Open();
    // The three events are made by hand and are not in the song, so the choice of the tool rests
    // on what the event itself carries. The ids are given so that the window's eventId can be
    // compared.
    CL::Marker marker(Bar("1", "3"), "M", "M.1");
    CL::Caesura caesura(Bar("1", "3"), "C.1", 0);
    CL::Osc cue(Bar("1", "3"), "O.1", CL::OscProperties("/x", "lights"));
    const std::vector<std::tuple<cmn::RiduEvent*, ToolSlot, const char*>> cases = {
        {&marker, ToolSlot::kMarker, "Edit Marker"},
        {&caesura, ToolSlot::kCaesura, "Edit Caesura"},
        {&cue, ToolSlot::kOsc, "Edit OSC Command"}};
    for (const auto& [event, slot, title] : cases) {
      controller.onEditButton(event);
      QObject* window = ToolWindow(slot);
      QVERIFY2(window != nullptr, title);
      QCOMPARE(window->property("title").toString(), QString(title));
      QCOMPARE(window->property("eventId").toString().toStdString(), event->EventId());
    }
  }

  void productWithoutOscOpensNoOscTool() {
    // Undoes the switch made in init; it has to happen before Open(), when the window is made and
    // its buttons are connected.
    rig_.factory->SetOscEnable(false);
    MusicalMainController& controller = Open();
    QObject* window = controller.MainWindow();
    QVERIFY(!window->property("oscEnable").toBool());
    // Not connected: a disconnect finds nothing to break.
    QVERIFY(!QObject::disconnect(window, SIGNAL(oscButtonPressed(int)), &controller, SLOT(onOscButton(int))));
    // The counterpart to the line above: the marker button's connection is found in the same way,
    // so the false result for the OSC button means that it is not connected and not that
    // disconnect cannot match such a signature.
    QVERIFY(QObject::disconnect(window, SIGNAL(markerButtonPressed(int)), &controller, SLOT(onMarkerButton(int))));
    // Calls the slot directly, and then the edit dispatch, past the missing button: neither may
    // open a tool or raise a dialog.
    controller.onOscButton(0);
    CL::Osc cue(Bar("1", "3"), "O.1", CL::OscProperties("/x", "lights"));
    controller.onEditButton(&cue);
    QVERIFY(controller.GetTool(ToolSlot::kOsc) == nullptr);
    QVERIFY(controller.CurrentDialog() == nullptr);
  }

  void oscCapableWindowConnectsTheOscButton() {
    MusicalMainController& controller = Open();
    // QObject::disconnect returns true only if it broke a connection, so this proves that one
    // existed. The signature strings must match those used to connect.
    QVERIFY(QObject::disconnect(controller.MainWindow(), SIGNAL(oscButtonPressed(int)), &controller,
                                SLOT(onOscButton(int))));
  }
};

QTEST_MAIN(PointToolsTest)
#include "tst_point_tools.moc"
