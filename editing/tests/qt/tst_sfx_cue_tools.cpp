// The sound-effect cue tools through the main window over the demo show and its effect library: the effect
// lists of the two catalogue readers, a catalogue without ambient effects, the demo's cues opened with their
// records, OK without changes (levels that the sliders cannot show exactly, a cue between beats; no undo step
// and nothing to save or share), a change
// that keeps fades and repeats, output paths and effects that are gone or moved, Escape on both windows, and the
// main window's rows.

#include <QtCore/QFile>

#include "edit_tools_fixture.h"
#include "editing/sfx_cue_tool_controller.h"
#include "sfx/output_paths_manager_controller.h"
#include "sfx/output_paths_model.h"

using ridu::qt::AmbientSFXToolController;
using ridu::qt::PrimarySFXToolController;

namespace {

// There is no "ambient" array here and no ambientCount, only two primary effects. The ambient
// reader finds nothing in it, while the primary reader still gets two rows.
const char* const kManifestWithoutAmbient = R"({
  "metadata": {"count": 2},
  "sfx": [
    {"id": "door_knock", "name": "Door Knock", "file": "door_knock.wav"},
    {"id": "bell", "name": "Bell", "file": "bell.wav"}
  ]
})";

// The demo's effects in another order: the bell is no longer the second row.
const char* const kManifestReordered = R"({
  "metadata": {"count": 3, "ambientCount": 1},
  "sfx": [
    {"id": "thunder", "name": "Thunder Clap", "file": "thunder.wav"},
    {"id": "door_knock", "name": "Door Knock", "file": "door_knock.wav"},
    {"id": "gong", "name": "Gong", "file": "thunder.wav"},
    {"id": "bell", "name": "Bell", "file": "bell.wav"}
  ],
  "ambient": [
    {"id": "rain", "name": "Rain", "file": "rain.wav"}
  ]
})";

}  // namespace

// Each test gets its own rig from init() and gives it back in cleanup(), so manifests written and
// edits made in one test do not reach the next. Most tests copy the stored cue by value before
// they change it, so the copy keeps the old start and record for later comparison.
class SfxCueToolsTest : public EditToolsFixture {
  Q_OBJECT

  void WriteManifest(const char* text) {
    // This overwrites the manifest in the rig's effect library, so call it before the tool that
    // should see it is opened. The file is flushed and closed when the helper returns.
    QFile file(rig_.data->SfxLibrary() + "/manifest.json");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }

  // The stored event of the code in the edited song (the first one).
  const cmn::RiduEvent* StoredOfCode(uint8_t code) {
    // The panel list only supplies the order and the id; the event returned is the stored one with
    // that id. Without a match the result is nullptr, and callers dereference it at once, so the
    // loaded song must hold such a cue.
    for (const auto& event : Edit().GetEditModel().GetPanelEvents()) {
      if (event->code() == code) return Stored(event->EventId());
    }
    return nullptr;
  }

  // Replaces the stored cue's record (an undo step of its own) and refreshes the lists.
  void SetRecord(const cmn::RiduEvent& cue, const CL::SfxProperties& record) {
    Editor().EditEventSFXPropertyValues(cue, record);
    Edit().RefreshAfterEdit_({});
  }

  // Reads the text the combo box displays, not its index. It is empty when nothing is chosen, as
  // with an output path that is gone.
  static QString Shown(QObject* window, const char* combo) {
    return Child(window, combo)->property("displayText").toString();
  }

 private slots:
  void init() { InitRig(); }
  void cleanup() { CleanupRig(); }

  // --- Effect lists ---

  void effectListsFollowTheirReaders() {
    MusicalMainController& controller = Open();
    auto paths = controller.GetOutputPathsManager()->GetOutputPathsModel();
    PrimarySFXToolController primary(rig_.engine.get(), controller.GetPlayer(), controller.GetEditController(), paths,
                                     controller.MainWindow());
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Pairs are display name first, id second. The primary tool lists the ambient effects too,
    // after its own: Rain is the fourth row here and the only row of the ambient tool below.
    QCOMPARE(primary.GetCatalogue(), (Entries{{"Door Knock", "door_knock"},
                                              {"Bell", "bell"},
                                              {"Thunder Clap", "thunder"},
                                              {"Rain", "rain"}}));
    QCOMPARE(primary.soundEffects(), (QStringList{"door_knock", "bell", "thunder", "rain"}));
    QCOMPARE(primary.property("soundEffects").toStringList(), primary.soundEffects());
    QObject* window = primary.GetQmlObject();
    // Compares object identity, not content: the window must show the very model that its
    // controller owns, or later changes to the list would not appear in it.
    QCOMPARE(window->property("sfxListModel").value<QObject*>(), primary.GetEffectList());
    QCOMPARE(primary.GetEffectList()->rowCount(), 4);
    QCOMPARE(window->property("outputPathsModel").value<QObject*>(), paths.get());
    QCOMPARE(Child(window, "outputInput")->property("count").toInt(), 2);
    AmbientSFXToolController ambient(rig_.engine.get(), controller.GetPlayer(), controller.GetEditController(), paths,
                                     controller.MainWindow());
    QCOMPARE(ambient.GetCatalogue(), (Entries{{"Rain", "rain"}}));
    QCOMPARE(ambient.GetQmlObject()->property("ambientListModel").value<QObject*>(), ambient.GetEffectList());
  }

  void catalogueWithoutAmbientEffectsStopsOnlyTheAmbientTool() {
    // The manifest has to be in place before the ambient button is pressed, since the missing
    // effects are reported while the tool is being created.
    WriteManifest(kManifestWithoutAmbient);
    MusicalMainController& controller = Open();
    QVERIFY(QMetaObject::invokeMethod(controller.MainWindow(), "ambientSFXButtonPressed",
                                      Q_ARG(int, static_cast<int>(Bar("1", "3"))),
                                      Q_ARG(int, static_cast<int>(Bar("1", "5")))));
    // A tool that fails to open must leave its slot empty, and the reason goes to the error dialog
    // instead.
    QVERIFY(controller.GetTool(ToolSlot::kAmbientSfx) == nullptr);
    QCOMPARE(DialogTitle(), QString("Error"));
    QCOMPARE(DialogText(), QString("Error Creating SFX: No ambient effects available"));
    // The program goes on: the primary tool opens with the primary effects.
    QVERIFY(QMetaObject::invokeMethod(controller.MainWindow(), "primarySFXButtonPressed",
                                      Q_ARG(int, static_cast<int>(Bar("1", "3")))));
    auto* primary = static_cast<PrimarySFXToolController*>(controller.GetTool(ToolSlot::kPrimarySfx));
    QVERIFY(primary != nullptr);
    QCOMPARE(primary->GetEffectList()->rowCount(), 2);
  }

  // --- The demo's cues ---

  void unchangedOkKeepsTheCue_data() {
    // volume is the stored fraction, shown the window's percentage with six significant digits,
    // and drag the ticks by which the cue is moved off its beat (0 leaves it there).
    QTest::addColumn<float>("volume");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("drag");
    QTest::newRow("0.5") << 0.5f << "50" << 0;
    QTest::newRow("0.57") << 0.57f << "57" << 0;
    // -6 dB is 10^(-6/20), about 0.5011872. As a percentage that is 50.11872, which six digits
    // show as 50.1187; writing a whole 50 back would change the stored level.
    QTest::newRow("-6 dB") << 0.5011872f << "50.1187" << 0;
    QTest::newRow("0.7866 between beats") << 0.7866f << "78.66" << 200;
  }

  void unchangedOkKeepsTheCue() {
    QFETCH(float, volume);
    QFETCH(QString, shown);
    QFETCH(int, drag);
    MusicalMainController& controller = Open();
    // The bell at song 1 bar 9.
    const cmn::RiduEvent bell = *StoredOfCode(codes::kSfx);
    QCOMPARE(bell.start(), Bar("1", "9"));
    CL::SfxProperties record = bell.sfx_properties();
    record.volume = volume;
    // Pan and reverb get awkward fractions as well, so a rounded value written back for either of
    // them would break the comparison after OK, not only one for the volume.
    record.pan = 0.57f;
    record.reverb = 0.5011872f;
    SetRecord(bell, record);
    if (drag != 0) {
      // Start and end move to the same tick. The event is looked up again because bell is a copy
      // from before SetRecord and still carries the old record.
      Editor().EditEventStartEndValues(*Stored(bell.EventId()), bell.start() + drag, bell.start() + drag, false, false);
      Edit().RefreshAfterEdit_({});
    }
    // Taken after all the preparing edits, so any difference after OK comes from OK itself.
    const cmn::RiduEvent before = *Stored(bell.EventId());
    // As after a save and share: nothing to offer.
    Edit().GetEditModel().SetNeedsSave(false);
    // The preparing edits count as changes to the song, so both flags are cleared here; otherwise
    // the checks after OK could not tell whose change set them.
    Edit().GetEditModel().SetNeedsUpload(false);

    controller.onEditButton(PanelEvent(bell.EventId()));
    QObject* window = ToolWindow(ToolSlot::kPrimarySfx);
    QVERIFY(window != nullptr);
    QCOMPARE(window->property("title").toString(), QString("Create Sound Effect"));
    QCOMPARE(window->property("eventId").toString().toStdString(), bell.EventId());
    QCOMPARE(Text(window, "inBarInput"), QString("9"));
    // In the row with drag 200 the cue starts 200 ticks after the beat, yet the inputs still read
    // bar 9, beat 1. OK must keep the stored start and not the tick of the displayed beat.
    QCOMPARE(Text(window, "inBeatInput"), QString("1"));
    QCOMPARE(QString::number(window->property("volume").toDouble(), 'g', 6), shown);
    QCOMPARE(window->property("pan").toDouble(), 57.0);
    QCOMPARE(window->property("effectText").toString(), QString("Bell"));
    QCOMPARE(window->property("effectId").toString(), QString("bell"));
    QCOMPARE(window->property("name").toString(), QString("Bell"));
    // The bell plays on no output path.
    QCOMPARE(window->property("outputPathIndex").toInt(), -1);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    QVERIFY(*Stored(bell.EventId()) == before);
    QVERIFY(!Edit().GetEditModel().GetNeedsSave());
    QVERIFY(!Edit().GetEditModel().GetNeedsUpload());
    // No undo step: the next undo takes back the test's own change.
    Edit().UndoRequested();
    // Had OK added a step, this undo would only bring back the state in before and the two would
    // be equal. As it is, it takes back the move in the dragged row and the new record in the
    // others.
    QVERIFY(!(*Stored(bell.EventId()) == before));
  }

  void changeKeepsFadesAndRepeats() {
    MusicalMainController& controller = Open();
    LoadSong("2");
    const cmn::RiduEvent knock = *StoredOfCode(codes::kSfx);
    CL::SfxProperties record = knock.sfx_properties();
    // Fades and repeats are set in the record only; the test never touches them in the window.
    // They must come through an OK that does rewrite the cue.
    record.fadeIn = 300;
    record.fadeOut = 1200;
    record.repeats = 2;
    SetRecord(knock, record);

    controller.onEditButton(PanelEvent(knock.EventId()));
    QObject* window = ToolWindow(ToolSlot::kPrimarySfx);
    QCOMPARE(Shown(window, "outputInput"), QString("Stage Left"));
    QCOMPARE(Shown(window, "effectInput"), QString("Door Knock"));
    window->setProperty("volume", 80);
    window->setProperty("name", "Knock twice");
    // Despite its name, the function is given the path's id here, and that id is what ends up in
    // the record.
    QVERIFY(QMetaObject::invokeMethod(window, "setOutputPathIndexFromName",
                                      Q_ARG(QVariant, QString(ridu_demo::kDemoLobbyPathId))));
    QVERIFY(QMetaObject::invokeMethod(window, "setEffectIndexFromId", Q_ARG(QVariant, QString("thunder"))));
    Pick(window, true, 4, 0);
    // The tick is read before OK, because a successful OK closes the tool and empties its slot,
    // and the bar list goes with it.
    const uint32_t picked = *controller.GetTool(ToolSlot::kPrimarySfx)->GetBarList()->TickAt(4, 0);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    const cmn::RiduEvent* stored = Stored(knock.EventId());
    QCOMPARE(stored->start(), picked);
    const CL::SfxProperties& changed = stored->sfx_properties();
    QCOMPARE(changed.name, std::string("Knock twice"));
    QCOMPARE(changed.outputPath, std::string(ridu_demo::kDemoLobbyPathId));
    QCOMPARE(changed.effectId, std::string("thunder"));
    // The index follows the id chosen in the window: thunder is the third row of the demo
    // catalogue, counted from zero. The volume of 80 percent likewise becomes 0.8.
    QCOMPARE(changed.effectIdIndex, 2);
    QCOMPARE(changed.volume, 0.8f);
    QCOMPARE(changed.pan, record.pan);
    QCOMPARE(changed.fadeIn, uint16_t{300});
    QCOMPARE(changed.fadeOut, uint16_t{1200});
    QCOMPARE(changed.repeats, 2);
  }

  void goneOutputPathAndMovedEffect() {
    MusicalMainController& controller = Open();
    LoadSong("2");
    const cmn::RiduEvent knock = *StoredOfCode(codes::kSfx);
    CL::SfxProperties record = knock.sfx_properties();
    record.outputPath = "gone";
    SetRecord(knock, record);
    // Written after the program is open but before the tool is. door_knock moves from row 0 to row
    // 1, so a lookup by the stored index alone would choose thunder.
    WriteManifest(kManifestReordered);
    controller.onEditButton(PanelEvent(knock.EventId()));
    QObject* window = ToolWindow(ToolSlot::kPrimarySfx);
    QCOMPARE(window->property("outputPathIndex").toInt(), -1);
    QCOMPARE(Shown(window, "outputInput"), QString());
    // The stored effect, wherever it now lies.
    QCOMPARE(window->property("effectIdIndex").toInt(), 1);
    QCOMPARE(window->property("effectId").toString(), QString("door_knock"));
    QCOMPARE(window->property("effectText").toString(), QString("Door Knock"));
    PressOk(window);
    test_support::FlushDeletes();
    QCOMPARE(Stored(knock.EventId())->sfx_properties().effectId, std::string("door_knock"));

    // An effect the catalogue no longer has: nothing chosen, and OK keeps the stored effect.
    record = Stored(knock.EventId())->sfx_properties();
    record.effectId = "retired";
    // Index 7 lies beyond the four primary and one ambient effects of the reordered catalogue, so
    // neither the id nor the index leads to a row.
    record.effectIdIndex = 7;
    SetRecord(*Stored(knock.EventId()), record);
    controller.onEditButton(PanelEvent(knock.EventId()));
    window = ToolWindow(ToolSlot::kPrimarySfx);
    QCOMPARE(window->property("effectIdIndex").toInt(), -1);
    // A real change is needed so that OK writes the record. The window's -1 must then not replace
    // the stored id and index.
    window->setProperty("volume", 20);
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    QCOMPARE(Stored(knock.EventId())->sfx_properties().effectId, std::string("retired"));
    QCOMPARE(Stored(knock.EventId())->sfx_properties().effectIdIndex, 7);
    QCOMPARE(Stored(knock.EventId())->sfx_properties().volume, 0.2f);
  }

  void ambientCueOpensOnItsSpan() {
    MusicalMainController& controller = Open();
    LoadSong("3");
    const cmn::RiduEvent rain = *StoredOfCode(codes::kSfxAmbient);
    // The event list lists it; a double click opens it.
    Edit().GetEditModel().SetSelectedEvent(PanelEvent(rain.EventId()));
    // Selecting a cue is not an edit. This also sets the baseline for the same check after OK.
    QVERIFY(!Edit().GetEditModel().GetNeedsSave());
    controller.onEditDoubleClicked();
    QObject* window = ToolWindow(ToolSlot::kAmbientSfx);
    QVERIFY(window != nullptr);
    QCOMPARE(window->property("title").toString(), QString("Create Sound Effect"));
    QCOMPARE(Text(window, "inBarInput"), QString("1"));
    QCOMPARE(Text(window, "outBarInput"), QString("9"));
    QCOMPARE(Shown(window, "outputInput"), QString("Lobby"));
    QCOMPARE(Shown(window, "effectInput"), QString("Rain"));
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    test_support::FlushDeletes();
    QVERIFY(*Stored(rain.EventId()) == rain);
    // This test makes no edits of its own, so the undo stack must be empty, a stricter check than
    // undoing one step.
    QVERIFY(!Editor().CanUndo());
    QVERIFY(!Edit().GetEditModel().GetNeedsSave());
    QVERIFY(!Edit().GetEditModel().GetNeedsUpload());
  }

  // --- Escape ---

  void escapeClosesWithoutAnEdit_data() {
    QTest::addColumn<bool>("ambient");
    QTest::addColumn<bool>("edit");
    for (const bool ambient : {false, true}) {
      for (const bool edit : {false, true}) {
        QTest::newRow(qPrintable(QString(ambient ? "ambient" : "primary") + (edit ? " edit" : " new")))
            << ambient << edit;
      }
    }
  }

  // A new cue, or the song's own cue moved and made quieter: Escape drops it, on the window-modal primary window
  // as on the application-modal ambient one.
  void escapeClosesWithoutAnEdit() {
    QFETCH(bool, ambient);
    QFETCH(bool, edit);
    const ToolSlot slot = ambient ? ToolSlot::kAmbientSfx : ToolSlot::kPrimarySfx;
    MusicalMainController& controller = Open();
    if (ambient) LoadSong("3");
    // The optional holds its own event, and its address is passed to the edit button below, so it
    // has to live until the window is open. A new cue does not need it.
    std::optional<cmn::RiduEvent> existing = FirstOfCode(ambient ? codes::kSfxAmbient : codes::kSfx);
    if (edit) {
      QVERIFY(existing);
      controller.onEditButton(&*existing);
    } else if (ambient) {
      controller.onAmbientSFXButton(static_cast<int>(Bar("3", "3")), static_cast<int>(Bar("3", "5")));
    } else {
      controller.onPrimarySFXButton(static_cast<int>(Bar("1", "3")));
    }
    QObject* window = ToolWindow(slot);
    QVERIFY(window != nullptr);
    QCOMPARE(window->property("modality").value<Qt::WindowModality>(),
             ambient ? Qt::ApplicationModal : Qt::WindowModal);
    // Start, volume and name are all changed first, so that Escape has something to drop.
    Pick(window, true, 5, 1);
    window->setProperty("volume", 20);
    window->setProperty("name", "Never sent");
    EscapeClosesWithoutAnEdit(slot, ambient ? SIGNAL(ambientSFXToolClosing()) : SIGNAL(primarySFXToolClosing()));
  }

  // --- The main window's rows ---

  void buttonsOpenNewCues() {
    MusicalMainController& controller = Open();
    QVERIFY(QMetaObject::invokeMethod(controller.MainWindow(), "primarySFXButtonPressed",
                                      Q_ARG(int, static_cast<int>(Bar("1", "6") + 2 * kBeat))));
    // QPointer turns null when its object is deleted, which shows below that the second press
    // destroys the first tool and does not merely hide it.
    QPointer<EditToolController> first = controller.GetTool(ToolSlot::kPrimarySfx);
    QVERIFY(first != nullptr);
    QObject* window = first->GetQmlObject();
    QVERIFY(window->property("visible").toBool());
    QCOMPARE(Text(window, "inBarInput"), QString("6"));
    QCOMPARE(Text(window, "inBeatInput"), QString("3"));
    // An empty event id marks a new cue; an edited one carries the id of its stored event.
    QCOMPARE(window->property("eventId").toString(), QString());
    QCOMPARE(window->property("volume").toDouble(), 100.0);
    // Pressed again: a new tool replaces the first.
    QVERIFY(QMetaObject::invokeMethod(controller.MainWindow(), "primarySFXButtonPressed", Q_ARG(int, 0)));
    QVERIFY(first.isNull());
    window = ToolWindow(ToolSlot::kPrimarySfx);
    Pick(window, true, 10, 1);
    window->setProperty("name", "Thunder");
    QVERIFY(QMetaObject::invokeMethod(window, "setEffectIndexFromId", Q_ARG(QVariant, QString("thunder"))));
    QVERIFY(QMetaObject::invokeMethod(window, "setOutputPathIndexFromName",
                                      Q_ARG(QVariant, QString(ridu_demo::kDemoStageLeftPathId))));
    const size_t events = Editor().GetSelectedSongLog()->GetEventCount();
    PressOk(window);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
    QVERIFY(controller.GetTool(ToolSlot::kPrimarySfx) == nullptr);
    test_support::FlushDeletes();
    QCOMPARE(Editor().GetSelectedSongLog()->GetEventCount(), events + 1);
    const cmn::RiduEvent* made = nullptr;
    // The id of the new cue is not known beforehand, so it is found by code and start: bar 10 plus
    // one beat, since Pick counts beats from zero.
    for (const auto& event : Editor().GetSelectedSongLog()->GetAllEvents()) {
      if (event->code() == codes::kSfx && event->start() == Bar("1", "10") + kBeat) made = event;
    }
    QVERIFY(made != nullptr);
    QVERIFY(!made->EventId().empty());
    // Fields not set here keep the record's defaults, and the new cue must match them too. 100
    // percent becomes 1.0, and pan and reverb start in the middle.
    CL::SfxProperties expected;
    expected.name = "Thunder";
    expected.effectId = "thunder";
    expected.effectIdIndex = 2;
    expected.outputPath = ridu_demo::kDemoStageLeftPathId;
    expected.volume = 1.0f;
    expected.pan = 0.5f;
    expected.reverb = 0.5f;
    QVERIFY(made->sfx_properties() == expected);

    QVERIFY(QMetaObject::invokeMethod(controller.MainWindow(), "ambientSFXButtonPressed",
                                      Q_ARG(int, static_cast<int>(Bar("1", "10"))),
                                      Q_ARG(int, static_cast<int>(Bar("1", "12")))));
    window = ToolWindow(ToolSlot::kAmbientSfx);
    QVERIFY(window != nullptr);
    QCOMPARE(Text(window, "inBarInput"), QString("10"));
    QCOMPARE(Text(window, "outBarInput"), QString("12"));
    QVERIFY(QMetaObject::invokeMethod(window, "cancel"));
    QVERIFY(controller.GetTool(ToolSlot::kAmbientSfx) == nullptr);
  }

  void editDispatchOpensTheToolOfTheCode() {
    MusicalMainController& controller = Open();
    CL::SfxProperties record;
    record.effectId = "bell";
    CL::Sfx cue(Bar("1", "3"), "S.1", record);
    CL::SfxAmbient ambient(Bar("1", "3"), Bar("1", "5"), "A.1", record);
    // Both events live on the stack and are in no song, so the code alone decides which tool
    // opens. The primary tool is still open when the ambient one is asked for, as each has its own
    // slot.
    for (cmn::RiduEvent* event : std::vector<cmn::RiduEvent*>{&cue, &ambient}) {
      controller.onEditButton(event);
      const ToolSlot slot = event->code() == codes::kSfx ? ToolSlot::kPrimarySfx : ToolSlot::kAmbientSfx;
      QObject* window = ToolWindow(slot);
      QVERIFY(window != nullptr);
      QCOMPARE(window->property("eventId").toString().toStdString(), event->EventId());
    }
  }
};

// Supplies main() with the application object that the windows need. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SfxCueToolsTest)
#include "tst_sfx_cue_tools.moc"
