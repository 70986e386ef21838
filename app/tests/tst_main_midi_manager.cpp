/*
 * Drives the MIDI manager window through the main controller and checks both what the window shows
 * and what reaches the player. Source names and stored settings go in before Open(), because
 * start-up already tries to reconnect a source; ShowMidiManager_() then opens the window and may
 * connect again. Input enters as signals invoked on QML objects, as calls to the player or
 * manager, or as MIDI messages injected from the input thread. Results are read from QML
 * properties, the call log and the player's learned commands, with QTRY macros where an event has
 * to be delivered first.
 */
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>
#include <limits>

#include "audio_manager_controller.h"
#include "main_managers_support.h"
#include "string_value_list_model.h"

using main_test::ManagedPlayer;
using main_test::ThreeDevices;
using ridu::audio::AudioDevice;
using ridu::qt::AudioManagerController;
using ridu::qt::MidiManagerCommandController;
using ridu::qt::MidiManagerController;
using ridu::qt::MusicalMainController;
using ridu_midi::MidiMessage;

class MainMidiManagerTest : public QObject, public main_test::ManagersRig {
  Q_OBJECT

 private slots:
  // Start() runs before each test and Stop() after it, so no window, player or setting is carried
  // from one test to the next by the test class itself.
  void init() { Start(); }
  // Stop() hands back a list of strings, and a single entry in it fails the test that has just
  // run, even if its own checks passed.
  void cleanup() { QCOMPARE(Stop(), QStringList()); }

  // --- MIDI manager ---

  void theMenuOpensTheMidiManagerWithOneRowPerCommand() {
    // Set before Open(), since the sources are looked at during start-up.
    sourcesAtStart_ = {"Keys", "Pads"};
    Open();
    QVERIFY(QMetaObject::invokeMethod(MenuItem(), "midiCommandsClicked"));
    MidiManagerController* manager = controller_->GetMidiManager();
    QVERIFY(manager != nullptr);
    QVERIFY(MidiWindow()->property("visible").toBool());
    QCOMPARE(MidiWindow()->property("title").toString(), QString("MIDI Manager"));
    QStringList names;
    for (const auto& row : manager->GetRows()) names << row->GetQmlObject()->property("commandName").toString();
    // The position in this list is the command id used in the rest of the tests: 0 starts playing,
    // 2 stops, and Row(4) is "Next Song".
    QCOMPARE(names, (QStringList{"Play", "Pause", "Stop", "Continue", "Next Song", "Previous Song", "Conduct Beat"}));
    // The rows stand in the window's command column.
    auto* column = qobject_cast<QQuickItem*>(MidiWindow()->property("commandColumnObject").value<QObject*>());
    QCOMPARE(column->childItems().size(), 7);
    QStringList statuses;
    auto* model = manager->GetRows().front()->GetStatusModel();
    for (int i = 0; i < model->rowCount(); ++i) statuses << model->data(model->index(i), Qt::DisplayRole).toString();
    // The order matters as well as the names: rows report a status by its index here, so 0x90 is
    // index 1, 0xB0 is 2 and 0xC0 is 3.
    QCOMPARE(statuses, (QStringList{"Note Off", "Note On", "Control Change", "Program Change"}));
  }

  void theSourceAtOpening_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("lamp");
    QTest::addColumn<QStringList>("calls");
    // Two calls are expected: "Pads" is connected at start-up because it is stored and present,
    // and once more when the window opens and selects index 1.
    QTest::newRow("stored source") << QStringList{"Keys", "Pads"} << "Pads" << 1 << true
                                   << QStringList{"SetMidiSource 1", "SetMidiSource 1"};
    // "Drums" matches no source, so start-up connects nothing; the one call comes from the window
    // falling back to the first source.
    QTest::newRow("stored source gone: the first") << QStringList{"Keys", "Pads"} << "Drums" << 0 << true
                                                   << QStringList{"SetMidiSource 0"};
    QTest::newRow("nothing stored: the first") << QStringList{"Keys"} << "" << 0 << true
                                               << QStringList{"SetMidiSource 0"};
    // With an empty list the index is still 0, but nothing is connected and the lamp stays off.
    QTest::newRow("no sources") << QStringList{} << "Pads" << 0 << false << QStringList{};
  }

  // "calls" counts the start-up connection as well: only a stored source that exists is connected then.
  void theSourceAtOpening() {
    QFETCH(QStringList, sources);
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(bool, lamp);
    QFETCH(QStringList, calls);
    sourcesAtStart_ = sources;
    // The file has to be written before Open(), which leads to the stored name being used for the
    // start-up connection.
    WriteSettings("currentMidiSourceName=" + stored + "\n");
    Open();
    controller_->ShowMidiManager_();
    QCOMPARE(MidiWindow()->property("sourceModel").toStringList(), sources);
    QCOMPARE(MidiWindow()->property("sourceIndex").toInt(), index);
    QCOMPARE(MidiWindow()->property("sourceStatus").toBool(), lamp);
    QCOMPARE(Calls("SetMidiSource"), calls);
    // The lamp and the player must agree: a lit lamp means that the player really holds a source.
    QCOMPARE(controller_->GetPlayer()->HasMidiSource(), lamp);
  }

  void aRestartReconnectsTheStoredSourceOnly_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("connected");
    // The window is not opened in these cases, so a single call is expected here where the opening
    // tests expect two.
    QTest::newRow("stored and present") << "Pads" << QStringList{"SetMidiSource 1"} << "Pads";
    QTest::newRow("unknown name") << "Drums" << QStringList{} << "";
    // The stored name is compared exactly; "pads" does not find "Pads".
    QTest::newRow("a name differing in case") << "pads" << QStringList{} << "";
    QTest::newRow("nothing stored") << "" << QStringList{} << "";
  }

  void aRestartReconnectsTheStoredSourceOnly() {
    QFETCH(QString, stored);
    QFETCH(QStringList, calls);
    QFETCH(QString, connected);
    sourcesAtStart_ = {"Keys", "Pads"};
    WriteSettings("currentMidiSourceName=" + stored + "\n");
    Open();
    QCOMPARE(Calls("SetMidiSource"), calls);
    const auto source = rig_.factory->input->GetConnectedSource();
    // With no source connected the pointer is null, which is turned into an empty string to match
    // the table.
    QCOMPARE(source ? QString::fromStdString(source->GetSourceName()) : QString(), connected);
    // Remote control works without opening the window.
    if (!connected.isEmpty()) {
      // Binds command 0 to a Note On on channel 0, note 36. The message injected next has the same
      // three values, so it must start playback.
      controller_->GetPlayer()->SetMidiCommand(0, 0x90, 0, 36);
      QVERIFY(InjectFromInputThread(sources_[1], MidiMessage::NoteOn(0, 36, 100)));
      // The message travels from another thread, so the state is polled instead of read once.
      QTRY_VERIFY(controller_->GetPlayer()->GetIsPlaying());
    }
  }

  void escapeClosesTheMidiManager() {
    Open();
    controller_->ShowMidiManager_();
    auto* window = qobject_cast<QQuickWindow*>(MidiWindow());
    window->requestActivate();
    // A key click goes to the window with focus, so the test waits until the window is active
    // before it presses Escape.
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    // Closing also lets go of the QML object, which happens after a delay and is therefore polled.
    QTRY_VERIFY(controller_->GetMidiManager()->GetQmlObject() == nullptr);
  }

  void oneSelectionConnectsAndStoresOnce() {
    sourcesAtStart_ = {"Keys", "Pads"};
    Open();
    controller_->ShowMidiManager_();
    // Opening the window has already connected a source. Clearing the log leaves the calls made by
    // the selection alone.
    rig_.factory->log->Clear();
    QVERIFY(QMetaObject::invokeMethod(MidiWindow(), "sourceSelected", Q_ARG(int, 1)));
    QCOMPARE(Calls("SetMidiSource"), QStringList{"SetMidiSource 1"});
    QCOMPARE(Stored("currentMidiSourceName").toString(), QString("Pads"));
    QCOMPARE(QString::fromStdString(rig_.factory->input->GetConnectedSource()->GetSourceName()), QString("Pads"));
    // A selection does not refresh the lamp.
    MidiWindow()->setProperty("sourceStatus", false);
    QVERIFY(QMetaObject::invokeMethod(MidiWindow(), "sourceSelected", Q_ARG(int, 0)));
    QCOMPARE(MidiWindow()->property("sourceStatus").toBool(), false);
  }

  void aFailingSourceSelectionIsReported() {
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowMidiManager_();
    // Set after the window is open, because opening it connects the first source too and would
    // otherwise meet the failure before the selection does.
    player_->throwOnSource = true;
    QVERIFY(QMetaObject::invokeMethod(MidiWindow(), "sourceSelected", Q_ARG(int, 0)));
    QCOMPARE(DialogTitle(), QString("MIDI Manager Error"));
    QCOMPARE(DialogText(), QString("The source went away."));
  }

  // Learning: the row waits (controls off, sky-blue lamp); a Note On on channel 16 through the connected
  // source binds the command, which the row shows and the player keeps.
  void aLearnedCommandShowsOnItsRow() {
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowMidiManager_();
    QObject* row = Row(4);
    QVERIFY(QMetaObject::invokeMethod(row, "learnClicked"));
    QCOMPARE(row->property("learningCommand").toBool(), true);
    QCOMPARE(row->property("enabledCommand").toBool(), false);
    QCOMPARE(row->findChild<QObject*>("lamp")->property("lampColor").value<QColor>(), QColor("#87CEEB"));
    // The row's look is not enough: the player must be learning the same command, or the next
    // message would not be bound.
    QVERIFY(controller_->GetPlayer()->IsMidiCommandLearning(4));

    // The sequencer delivers on its own thread.
    QVERIFY(InjectFromInputThread(sources_[0], MidiMessage::NoteOn(15, 61, 100)));
    QTRY_COMPARE(row->property("learnedCommand").toBool(), true);
    QCOMPARE(row->property("learningCommand").toBool(), false);
    QCOMPARE(row->property("enabledCommand").toBool(), true);
    // Channels count from 0 here, so channel 16 is index 15; the note index equals the note
    // number, 61.
    QCOMPARE(row->property("channelIndex").toInt(), 15);
    QCOMPARE(row->property("midiNoteIndex").toInt(), 61);
    QCOMPARE(row->property("midiStatusIndex").toInt(), 1);
    QCOMPARE(row->findChild<QObject*>("lamp")->property("lampColor").value<QColor>(), QColor("lawngreen"));
    const auto learned = controller_->GetPlayer()->GetLearnedCommands();
    QVERIFY(learned.count(4) == 1);
    QCOMPARE(learned.at(4), (ridu_midi::LearnedCommand{0x90, 15, 61}));

    // A window opened again shows the command as learned.
    controller_->ShowMidiManager_();
    // The first window's row is gone by now, so Row(4) is looked up again. Its values can come
    // only from what the player kept.
    QCOMPARE(Row(4)->property("channelIndex").toInt(), 15);
    QCOMPARE(Row(4)->property("learnedCommand").toBool(), true);
  }

  void learningASecondRowCancelsTheFirst() {
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->ShowMidiManager_();
    QVERIFY(QMetaObject::invokeMethod(Row(0), "learnClicked"));
    QVERIFY(QMetaObject::invokeMethod(Row(1), "learnClicked"));
    // The first row is reset by an event from the player, hence the polling.
    QTRY_COMPARE(Row(0)->property("learningCommand").toBool(), false);
    QCOMPARE(Row(0)->property("enabledCommand").toBool(), true);
    // Index -1 means that nothing is selected; a cancelled row must not keep a half-made choice.
    QCOMPARE(Row(0)->property("channelIndex").toInt(), -1);
    QCOMPARE(Row(1)->property("learningCommand").toBool(), true);
    QVERIFY(controller_->GetPlayer()->IsMidiCommandLearning(1));
  }

  // Learning lasts only while the window shows: closing it (the frame, "Close" or Escape all close it)
  // cancels it through the player, whose cancelled event resets the row; the next message does its own
  // command instead of being bound, and a window opened again shows the row free.
  void closingTheWindowCancelsLearning() {
    sourcesAtStart_ = {"Keys"};
    Open();
    controller_->GetPlayer()->SetMidiCommand(2, 0x90, 0, 40);  // Stop, on note 40
    controller_->ShowMidiManager_();
    // The spy is connected before learning starts, so that it counts the one cancellation that
    // closing causes.
    QSignalSpy unlearned(controller_.get(), &MusicalMainController::MidiUnlearned);
    QVERIFY(QMetaObject::invokeMethod(Row(0), "learnClicked"));
    QVERIFY(controller_->GetPlayer()->IsMidiCommandLearning(0));

    auto* window = qobject_cast<QQuickWindow*>(MidiWindow());
    QVERIFY(window != nullptr);
    window->close();
    // Read at once and without polling: the player must have stopped learning by the time close()
    // returns. Only the event that tells the rows arrives later.
    QVERIFY(!controller_->GetPlayer()->IsMidiCommandLearning(0));
    QTRY_COMPARE(unlearned.count(), 1);
    QCOMPARE(unlearned.front().front().toInt(), 0);

    // Playback has to run first, otherwise the Stop command on note 40 would leave nothing to
    // observe.
    controller_->GetPlayer()->Play();
    QTRY_VERIFY(controller_->GetPlayer()->GetIsPlaying());
    QVERIFY(InjectFromInputThread(sources_[0], MidiMessage::NoteOn(0, 40, 100)));
    QTRY_VERIFY(controller_->GetPlayer()->IsStopped());
    // Had learning still been on, note 40 would now be bound to command 0 instead of stopping the
    // player.
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().count(0), size_t(0));

    controller_->ShowMidiManager_();
    QCOMPARE(Row(0)->property("learningCommand").toBool(), false);
    QCOMPARE(Row(0)->property("enabledCommand").toBool(), true);
    QCOMPARE(Row(0)->property("channelIndex").toInt(), -1);
  }

  // Nothing is bound until status, channel and note are all chosen; the third choice binds once.
  void aCommandIsBoundOnTheThirdChoice() {
    Open();
    controller_->ShowMidiManager_();
    QObject* row = Row(2);
    // Changes the combo box's own index, so the choice passes through the row's QML handlers as
    // well as the controller.
    const auto choose = [row](const char* combo, int index) {
      row->findChild<QObject*>(combo)->setProperty("currentIndex", index);
    };
    choose("noteCombo", 64);
    choose("channelCombo", 2);
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().count(2), size_t(0));
    choose("statusCombo", 2);
    // Status index 2 is Control Change, 0xB0. With channel index 2 and note index 64 the bound
    // command is {0xB0, 2, 64}.
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().at(2), (ridu_midi::LearnedCommand{0xB0, 2, 64}));
    MidiManagerCommandController* controller = controller_->GetMidiManager()->GetRow(2);
    QCOMPARE(controller->GetStatus(), 0xB0);
    QCOMPARE(controller->GetChannel(), 2);
    QCOMPARE(controller->GetNote(), 64);
    // One more choice binds the command again, to the new message.
    choose("noteCombo", 65);
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().at(2).note, uint8_t(65));
  }

  void aRefusedBindingIsReported() {
    Open();
    controller_->ShowMidiManager_();
    QObject* row = Row(1);
    // These signals are raised on the row itself and bypass the combo boxes, because the status
    // list has no entry for 0xE0 to choose.
    QVERIFY(QMetaObject::invokeMethod(row, "channelChanged", Q_ARG(int, 0)));
    QVERIFY(QMetaObject::invokeMethod(row, "noteChanged", Q_ARG(int, 1)));
    // Pitch bend cannot be bound.
    QVERIFY(QMetaObject::invokeMethod(row, "midiStatusChanged", Q_ARG(int, 0xE0)));
    QCOMPARE(DialogTitle(), QString("MIDI Manager Error"));
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().count(1), size_t(0));
  }

  // What the player reports reaches the row of that command only; a status the row does not offer selects
  // nothing (index -1, not an index past the list).
  void reportsReachTheirRows() {
    Open();
    controller_->ShowMidiManager_();
    MidiManagerController* manager = controller_->GetMidiManager();
    // This report takes the route through the main controller's signal; the later ones call the
    // manager directly.
    emit controller_->MidiLearned(3, 0xC0, 9, 5);
    QCOMPARE(Row(3)->property("midiStatusIndex").toInt(), 3);
    QCOMPARE(Row(3)->property("channelIndex").toInt(), 9);
    manager->MidiLearned(5, 0xE0, 1, 2);
    QCOMPARE(Row(5)->property("midiStatusIndex").toInt(), -1);
    // The row still counts as learned, although its status cannot be shown in the list.
    QCOMPARE(Row(5)->property("learnedCommand").toBool(), true);
    // No row has id 99. The report must be ignored without touching memory outside the row list.
    manager->MidiLearned(99, 0x90, 1, 2);
    emit controller_->MidiUnlearned(3);
    QCOMPARE(Row(3)->property("midiStatusIndex").toInt(), -1);
    QCOMPARE(Row(3)->property("channelIndex").toInt(), -1);
    QCOMPARE(Row(3)->property("midiNoteIndex").toInt(), -1);
    QCOMPARE(Row(3)->property("learnedCommand").toBool(), false);
    // The controller's updates are not reported back as choices.
    QCOMPARE(controller_->GetPlayer()->GetLearnedCommands().size(), size_t(0));
  }

  void statusNames_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::newRow("note off") << 0x80 << "Note Off";
    QTest::newRow("note on") << 0x90 << "Note On";
    QTest::newRow("control change") << 0xB0 << "Control Change";
    QTest::newRow("program change") << 0xC0 << "Program Change";
    QTest::newRow("pitch bend") << 0xE0 << "Pitch Bend";
    // Statuses without a name fall back to hexadecimal, padded to two digits, as 0x05 shows.
    QTest::newRow("system") << 0xF0 << "Status 0xF0";
    QTest::newRow("a data byte") << 0x05 << "Status 0x05";
  }

  void statusNames() {
    QFETCH(int, status);
    QFETCH(QString, name);
    QCOMPARE(ridu::qt::MidiStatusName(status), name);
  }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below, after the class.
QTEST_MAIN(MainMidiManagerTest)
#include "tst_main_midi_manager.moc"
