// The sound-effect manager and its instance dialog over the demo show (the main window tests' player) and the
// engine on its recording backend: the library and the instances, selection, ready marks, previews, and the
// dialog's create, change and delete with the window's conversions.
#include <QtCore/QDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cmath>

#include "demo_show/sfx_library.h"
#include "effekto/internal/engine.h"
#include "effekto/recording_backend.h"
#include "effekto/sfx_player_connection_mediator.h"
#include "effekto/sfx_player_controller.h"
#include "main_test_support.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/ridu_event.h"
#include "ridu_player_core/interface.h"
#include "sfx/output_paths_model.h"
#include "sfx/sfx_manager_tool_controller.h"
#include "sfx/standalone_sfx_tool_controller.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using ridu::audio::SfxInstanceListModel;
using ridu::qt::SfxManagerToolController;
using ridu::qt::StandaloneSFXToolController;

namespace {

// Drives the sound-effect manager and its instance dialog over a demo show, with the engine
// writing to a recording backend instead of a sound device. init() sets up the engine and then the
// window rig, Make() adds the player and the manager, and cleanup() takes them down with the
// manager first and the engine last. Edits made through the dialog refresh the manager's rows by
// themselves, whereas tests that edit through Editor() call onSfxListUpdate() afterwards. Results
// are read from the rows, from the window's properties and from the player's changelog, and work
// left to the event loop or the loader is settled first.
const QUrl kManagerUrl("qrc:/qt/qml/com/tallyvane/ridu_ui/qml/SfxManagerTool.qml");

QStringList Column(QAbstractItemModel& model, int role) {
  QStringList values;
  // A row without a value adds an empty text, so the list is as long as the model and positions
  // match row numbers.
  for (int row = 0; row < model.rowCount(); ++row) values << model.data(model.index(row, 0), role).toString();
  return values;
}

}  // namespace

class TestSfxManager : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<> rig_;
  std::unique_ptr<ridu::audio::SfxPlayerController> engine_;
  // Points into the backend that engine_ owns; it is valid from init() until engine_ is reset in
  // cleanup().
  ridu::audio::RecordingBackend* backend_ = nullptr;
  // Empty in tests that never call Make(), so Editor() and Stored() may be used only after it.
  std::shared_ptr<Interface> player_;
  std::unique_ptr<SfxManagerToolController> manager_;
  std::unique_ptr<test_support::MessageTrap> trap_;

  // Starts a test that needs a player. Setting the player also creates the dialog and fills the
  // instance rows, so a spy attached after this call does not see that first refresh.
  SfxManagerToolController& Make() {
    player_ = rig_.factory->createPlayer(QString::fromStdString(rig_.data->ShowFolder().string()), nullptr);
    manager_ = std::make_unique<SfxManagerToolController>(rig_.engine.get(), kManagerUrl, nullptr, nullptr, true);
    manager_->SetPlayer(player_);
    // The dialog's window shows only over a visible manager window (its transient parent).
    manager_->GetQmlObject()->setProperty("visible", true);
    return *manager_;
  }
  CL::Editor& Editor() { return *player_->GetChangeLogEditor(); }
  // Finds an effect in the player's changelog by event id, or gives null. The changelog can hold
  // null entries, since deleting an effect nulls its place, hence the check before each
  // comparison. The pointer returned does not keep the effect alive.
  const CL::Sfx* Stored(const std::string& id) {
    for (const auto& effect : player_->GetChangeLogSoundEffects()) {
      if (effect && effect->EventId() == id) return effect.get();
    }
    return nullptr;
  }
  // The engine's rebuild (scheduled by the dialog's notices) and its loads.
  static void EngineSettles() {
    // The order matters: the first pass runs the scheduled rebuild, which asks for the files; the
    // wait lets the loader finish them; the second pass delivers what the loads posted to this
    // thread. Waiting first could find nothing queued yet.
    QCoreApplication::processEvents();
    ridu::audio::internal::Engine::Current()->WaitForLoads();
    QCoreApplication::processEvents();
  }
  QString Library(const char* file) const { return QDir(rig_.data->SfxLibrary()).filePath(file); }

 private slots:
  void init() {
    auto backend = std::make_unique<ridu::audio::RecordingBackend>();
    // The address is taken before the backend is moved into the controller, which owns it from
    // then on.
    backend_ = backend.get();
    engine_ = std::make_unique<ridu::audio::SfxPlayerController>(std::move(backend), nullptr);
    rig_.Open();
    // Installed after the rig has opened, so messages from opening it do not count against the
    // test.
    trap_ = std::make_unique<test_support::MessageTrap>();
  }

  void cleanup() {
    // The manager and its dialog use the player, so they go before it is shut down and released.
    manager_.reset();
    if (player_) player_->Shutdown();
    player_.reset();
    // Queued calls and deferred deletes run while the trap is still listening and the engine still
    // exists, so a connection warning raised during the teardown counts too.
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    const QStringList warnings = trap_->ConnectWarnings();
    trap_.reset();
    rig_.CloseEngine();
    rig_.Close();
    engine_.reset();
    // Checked last because a failure returns from here at once, and everything above must already
    // be torn down for the next test.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
  }

  void withoutAPlayerTheLibraryIsListedAndTheInstancesStay() {
    SfxManagerToolController manager(rig_.engine.get(), kManagerUrl, nullptr, nullptr, true);
    QObject* window = manager.GetQmlObject();
    QVERIFY(window != nullptr);
    QVERIFY(!window->property("visible").toBool());
    // No instance dialog until a player comes: asking for one does nothing.
    QVERIFY(manager.Dialog() == nullptr);
    // Asks for an instance while there is no dialog; the call must return without touching one.
    manager.onAddSoundEffectInstanceClicked(ridu_demo::kDemoThunderEffectId);
    // The empty id at the front belongs to "View All Instances"; the others follow in the order of
    // their names.
    QCOMPARE(Column(manager.AvailableEffects(), SfxListModel::SfxIdRole),
             QStringList({"", "bell", "door_knock", "rain", "thunder"}));
    manager.ShowWindow();
    QVERIFY(window->property("visible").toBool());
    QCOMPARE(manager.Instances().rowCount(), 0);
    // Without a player the window is given no instance model, although the manager's own model
    // exists and is empty.
    QVERIFY(window->property("soundEffectInstancesModel").value<QObject*>() == nullptr);
    window->setProperty("visible", false);
  }

  void selectionFiltersTheInstances() {
    SfxManagerToolController& manager = Make();
    QCOMPARE(Column(manager.Instances(), SfxInstanceListModel::EventIdRole), QStringList({"sfx.1", "sfx.2"}));
    QCOMPARE(Column(manager.Instances(), Qt::DisplayRole), QStringList({"Knock", "Bell"}));
    // Rows count from "View All Instances" at 0, so Bell is 1, Door Knock 2, Rain 3 and Thunder
    // Clap 4.
    manager.onSoundEffectSelected(2);  // "Door Knock"
    QCOMPARE(Column(manager.Instances(), SfxInstanceListModel::EventIdRole), QStringList({"sfx.1"}));
    // A selection narrows only the rows shown. The manager keeps holding both instances, because
    // the row model does not own them and hidden ones must still be there when the selection
    // widens.
    QCOMPARE(manager.HeldInstances().size(), size_t{2});
    manager.onSoundEffectSelected(3);  // "Rain": none
    QCOMPARE(manager.Instances().rowCount(), 0);
    manager.onSoundEffectSelected(0);  // "View All Instances"
    QCOMPARE(manager.Instances().rowCount(), 2);
    manager.onSoundEffectSelected(99);  // an unknown row reads as two empty texts: a selection of nothing
    QCOMPARE(manager.Instances().rowCount(), 0);
  }

  void instancesOutsideTheLibraryAndDeletedOnesAreSkipped() {
    SfxManagerToolController& manager = Make();
    CL::SfxProperties gone;
    gone.effectId = "no_such_effect";
    Editor().AddSoundEffect(CL::Sfx(0, "sfx.7", gone));
    Editor().DeleteSoundEffect("sfx.2");  // nulls the entry
    // The two edits went straight to the changelog editor, so the manager is told to read the list
    // again.
    manager.onSfxListUpdate();
    QCOMPARE(Column(manager.Instances(), SfxInstanceListModel::EventIdRole), QStringList({"sfx.1"}));
    // Only "sfx.1" is held: an instance that cannot be shown is left out of the held list too, not
    // just hidden by the selection.
    QCOMPARE(manager.HeldInstances().size(), size_t{1});
    QVERIFY(Stored("sfx.7") != nullptr);  // it stays in the changelog
  }

  void readyFilesMarkEachRowOfThatFile() {
    SfxManagerToolController& manager = Make();
    CL::SfxProperties knock;
    knock.effectId = ridu_demo::kDemoKnockEffectId;
    // Gives the knock file a second instance, so that one ready notice has two rows to mark, with
    // the bell row between them.
    Editor().AddSoundEffect(CL::Sfx(0, "sfx.3", knock));
    manager.onSfxListUpdate();
    QSignalSpy changed(&manager.Instances(), &QAbstractItemModel::dataChanged);
    manager.onSfxIsReady(Library("door_knock.wav"));
    // The notice names a file, and the manager passes it on row by row: one change for row 0 and
    // one for row 2.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 2);
    // Read before EngineSettles(), which lets in the engine's own notices; after that the bell row
    // becomes ready as well.
    QVERIFY(!manager.Instances().data(manager.Instances().index(1), SfxInstanceListModel::IsReadyRole).toBool());
    // The engine announces the show's files itself once they are loaded.
    EngineSettles();
    QTRY_VERIFY(manager.Instances().data(manager.Instances().index(1), SfxInstanceListModel::IsReadyRole).toBool());
  }

  // An effect whose file was missing when the show loaded, put back while the program runs: opening the window
  // reads it again, and its row becomes ready.
  void openingTheWindowReadsAMendedFileAgain() {
    const QString knock = Library("door_knock.wav");
    // Moved away before the player exists, so the show's first load finds no file at this path.
    QVERIFY(QFile::rename(knock, knock + ".away"));
    SfxManagerToolController& manager = Make();
    EngineSettles();
    const auto engine = ridu::audio::internal::Engine::Current();
    QVERIFY(!engine->IsLoaded(knock.toStdString()));
    QVERIFY(QFile::rename(knock + ".away", knock));
    // Showing the window is the only trigger between the file's return and its load; nothing else
    // here asks for the file again.
    manager.ShowWindow();
    EngineSettles();
    QVERIFY(engine->IsLoaded(knock.toStdString()));
    QTRY_VERIFY(manager.Instances().data(manager.Instances().index(0), SfxInstanceListModel::IsReadyRole).toBool());
  }

  void aPreviewsEndReachesTheWindowOncePerPreview() {
    SfxManagerToolController& manager = Make();
    // The files must be in before the first preview, since an effect whose file is still loading
    // does not sound.
    EngineSettles();
    QObject* window = manager.GetQmlObject();
    // The window is known here only as a QObject, so its signal is named by text instead of by a
    // member pointer.
    QSignalSpy finished(window, SIGNAL(sfxFinished(QString)));
    for (int round = 1; round <= 3; ++round) {
      backend_->ClearCalls();
      manager.onPlaySfx("sfx.2");
      // One channel per round shows that the preview before it is really over and that a single
      // request does not start two voices.
      QCOMPARE(backend_->PlayingChannels().size(), size_t{1});
      backend_->Finish(-1);
      // The end arrives through the event loop, so the count is waited for. It must grow by one
      // each round: if every preview added another relay, round 2 would take it from 1 to 3 and
      // never show 2.
      QTRY_COMPARE(finished.size(), round);
    }
    QCOMPARE(finished.at(0).at(0).toString(), QString("sfx.2"));
    manager.onPlaySfx("unknown");  // nothing to relay, no message
    manager.onStopSfx("sfx.2");
  }

  void setPlayerMakesANewDialogAndRefreshesOnce() {
    SfxManagerToolController& manager = Make();
    // Attached after Make(), so it counts only the refreshes caused below.
    QSignalSpy updated(&manager, &SfxManagerToolController::soundEffectsUpdated);
    manager.ClearPlayer();
    QVERIFY(manager.Dialog() == nullptr);
    manager.onAddSoundEffectInstanceClicked("bell");  // no dialog: nothing
    manager.SetPlayer(player_);
    QVERIFY(manager.Dialog() != nullptr);
    // Clearing the player and setting it again give one refresh between them, not one each.
    QCOMPARE(updated.size(), 1);
    QCOMPARE(manager.Instances().rowCount(), 2);
    // Delete and edit requests reach the new dialog.
    manager.onDeleteSoundEffectInstanceClicked("sfx.2");
    QVERIFY(Stored("sfx.2") == nullptr);
    // A single refresh for the deletion; a relay left over from the earlier dialog would show up
    // here as an extra one.
    QCOMPARE(updated.size(), 2);
    QCOMPARE(manager.Instances().rowCount(), 1);
  }

  void gainAndSliderPosition_data() {
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("position");
    // The expected positions fit exp(dB / 25): -6 dB gives e^-0.24 = 0.786628, and -80 dB gives
    // e^-3.2 = 0.0407622. The gains are the usual 10^(dB / 20).
    QTest::newRow("-6 dB") << 0.5011872 << 0.786628;
    QTest::newRow("0 dB") << 1.0 << 1.0;
    QTest::newRow("-80 dB") << 0.0001 << 0.0407622;
    // Gains that have no finite level in dB all go to the bottom of the slider. That includes
    // infinity, which lands at 0 and not at the top.
    QTest::newRow("silence") << 0.0 << 0.0;
    QTest::newRow("negative") << -1.0 << 0.0;
    QTest::newRow("not a number") << std::nan("") << 0.0;
    QTest::newRow("infinite") << HUGE_VAL << 0.0;
  }

  void gainAndSliderPosition() {
    QFETCH(double, gain);
    QFETCH(double, position);
    // A result that is not a number fails as well, because every comparison with it is false.
    QVERIFY(std::abs(StandaloneSFXToolController::GainToPosition(gain) - position) < 1e-6);
  }

  void aNewInstanceTakesThePreviewedIdAtTickZero() {
    SfxManagerToolController& manager = Make();
    StandaloneSFXToolController* dialog = manager.Dialog();
    QObject* window = dialog->GetQmlObject();
    manager.onAddSoundEffectInstanceClicked(ridu_demo::kDemoThunderEffectId);
    QVERIFY(window->property("visible").toBool());
    QCOMPARE(window->property("isEdit").toBool(), false);
    QCOMPARE(window->property("effectId").toString(), QString(ridu_demo::kDemoThunderEffectId));
    QCOMPARE(window->property("name").toString(), QString("Thunder Clap"));
    // A new instance starts at -6 dB; the window holds the slider position for it, not the gain.
    QVERIFY(std::abs(window->property("volume").toDouble() - 0.786628) < 1e-6);
    // Read before accepting: the preview must name the id the new effect then receives, or the
    // window would show one id and store another.
    const QString previewed = window->property("eventId").toString();
    QCOMPARE(previewed, QString::fromStdString(Editor().PreviewNextSfxEventId()));

    QSignalSpy closing(dialog, &StandaloneSFXToolController::toolClosing);
    // Accepting runs the whole path: the window sends its values to the dioalog controller, the
    // changelog gains the effect, the window closes and the manager refreshes to three rows.
    QVERIFY(QMetaObject::invokeMethod(window, "accept"));
    QCOMPARE(closing.size(), 1);
    QVERIFY(!window->property("visible").toBool());
    const CL::Sfx* stored = Stored(previewed.toStdString());
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->start(), 0u);
    QCOMPARE(stored->sfx_properties().effectId, std::string(ridu_demo::kDemoThunderEffectId));
    QCOMPARE(stored->sfx_properties().name, std::string("Thunder Clap"));
    // The level went through the slider scale and back: 0.786628 returns to about 0.5011872, so it
    // is compared with a tolerance.
    QVERIFY(std::abs(stored->sfx_properties().volume - 0.5011872f) < 1e-5f);
    QCOMPARE(stored->sfx_properties().pan, 0.5f);
    QCOMPARE(manager.Instances().rowCount(), 3);
  }

  void storedValuesFollowTheDialogsRules_data() {
    QTest::addColumn<double>("gain");
    QTest::addColumn<int>("fadeIn");
    QTest::addColumn<int>("fadeOut");
    QTest::addColumn<float>("created");
    QTest::addColumn<float>("changed");
    QTest::addColumn<int>("storedIn");
    QTest::addColumn<int>("storedOut");
    // Creating stores the gain as it was sent, while changing stores this same level as 0; the
    // table therefore has a column for each.
    QTest::newRow("-80 dB: kept on create, silence on change") << 0.0001 << 1500 << 1 << 0.0001f << 0.0f << 1500 << 1;
    // Clamped, not wrapped: 70000 cut down to 16 bits would be 4464, and -1000 would turn into a
    // long fade instead of none.
    QTest::newRow("fades beyond 16 bits are clamped") << 1.0 << 70000 << -1000 << 1.0f << 1.0f << 65535 << 0;
  }

  void storedValuesFollowTheDialogsRules() {
    QFETCH(double, gain);
    QFETCH(int, fadeIn);
    QFETCH(int, fadeOut);
    QFETCH(float, created);
    QFETCH(float, changed);
    QFETCH(int, storedIn);
    QFETCH(int, storedOut);
    SfxManagerToolController& manager = Make();
    StandaloneSFXToolController* dialog = manager.Dialog();
    // Creating returns nothing to the test, so the id is previewed first and then used to find the
    // effect.
    const std::string id = Editor().PreviewNextSfxEventId();
    dialog->onCreationRequest("N", "", -1, "bell", 0, gain, 25, 10, fadeIn, fadeOut, -1);
    const CL::Sfx* stored = Stored(id);
    QVERIFY(stored != nullptr);
    QCOMPARE(stored->sfx_properties().volume, created);
    QCOMPARE(int(stored->sfx_properties().fadeIn), storedIn);
    QCOMPARE(int(stored->sfx_properties().fadeOut), storedOut);
    // Pan and reverb are sent in percent and stored as fractions: 25 becomes 0.25 and 10 becomes
    // 0.1.
    QCOMPARE(stored->sfx_properties().pan, 0.25f);
    QCOMPARE(stored->sfx_properties().reverb, 0.1f);
    QCOMPARE(stored->sfx_properties().repeats, -1);

    dialog->onChangeRequest("N", "", -1, "bell", 0, gain, 25, 10, fadeIn, fadeOut, 0);  // not editing: nothing
    QCOMPARE(stored->sfx_properties().repeats, -1);
    // A change applies to the instance opened for editing, so this call has to come first; the
    // same request just before it had no target and altered nothing.
    dialog->onEditInstanceRequest(QString::fromStdString(id));
    dialog->onChangeRequest("N", "", -1, "bell", 0, gain, 25, 10, fadeIn, fadeOut, 0);
    // Read through the pointer found before the change, which holds only as long as a change edits
    // the stored effect in place.
    QCOMPARE(stored->sfx_properties().volume, changed);
    QCOMPARE(int(stored->sfx_properties().fadeIn), storedIn);
    QCOMPARE(stored->sfx_properties().repeats, 0);
    dialog->onToolClosing();
  }

  void editingFillsTheWindowAndOkKeepsTheOutputPath() {
    SfxManagerToolController& manager = Make();
    auto paths = std::make_shared<ridu::qt::OutputPathsModel>();
    paths->AddOrUpdate(CL::OutputPath(ridu_demo::kDemoStageLeftPathId, ridu_demo::kDemoStageLeftPathName, "", ""));
    manager.SetOutputPathsModel(paths);
    StandaloneSFXToolController* dialog = manager.Dialog();
    QObject* window = dialog->GetQmlObject();
    // A copy, not a reference, because the edit below alters the stored effect and the old values
    // are needed for comparison.
    const CL::SfxProperties before = Stored("sfx.1")->sfx_properties();
    QCOMPARE(before.outputPath, std::string(ridu_demo::kDemoStageLeftPathId));

    QSignalSpy edited(dialog, &StandaloneSFXToolController::soundEffectEdited);
    manager.onEditSoundEffectInstanceClicked("sfx.1");
    QVERIFY(window->property("visible").toBool());
    QCOMPARE(window->property("isEdit").toBool(), true);
    QVERIFY(window->property("title").toString().startsWith("Edit "));
    QCOMPARE(window->property("eventId").toString(), QString("sfx.1"));
    QCOMPARE(window->property("name").toString(), QString::fromStdString(before.name));
    QCOMPARE(window->property("effectId").toString(), QString(ridu_demo::kDemoKnockEffectId));
    QCOMPARE(window->property("outputPath").toString(), QString(ridu_demo::kDemoStageLeftPathId));

    // The path list is hidden; a window that sends no path keeps the stored one.
    window->setProperty("outputPathIndex", -1);
    QVERIFY(QMetaObject::invokeMethod(window, "accept"));
    QCOMPARE(edited.size(), 1);
    // Accepting ends the edit; a change request arriving after this has no instance to act on.
    QVERIFY(dialog->EditedEvent() == nullptr);
    const CL::SfxProperties after = Stored("sfx.1")->sfx_properties();
    QCOMPARE(after.outputPath, std::string(ridu_demo::kDemoStageLeftPathId));
    QCOMPARE(after.effectId, before.effectId);
    // The volume is turned into a slider position and back even when the user leaves it alone, so
    // it may differ by rounding.
    QVERIFY(std::abs(after.volume - before.volume) < 1e-4f);

    // Opening for a new instance after an edit of a looping one shows "loop" unchecked.
    dialog->onEditInstanceRequest("sfx.1");
    // Set by hand in place of editing a looping instance; without it the check below would pass
    // even if nothing were reset.
    window->setProperty("loop", true);
    dialog->onToolClosing();
    dialog->OpenTool("");
    QCOMPARE(window->property("loop").toBool(), false);
    QCOMPARE(window->property("effectIdIndex").toInt(), 0);
    window->setProperty("visible", false);
  }

  void refusalsBecomeEditFailed() {
    SfxManagerToolController& manager = Make();
    QSignalSpy errors(&manager, &ridu::qt::QmlController::error);
    // An empty effect id is refused on creation. The dialog raises the error and the manager
    // passes it on, which is why the spy sits on the manager.
    manager.Dialog()->onCreationRequest("No effect", "", -1, "", 0, 1.0, 50, 0, 0, 0, 0);
    manager.Dialog()->onDeleteInstanceRequest("sfx.42");  // nothing matches: no refusal, one notice
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));
  }

  void copiesBuildTheirOwnWindowOverTheSamePlayer() {
    SfxManagerToolController& manager = Make();
    // A copy shares the player but gets a window of its own, so the two dialogs can hold different
    // values.
    StandaloneSFXToolController copy(*manager.Dialog());
    QVERIFY(copy.GetQmlObject() != nullptr);
    QVERIFY(copy.GetQmlObject() != manager.Dialog()->GetQmlObject());
    QCOMPARE(copy.Player(), player_);
    // The dialog lists the four effects without a "View All Instances" row and in the library's
    // order, so door_knock comes first here while the manager's sorted list starts with bell.
    QCOMPARE(copy.soundEffects().size(), 4);
    QCOMPARE(copy.soundEffects().first().toString(), QString("door_knock"));
    StandaloneSFXToolController moved(std::move(copy));
    QCOMPARE(moved.Player(), player_);
    // Reads the moved-from dialog on purpose: moving has to hand the player over and leave none
    // behind, so that only one of the two acts on it.
    QVERIFY(copy.Player() == nullptr);
    QCOMPARE(moved.EffectModel().rowCount(), 4);
  }
};

QTEST_MAIN(TestSfxManager)
#include "tst_sfx_manager.moc"
