// The edit tools' rules through the main window over the demo show: one tool per kind, release after closing,
// permissions, the click notice and counts, repeated bar labels, a song changed or a span refused while a window
// is open, dragged regions, ticks outside the song, the beat pickers and the suggested id.

#include "edit_tools_fixture.h"

// Tests open a tool through the main controller's button slots, find it again by its slot with
// GetTool() or ToolWindow(), change the pickers with Pick() and press OK. The outcome is then read
// from the stored event, the dialog's title and text, and the reload count, which shows whether an
// edit got as far as refreshing the views.
class EditToolRulesTest : public EditToolsFixture {
  Q_OBJECT

 private slots:
  void init() { InitRig(); }
  void cleanup() { CleanupRig(); }

  // A second press on the same button replaces the tool instead of adding one. The old controller
  // is gone as soon as the slot returns, while its window only has to be gone once the deferred
  // deletions have run.
  void buttonTwiceLeavesOneTool() {
    MusicalMainController& controller = Open();
    controller.onVampButton(0, 0);
    // QPointer turns null when its object is destroyed, so the test can ask about the old tool and
    // window without touching freed memory.
    QPointer<EditToolController> first = controller.GetTool(ToolSlot::kVamp);
    QPointer<QObject> firstWindow = first->GetQmlObject();
    controller.onVampButton(static_cast<int>(Bar("1", "3")), static_cast<int>(Bar("1", "4")));
    QVERIFY(first.isNull());
    EditToolController* second = controller.GetTool(ToolSlot::kVamp);
    QVERIFY(second != nullptr);
    test_support::FlushDeletes();
    QVERIFY(firstWindow.isNull());
    QCOMPARE(Text(second->GetQmlObject(), "inBarInput"), QString("3"));
    // With nothing selected both points are the playhead's.
    controller.onRepeatButton(static_cast<int>(Bar("1", "2")), static_cast<int>(Bar("1", "2")));
    QObject* repeat = ToolWindow(ToolSlot::kRepeat);
    QCOMPARE(Text(repeat, "outBarInput"), Text(repeat, "inBarInput"));
    QCOMPARE(Text(repeat, "outBeatInput"), Text(repeat, "inBeatInput"));
  }

  // Cancelling makes the window send its closing signal, and the tool can't be destroyed inside
  // that call. The slot therefore empties at once while the object lives on until the event loop
  // deletes it.
  void closedToolGoesWithTheEventLoop() {
    MusicalMainController& controller = Open();
    controller.onSkipButton(0, static_cast<int>(Bar("1", "2")));
    QPointer<EditToolController> tool = controller.GetTool(ToolSlot::kSkip);
    QPointer<QObject> window = tool->GetQmlObject();
    QVERIFY(QMetaObject::invokeMethod(window, "cancel"));
    // Released from the slot at once, deleted later: the closing signal was still running.
    QVERIFY(controller.GetTool(ToolSlot::kSkip) == nullptr);
    QVERIFY(!tool.isNull());
    test_support::FlushDeletes();
    QVERIFY(tool.isNull());
    // The window gets a flush of its own, because its deletion may be asked for only while the
    // tool is being destroyed in the first one.
    test_support::FlushDeletes();
    QVERIFY(window.isNull());
  }

  // The closing slot has to check which tool is speaking, not just its kind. If it released
  // whatever the cut slot holds, the signal of a tool already replaced would take away the one the
  // user has just opened.
  void lateClosingSignalOfAReplacedToolReleasesNothing() {
    MusicalMainController& controller = Open();
    controller.onCutButton(0, 0);
    controller.onCutButton(0, 0);
    EditToolController* current = controller.GetTool(ToolSlot::kCut);
    // Another tool of the kind, not held, closes: the held one stays.
    ridu::qt::CutToolController stray(rig_.engine.get(), controller.GetPlayer(), controller.GetEditController(),
                                      controller.MainWindow());
    // This form of connect matches the names as text at run time, so a renamed signal or slot has
    // to be changed here by hand; the compiler won't point it out.
    connect(&stray, SIGNAL(cutToolClosing()), &controller, SLOT(onCutToolClosing()));
    stray.onCutToolClosing();
    QCOMPARE(controller.GetTool(ToolSlot::kCut), current);
  }

  // The permission is tested at each entry point: span buttons, single-tick buttons, the edit
  // button and the double-click. After it is granted again, an event whose code has no tool and a
  // null event must both be ignored quietly, so the absence of a dialog is checked as well.
  void nothingOpensWithoutPermissionOrTool() {
    MusicalMainController& controller = Open();
    cmn::RiduEvent* repeat = PanelEvent(Edit().GetEditModel().GetPanelEvents().front()->EventId());
    controller.SetAdminPermission(false);
    controller.onRepeatButton(0, 0);
    controller.onCaesuraButton(0);
    controller.onMarkerButton(0);
    controller.onEditButton(repeat);
    controller.onEditDoubleClicked();
    QVERIFY(controller.GetTool(ToolSlot::kRepeat) == nullptr);
    QVERIFY(controller.GetTool(ToolSlot::kCaesura) == nullptr);
    QVERIFY(controller.GetTool(ToolSlot::kMarker) == nullptr);
    controller.SetAdminPermission(true);
    // A code without a tool, and no event at all: nothing, and no dialog.
    cmn::RiduEvent unknown(99, 0, 0, "X1");
    controller.onEditButton(&unknown);
    controller.onEditButton(nullptr);
    // kCount serves as the end of the enumeration, so a newly added tool slot is covered here
    // without a change to the test.
    for (int slot = 0; slot < static_cast<int>(ToolSlot::kCount); ++slot) {
      QVERIFY(controller.GetTool(static_cast<ToolSlot>(slot)) == nullptr);
    }
    QVERIFY(controller.CurrentDialog() == nullptr);
    // The selected event opens on a double-click.
    Edit().GetEventList()->GetQmlObject()->setProperty("currentIndex", 0);
    controller.onEditDoubleClicked();
    QVERIFY(ToolWindow(ToolSlot::kRepeat) != nullptr);
    QCOMPARE(ToolWindow(ToolSlot::kRepeat)->property("title").toString(), QString("Edit Repeat"));
  }

  void editButtonOfTheEditBarOpensTheSelectedEvent() {
    MusicalMainController& controller = Open();
    Edit().GetEventList()->GetQmlObject()->setProperty("currentIndex", 0);
    // The signal is emitted directly in place of a click on the bar. The model hands out its
    // selection as a pointer to const while the signal takes a mutable one, hence the cast.
    emit Edit().EditButtonSignal(const_cast<cmn::RiduEvent*>(Edit().GetEditModel().GetSelectedEvent()));
    QVERIFY(controller.GetTool(ToolSlot::kRepeat) != nullptr);
    // The window's buttons reach the slots too.
    QMetaObject::invokeMethod(controller.MainWindow(), "vampButtonPressed", Q_ARG(int, 0), Q_ARG(int, 0));
    QVERIFY(controller.GetTool(ToolSlot::kVamp) != nullptr);
  }

  void clickNoticeShowsUntilTheUserDeclinesIt() {
    MusicalMainController& controller = Open();
    controller.onClickButton(static_cast<int>(Bar("1", "2")), static_cast<int>(Bar("1", "3")));
    ridu::qt::DialogController* notice = controller.GetClickNotice();
    QVERIFY(notice != nullptr);
    QObject* box = notice->GetQmlObject();
    QVERIFY(box->property("visible").toBool());
    QCOMPARE(box->property("title").toString(), QString("About Click in Pal|lado"));
    const QString text = box->property("text").toString();
    QVERIFY2(text.startsWith(QString::fromUtf8("While there is no audible click track present in Dros|\u2060sick,")),
             qPrintable(text));
    // U+2060 is the word joiner, which has no width and forbids a line break. It can't be seen in
    // the shown text, so counting is how a lost one is noticed.
    QCOMPARE(text.count(QChar(0x2060)), 3);
    QVERIFY(box->property("showCheckbox").toBool());
    notice->onCheckboxConfirmed();
    // After the checkbox is confirmed a notice object still exists, but its box stays hidden.
    // Callers of GetClickNotice() therefore can't take a non-null result to mean that something is
    // on the screen.
    controller.onClickButton(static_cast<int>(Bar("1", "2")), static_cast<int>(Bar("1", "3")));
    QVERIFY(controller.GetClickNotice() != nullptr);
    QVERIFY(!controller.GetClickNotice()->GetQmlObject()->property("visible").toBool());
  }

  void clickCountsFollowTheMeter() {
    MusicalMainController& controller = Open();
    LoadSong("2");
    // Opens the click tool over the span and returns the window's list together with the player's
    // own answer for the same ticks. The caller also checks that the list isn't empty, since two
    // empty lists would compare as equal.
    auto counts = [&](const char* from, const char* to) {
      controller.onClickButton(static_cast<int>(Bar("2", from)), static_cast<int>(Bar("2", to)));
      QObject* window = ToolWindow(ToolSlot::kClick);
      const auto expected = controller.GetPlayer()->GetClickValues(Bar("2", from), Bar("2", to));
      QVariantList list;
      for (int count : expected) list << count;
      return std::pair{window->property("clickCountModel").toList(), list};
    };
    const auto [fourFour, fourFourExpected] = counts("3", "4");
    QCOMPARE(fourFour, fourFourExpected);
    QVERIFY(!fourFour.isEmpty());
    const auto [threeFour, threeFourExpected] = counts("10", "11");
    QCOMPARE(threeFour, threeFourExpected);
    QVERIFY(!threeFour.isEmpty());
    // Changing the out bar asks the player again.
    QObject* window = ToolWindow(ToolSlot::kClick);
    // False selects the out point, and the numbers are a row and a beat index, both from zero. In
    // this song row 12 is bar 13, so the expected span runs from bar 10 to bar 13.
    Pick(window, false, 12, 0);
    const auto again = controller.GetPlayer()->GetClickValues(Bar("2", "10"), Bar("2", "13"));
    QCOMPARE(window->property("clickCountModel").toList().size(), static_cast<qsizetype>(again.size()));
  }

  // Opened with nothing selected, the tool's span is empty: the window says why no count is listed, and the
  // words go once a later out point offers counts.
  void anEmptyClickListSaysWhy() {
    MusicalMainController& controller = Open();
    controller.onClickButton(static_cast<int>(Bar("1", "3")), static_cast<int>(Bar("1", "3")));
    QObject* window = ToolWindow(ToolSlot::kClick);
    QVERIFY(window->property("clickCountModel").toList().isEmpty());
    auto* reason = qobject_cast<QQuickItem*>(Child(window, "noClicksReason"));
    QCOMPARE(reason->property("text").toString(),
             QString("No click resolution fits: the out point must come after the in point."));
    QVERIFY(reason->isVisible());
    auto* counts = qobject_cast<QQuickItem*>(Child(window, "clickCountInput"));
    QVERIFY(!counts->isVisible());  // the words take the empty list's place
    // Row 4 is bar 4 in this song, one bar after the in point, so the span is no longer empty. The
    // counts and the reason must swap places in both content and visibility.
    Pick(window, false, 4, 0);
    QVERIFY(!window->property("clickCountModel").toList().isEmpty());
    QCOMPARE(reason->property("text").toString(), QString());
    QVERIFY(!reason->isVisible());
    QVERIFY(counts->isVisible());
  }

  void clickSpanWithoutCountsIsRefusedByTheEditor() {
    MusicalMainController& controller = Open();
    controller.onClickButton(static_cast<int>(Bar("1", "3")), static_cast<int>(Bar("1", "4")));
    QObject* window = ToolWindow(ToolSlot::kClick);
    // The span from bar 3 to bar 4 does offer counts, so the list is emptied by hand to reach OK
    // with no count chosen.
    window->setProperty("clickCountModel", QVariantList{});
    PressOk(window);
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QVERIFY2(DialogText().contains("No click resolution was chosen"), qPrintable(DialogText()));
  }

  void repeatedBarLabelsArePickedAtTheirOwnTicks() {
    MusicalMainController& controller = Open();
    LoadSong("4");
    // Two bars of this song carry the label 3, so the second one is found by counting back four
    // beats from bar 4. Its picker row is 3, and the label alone would not tell it from its
    // namesake.
    const uint32_t secondBar3 = Bar("4", "4") - 4 * kBeat;
    controller.onVampButton(static_cast<int>(secondBar3), static_cast<int>(Bar("4", "4")));
    QObject* window = ToolWindow(ToolSlot::kVamp);
    QCOMPARE(Child(window, "inBarInput")->property("currentIndex").toInt(), 3);
    QCOMPARE(Text(window, "inBarInput"), QString("3"));
    QCOMPARE(Text(window, "inBeatInput"), QString("1"));
    // The bar's third beat (its click span counts eighths): a tick of the second bar, not of the first.
    Pick(window, true, 3, 2);
    QCOMPARE(Text(window, "inBeatInput"), QString("3"));
    // Row 3, beat index 2 is the third beat of the second bar 3. The bounds check proves the tick
    // lies within that bar; a lookup by label could have given a tick before it. The same value is
    // later compared with the start of the stored vamp.
    const uint32_t picked = controller.GetTool(ToolSlot::kVamp)->GetBarList()->Ticks(3).at(2);
    QVERIFY(picked > secondBar3 && picked < Bar("4", "4"));
    window->setProperty("value", "2");
    PressOk(window);
    // An empty dialog title means that the edit was not refused; the dialog's text is passed along
    // so that a failure prints the reason.
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    const auto& vamps = Editor().GetSelectedSongLog()->GetVamps();
    QCOMPARE(vamps.size(), size_t{1});
    QCOMPARE(vamps.front()->start(), picked);
    QCOMPARE(vamps.front()->end(), Bar("4", "4"));
    // The click tool's counts come from the second bar's ticks too.
    controller.onClickButton(static_cast<int>(secondBar3), static_cast<int>(Bar("4", "4")));
    const auto expected = controller.GetPlayer()->GetClickValues(secondBar3, Bar("4", "4"));
    QCOMPARE(ToolWindow(ToolSlot::kClick)->property("clickCountModel").toList().size(),
             static_cast<qsizetype>(expected.size()));
  }

  // Opens the one click stored in song 4. The window must show its count of 8 and put the in
  // picker on row 3, the second bar labelled 3, going by the event's tick and not its label.
  void existingClickShowsItsCount() {
    MusicalMainController& controller = Open();
    LoadSong("4");
    const auto& clicks = Editor().GetSelectedSongLog()->GetClicks();
    QCOMPARE(clicks.size(), size_t{1});
    controller.onEditButton(PanelEvent(clicks.front()->EventId()));
    QObject* window = ToolWindow(ToolSlot::kClick);
    QVERIFY(window != nullptr);
    QCOMPARE(Text(window, "clickCountInput"), QString("8"));
    QCOMPARE(Text(window, "inBarInput"), QString("3"));
    QCOMPARE(Child(window, "inBarInput")->property("currentIndex").toInt(), 3);
  }

  // The window must round to the nearest percent. 0.53f is stored as about 0.52999997, so a
  // hundred times it is just under 53 and cutting off the fraction would show 52.
  void tempoShowsTheRoundedPercent() {
    MusicalMainController& controller = Open();
    LoadSong("4");
    // A copy, because the loop edits the event and refreshes the views, while its id is needed on
    // each pass and after the loop.
    const cmn::RiduEvent tempo = *Editor().GetSelectedSongLog()->GetTempoScales().front();
    // 0.53 and 1.17 are a little below their percent in single precision.
    for (float scale : {0.53f, 0.59f, 1.05f, 1.17f, 0.9f}) {
      Editor().EditEventFloatValue(tempo, scale);
      // The scale is changed straight in the editor, so the views have to be refreshed before
      // PanelEvent() can hand the tool an event with the new value.
      Edit().RefreshAfterEdit_({});
      controller.onEditButton(PanelEvent(tempo.EventId()));
      QCOMPARE(ToolWindow(ToolSlot::kTempo)->property("intValue").toInt(),
               static_cast<int>(std::lround(scale * 100.0)));
    }
    // OK on the unchanged window keeps the scale.
    const double before = Stored(tempo.EventId())->float_value();
    PressOk(ToolWindow(ToolSlot::kTempo));
    // The stored scale is the loop's last one, 0.9f. The expected side goes through float so that
    // both sides are compared at the precision in which the scale was set.
    QCOMPARE(Stored(tempo.EventId())->float_value(), static_cast<double>(static_cast<float>(before)));
  }

  // An open window belongs to the song it was opened on. OK after another song has loaded must be
  // refused as a whole, or the value 5 could be applied to the wrong song's log.
  void songLoadedWhileOpenChangesNothing() {
    MusicalMainController& controller = Open();
    const std::string id = Edit().GetEditModel().GetPanelEvents().front()->EventId();
    controller.onEditButton(PanelEvent(id));
    QObject* window = ToolWindow(ToolSlot::kRepeat);
    window->setProperty("value", "5");
    // A song that runs on loads the next song while the window is open.
    LoadSong("2");
    // Read after the song change, so that reloads caused by loading the song don't count against
    // the refused edit.
    const int reloads = Reloads();
    PressOk(window);
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QCOMPARE(DialogText(), QString("The song changed while the window was open; nothing was changed."));
    QCOMPARE(Reloads(), reloads);
    // Song 1 is loaded again before its event is looked up; the repeat must still have its count
    // of 1 and not the 5 typed into the window.
    LoadSong("1");
    QCOMPARE(Stored(id)->int_value(), 1);
  }

  // An edit can change both the span and the value, and the span goes first. If its refusal did
  // not end the edit, the event would keep its old bars but take the new count, leaving it half
  // changed.
  void refusedSpanStopsBeforeTheValue() {
    MusicalMainController& controller = Open();
    controller.onRepeatButton(static_cast<int>(Bar("1", "10")), static_cast<int>(Bar("1", "12")));
    QObject* window = ToolWindow(ToolSlot::kRepeat);
    // The id is read before OK is pressed, because the window closes on success and is deleted in
    // the flush that follows.
    const std::string id = window->property("eventId").toString().toStdString();
    PressOk(window);
    test_support::FlushDeletes();
    // Moved over the demo's repeat of bars 5 to 8: the editor refuses the span; the count must stay.
    controller.onEditButton(PanelEvent(id));
    window = ToolWindow(ToolSlot::kRepeat);
    // Row 6 is bar 6, inside the demo's repeat. After the refusal the event must still start at
    // bar 10 with its count of 2, not the 7 entered here, and no reload may have taken place.
    Pick(window, true, 6, 0);
    window->setProperty("value", "7");
    const int reloads = Reloads();
    PressOk(window);
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QVERIFY2(DialogText().startsWith("A change to the start or end time could not be completed: "),
             qPrintable(DialogText()));
    QCOMPARE(Stored(id)->int_value(), 2);
    QCOMPARE(Stored(id)->start(), Bar("1", "10"));
    QCOMPARE(Reloads(), reloads);
  }

  void pickersNamingNoBeatChangeNothing() {
    MusicalMainController& controller = Open();
    const size_t events = Editor().GetSelectedSongLog()->GetEventCount();
    controller.onCutButton(static_cast<int>(Bar("1", "10")), static_cast<int>(Bar("1", "12")));
    QObject* window = ToolWindow(ToolSlot::kCut);
    // With an empty beat list the out picker names no tick at all. OK has to stop there with its
    // own message, before an event is added, so the event count and the reload count both stay the
    // same.
    Child(window, "outBeatInput")->setProperty("model", QVariantList{});
    const int reloads = Reloads();
    PressOk(window);
    QCOMPARE(DialogTitle(), QString("Edit Failed"));
    QCOMPARE(DialogText(), QString("The chosen bar is not in this song."));
    QCOMPARE(Reloads(), reloads);
    QCOMPARE(Editor().GetSelectedSongLog()->GetEventCount(), events);
  }

  // The pickers can only name whole beats, whereas a dragged region may start between two. OK
  // without a change must keep the stored ticks and not write back what the pickers show.
  void draggedRegionKeepsItsTicksOnAnUnchangedOk() {
    MusicalMainController& controller = Open();
    RiduEventController* region = ItemsOfCode(Timeline(), codes::kRepeat).front();
    // Copied, because the drag edits the show and the region's controller and event may be
    // replaced by it.
    const cmn::RiduEvent before = *region->GetEvent();
    // One unscaled pixel is 25 ticks: the region now lies between beats.
    const int startPx = static_cast<int>(before.start() / 25) + 3;
    region->Dragged_(startPx, startPx + static_cast<int>(before.GetLengthTicks() / 25), false, false);
    test_support::FlushDeletes();
    const cmn::RiduEvent dragged = *Stored(before.EventId());
    // Guards the test's own premise: if the start were still on a beat, snapping to the pickers
    // would change nothing and the test would pass for the wrong reason.
    QVERIFY(dragged.start() % kBeat != 0);
    controller.onEditButton(PanelEvent(before.EventId()));
    PressOk(ToolWindow(ToolSlot::kRepeat));
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    QCOMPARE(Stored(before.EventId())->start(), dragged.start());
    QCOMPARE(Stored(before.EventId())->end(), dragged.end());
  }

  // The slots take signed ticks, so a position left of the song can arrive as a negative number.
  // It ends up in the first row, the pickup bar 0, and a tick far past the end ends up in the last
  // bar, 16.
  void ticksOutsideTheSongAreClamped() {
    MusicalMainController& controller = Open();
    controller.onVampButton(-5000, -100);
    QObject* window = ToolWindow(ToolSlot::kVamp);
    QCOMPARE(Text(window, "inBarInput"), QString("0"));
    QCOMPARE(Text(window, "outBarInput"), QString("0"));
    controller.onCutButton(0, 100'000'000);
    window = ToolWindow(ToolSlot::kCut);
    QCOMPARE(Text(window, "outBarInput"), QString("16"));
  }

  void beatPickersFollowThePositions() {
    MusicalMainController& controller = Open();
    // Built directly and not through a button, so that the test can feed it any pair of positions,
    // including ones the main window would not send.
    ridu::qt::VampToolController tool(rig_.engine.get(), controller.GetPlayer(), controller.GetEditController(),
                                      controller.MainWindow());
    QObject* window = tool.GetQmlObject();
    auto beats = [&](const char* picker) {
      QStringList texts;
      QObject* box = Child(window, picker);
      for (const QVariant& v : box->property("model").toList()) texts << v.toString();
      return texts;
    };
    const TL::BarsBeats pickup(0, "0", 4);
    // A position is a tick, a bar label and a beat counted from one, so beat 3 of bar 2 lies two
    // beats after the bar's first tick. The pickup holds a single beat, numbered 4, which makes
    // its list easy to tell from a full bar's.
    const TL::BarsBeats bar2beat3(Bar("1", "2") + 2 * kBeat, "2", 3);
    const TL::BarsBeats bar5beat2(Bar("1", "5") + kBeat, "5", 2);
    const TL::BarsBeats unknown(99, "X", 1);
    // In row 0 (the pickup), out later: the in picker lists the pickup's beat, the out picker the out bar's.
    tool.SetBarInputs(pickup, bar2beat3);
    tool.SetBeatInputs(pickup, bar2beat3);
    QCOMPARE(beats("inBeatInput"), QStringList{"4"});
    QCOMPARE(Text(window, "inBeatInput"), QString("4"));
    QCOMPARE(beats("outBeatInput"), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(Text(window, "outBeatInput"), QString("3"));
    // In row 0, out row 0.
    tool.SetBeatInputs(pickup, pickup);
    QCOMPARE(beats("outBeatInput"), QStringList{"4"});
    // In later, out before in: the out picker shows the in point.
    tool.SetBarInputs(bar5beat2, bar2beat3);
    // The out point in bar 2 lies before the in point in bar 5, so the out picker takes over the
    // in picker's list and its beat 2 rather than showing a span that runs backwards.
    tool.SetBeatInputs(bar5beat2, bar2beat3);
    QCOMPARE(Text(window, "inBeatInput"), QString("2"));
    QCOMPARE(beats("outBeatInput"), beats("inBeatInput"));
    QCOMPARE(Text(window, "outBeatInput"), QString("2"));
    // An unknown in point: row 0's beats in both, first beat.
    tool.SetBarInputs(unknown, unknown);
    tool.SetBeatInputs(unknown, unknown);
    QCOMPARE(Child(window, "inBarInput")->property("currentIndex").toInt(), 0);
    QCOMPARE(beats("inBeatInput"), QStringList{"4"});
    QCOMPARE(beats("outBeatInput"), QStringList{"4"});
    // The panel's bar choice refills the beats; a row outside the list leaves them.
    tool.onInBeatInputUpdateRequest(5);
    QCOMPARE(beats("inBeatInput"), (QStringList{"1", "2", "3", "4"}));
    // Both row numbers lie outside the bar list. The in picker must keep the four beats that row 5
    // gave it, and the out picker the single pickup beat left from the step before.
    tool.onInBeatInputUpdateRequest(500);
    tool.onOutBeatInputUpdateRequest(-1);
    QCOMPARE(beats("inBeatInput"), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(beats("outBeatInput"), QStringList{"4"});
  }

  // A new event's id is only a suggestion derived from tick and code, so it is worked out again
  // when the in point moves. A stored event is looked up by its id, so moving it must leave the id
  // alone.
  void suggestedIdFollowsTheInPointOfNewEventsOnly() {
    MusicalMainController& controller = Open();
    controller.onVampButton(static_cast<int>(Bar("1", "3")), static_cast<int>(Bar("1", "4")));
    QObject* window = ToolWindow(ToolSlot::kVamp);
    const QString first = window->property("eventId").toString();
    QCOMPARE(first.toStdString(), Editor().GetSuggestedEventIdAtTick(Bar("1", "3"), codes::kVamp));
    // Row 6, beat index 2 is the third beat of bar 6, hence the expected tick two beats after the
    // bar's start.
    Pick(window, true, 6, 2);
    QCOMPARE(window->property("eventId").toString().toStdString(),
             Editor().GetSuggestedEventIdAtTick(Bar("1", "6") + 2 * kBeat, codes::kVamp));
    const std::string id = Edit().GetEditModel().GetPanelEvents().front()->EventId();
    controller.onEditButton(PanelEvent(id));
    window = ToolWindow(ToolSlot::kRepeat);
    Pick(window, true, 2, 0);
    QCOMPARE(window->property("eventId").toString().toStdString(), id);
  }

  // Destroys the controller while an editing tool and two new ones are still open. Nothing is
  // compared: the test passes if the teardown and the deferred deletions run through. CleanupRig()
  // comes afterwards and has to cope with a controller that is already gone.
  void closingWithAToolOpenIsClean() {
    MusicalMainController& controller = Open();
    controller.onEditButton(PanelEvent(Edit().GetEditModel().GetPanelEvents().front()->EventId()));
    controller.onClickButton(0, static_cast<int>(Bar("1", "2")));
    controller.onTempoButton(0, static_cast<int>(Bar("1", "2")));
    controller_.reset();
    test_support::FlushDeletes();
  }
};

QTEST_MAIN(EditToolRulesTest)
#include "tst_edit_tool_rules.moc"
