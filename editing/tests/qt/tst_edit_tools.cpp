// The span edit tools through the main window over the demo show, one table over the seven: a new event made
// through its window, the same window on it, OK without changes, a changed span and value, and Undo; Cancel and
// Escape.

#include "edit_tools_fixture.h"

class EditToolsTest : public EditToolsFixture {
  Q_OBJECT

 private slots:
  void init() { InitRig(); }
  void cleanup() { CleanupRig(); }

  void toolMakesAndChangesItsEvent_data() {
    QTest::addColumn<QString>("tool");
    for (const ToolCase& tool : Cases()) QTest::newRow(tool.name) << QString(tool.name);
  }

  void toolMakesAndChangesItsEvent() {
    QFETCH(QString, tool);
    const ToolCase& c = CaseNamed(tool);
    MusicalMainController& controller = Open();
    const size_t rows = Edit().GetEventList()->Model()->rowCount();
    const size_t items = ItemsOfCode(Timeline(), c.code).size();

    // New: the window opens on the selection (bars 10 to 12), with a suggested id.
    (controller.*c.button)(static_cast<int>(Bar("1", "10")), static_cast<int>(Bar("1", "12")));
    QObject* window = ToolWindow(c.slot);
    QVERIFY(window != nullptr);
    QVERIFY(window->property("visible").toBool());
    QCOMPARE(window->property("title").toString(), QString(c.createTitle));
    QCOMPARE(Text(window, "inBarInput"), QString("10"));
    QCOMPARE(Text(window, "inBeatInput"), QString("1"));
    QCOMPARE(Text(window, "outBarInput"), QString("12"));
    const std::string id = window->property("eventId").toString().toStdString();
    QVERIFY(!id.empty());
    SetValue(window, c, c.newText);
    const int newValue = c.code == codes::kClick ? ShownValue(window, c) : c.newValue;
    int reloads = Reloads();
    PressOk(window);
    QCOMPARE(Reloads(), reloads + 1);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    QVERIFY(controller.GetTool(c.slot) == nullptr);
    const cmn::RiduEvent* stored = Stored(id);
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->code(), c.code);
    QCOMPARE(stored->start(), Bar("1", "10"));
    QCOMPARE(stored->end(), Bar("1", "12"));
    QCOMPARE(StoredValue(*stored), newValue);
    if (c.code == codes::kTempoScale) QCOMPARE(stored->float_value(), 0.75);
    QCOMPARE(static_cast<size_t>(Edit().GetEventList()->Model()->rowCount()), rows + 1);
    QCOMPARE(ItemsOfCode(Timeline(), c.code).size(), items + 1);

    // Existing: the same window on it, titled for editing, with its pickers, value and id.
    controller.onEditButton(PanelEvent(id));
    window = ToolWindow(c.slot);
    QVERIFY(window != nullptr);
    QCOMPARE(window->property("title").toString(), QString(c.editTitle));
    QCOMPARE(Text(window, "inBarInput"), QString("10"));
    QCOMPARE(Text(window, "outBarInput"), QString("12"));
    QCOMPARE(Text(window, "outBeatInput"), QString("1"));
    QCOMPARE(window->property("eventId").toString().toStdString(), id);
    if (*c.newShown != '\0') QCOMPARE(window->property("value").toString(), QString::fromUtf8(c.newShown));
    QCOMPARE(ShownValue(window, c), newValue);

    // OK without changes: the event stays as it was, and no undo step is made.
    reloads = Reloads();
    PressOk(window);
    QCOMPARE(Reloads(), reloads + 1);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    stored = Stored(id);
    QCOMPARE(stored->start(), Bar("1", "10"));
    QCOMPARE(stored->end(), Bar("1", "12"));
    QCOMPARE(StoredValue(*stored), newValue);

    // A changed span (bar 11 beat 2 to bar 13) and value.
    controller.onEditButton(PanelEvent(id));
    window = ToolWindow(c.slot);
    Pick(window, true, 11, 1);
    Pick(window, false, 13, 0);
    SetValue(window, c, c.changeText);
    const int changeValue = c.code == codes::kClick ? ShownValue(window, c) : c.changeValue;
    reloads = Reloads();
    PressOk(window);
    QCOMPARE(Reloads(), reloads + 1);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    stored = Stored(id);
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->start(), Bar("1", "11") + kBeat);
    QCOMPARE(stored->end(), Bar("1", "13"));
    QCOMPARE(StoredValue(*stored), changeValue);
    QCOMPARE(stored->EventId(), id);

    // Undo: the value first (a tool with a value made two steps), then the span, then the new event itself.
    const bool hasValue = c.code != codes::kCut && c.code != codes::kFermata;
    if (hasValue) {
      Edit().UndoRequested();
      stored = Stored(id);
      QCOMPARE(StoredValue(*stored), newValue);
      QCOMPARE(stored->start(), Bar("1", "11") + kBeat);
    }
    Edit().UndoRequested();
    stored = Stored(id);
    QCOMPARE(stored->start(), Bar("1", "10"));
    QCOMPARE(StoredValue(*stored), newValue);
    Edit().UndoRequested();
    QVERIFY(Stored(id) == nullptr);
    Edit().RedoRequested();
    QVERIFY(Stored(id) != nullptr);
  }

  void cancelAndEscapeChangeNothing_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("escape");
    for (const char* name : {"vamp", "cut"}) {
      QTest::newRow(qPrintable(QString(name) + " cancel")) << QString(name) << false;
      QTest::newRow(qPrintable(QString(name) + " escape")) << QString(name) << true;
    }
  }

  void cancelAndEscapeChangeNothing() {
    QFETCH(QString, tool);
    QFETCH(bool, escape);
    const ToolCase& c = CaseNamed(tool);
    MusicalMainController& controller = Open();
    const size_t events = Editor().GetSelectedSongLog()->GetEventCount();
    (controller.*c.button)(static_cast<int>(Bar("1", "10")), static_cast<int>(Bar("1", "12")));
    auto* window = qobject_cast<QWindow*>(ToolWindow(c.slot));
    QVERIFY(window != nullptr);
    const int reloads = Reloads();
    if (escape) {
      PressKey(window, Qt::Key_Escape);
    } else {
      QVERIFY(QMetaObject::invokeMethod(window, "cancel"));
    }
    QVERIFY(controller.GetTool(c.slot) == nullptr);
    test_support::FlushDeletes();
    QCOMPARE(Reloads(), reloads);
    QCOMPARE(Editor().GetSelectedSongLog()->GetEventCount(), events);
    QVERIFY(!Editor().CanUndo());
  }

  // A key sender aimed at the tool window (xdotool key --window) sends the release to that window only while it
  // is still there and focused; otherwise the release is lost and the key stays held down at the display server,
  // whose repeats then close every tool window as it opens. So the window's closing keys act on the release: the
  // window is still there for it, and the edit bar's button opens the next tool each round. A release whose
  // press went elsewhere (a key held down while the window opened) closes nothing.
  void closingKeysSentToTheToolWindowLeaveTheEditBarWorking_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("added");  // events the closing key adds
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0;
    QTest::newRow("return") << int(Qt::Key_Return) << 1;
  }

  void closingKeysSentToTheToolWindowLeaveTheEditBarWorking() {
    QFETCH(int, key);
    QFETCH(int, added);
    MusicalMainController& controller = Open();
    auto* main = qobject_cast<QQuickWindow*>(controller.MainWindow());
    QVERIFY(main != nullptr);
    main->resize(1366, 768);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    auto* editBar = Edit().GetQmlObject()->property("editBarControl").value<QQuickItem*>();
    QVERIFY(editBar != nullptr);
    auto* vampButton = editBar->findChild<QQuickItem*>("vampButton");
    QVERIFY(vampButton != nullptr);
    const size_t events = Editor().GetSelectedSongLog()->GetEventCount();
    for (int round = 0; round < 3; ++round) {
      // Each round on other bars: a vamp may not overlap another.
      const uint32_t at = Bar("1", "10") + static_cast<uint32_t>(round) * 4 * kBeat;
      QMetaObject::invokeMethod(Timeline().GetQmlObject(), "setSelectionStart", Q_ARG(QVariant, at));
      QMetaObject::invokeMethod(Timeline().GetQmlObject(), "setSelectionEnd", Q_ARG(QVariant, at + 2 * kBeat));
      QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier,
                        vampButton->mapToScene(QPointF(vampButton->width() / 2, vampButton->height() / 2)).toPoint());
      QPointer<QWindow> window = qobject_cast<QWindow*>(ToolWindow(ToolSlot::kVamp));
      QVERIFY2(window != nullptr, qPrintable(QString("round %1").arg(round)));
      QVERIFY(window->isVisible());
      window->requestActivate();
      QTRY_COMPARE(QGuiApplication::focusWindow(), window.data());

      QTest::keyRelease(window, Qt::Key(key));  // its press went elsewhere
      QVERIFY(controller.GetTool(ToolSlot::kVamp) != nullptr);
      QTest::keyPress(window, Qt::Key(key));
      QVERIFY(controller.GetTool(ToolSlot::kVamp) != nullptr);
      QVERIFY(window->isVisible());
      QCOMPARE(QGuiApplication::focusWindow(), window.data());
      QTest::keyRelease(window, Qt::Key(key));
      QVERIFY(controller.GetTool(ToolSlot::kVamp) == nullptr);
      QVERIFY(window.isNull() || !window->isVisible());
      test_support::FlushDeletes();
      QVERIFY(window.isNull());
      QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    }
    QCOMPARE(Editor().GetSelectedSongLog()->GetEventCount(), events + 3 * static_cast<size_t>(added));
  }

  void vampOnTheFirstRowOfASongStartingBetweenBeatsStartsAtItsFirstTick() {
    UseBetweenBeatsShow();
    MusicalMainController& controller = Open();
    LoadSong("3");
    const uint32_t first = controller.GetPlayer()->GetCurrentStartTickIndex();
    // Half an eighth-note beat (6/8) into bar 1.
    QCOMPARE(first, Bar("3", "1") + 120);
    controller.onVampButton(static_cast<int>(first), static_cast<int>(Bar("3", "3")));
    QObject* window = ToolWindow(ToolSlot::kVamp);
    const ridu::qt::BarListModel* bars = controller.GetTool(ToolSlot::kVamp)->GetBarList();
    QCOMPARE(bars->FirstBeatTick(), Bar("3", "1"));
    QCOMPARE(bars->BarLabel(0), QString("1"));
    QCOMPARE(bars->Beats(0), std::vector<uint32_t>{1});
    QCOMPARE(bars->BarLabel(1), QString("1"));
    QCOMPARE(bars->Beats(1).front(), 2u);
    // The beat before the start, picked: the vamp starts on the song's first tick.
    Pick(window, true, 0, 0);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    const auto& vamps = Editor().GetSelectedSongLog()->GetVamps();
    QCOMPARE(vamps.size(), size_t{1});
    QCOMPARE(vamps.front()->start(), first);
    QCOMPARE(vamps.front()->end(), Bar("3", "3"));
  }
};

QTEST_MAIN(EditToolsTest)
#include "tst_edit_tools.moc"
