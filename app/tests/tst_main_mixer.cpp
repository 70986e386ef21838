/*
 * Checks the mixer at two levels. Most tests put the panel alone in a window with a
 * MixerControllerPL and a TablePlayer, so that a small table decides what the tracks are and a log
 * shows which calls the panel caused. The last tests open the whole main window over the product's
 * player and follow song changes, a failed rebuild and the MIDI that reaches the sink. In both, a
 * click goes from a QML item through the model and the controller to the player. Replaced models
 * are deleted later by the event loop, so tests flush deletions before they check that a model or
 * its rows are gone.
 */
#include <QtTest/QAbstractItemModelTester>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>

#include "app_settings.h"
#include "main_product_support.h"
#include "mixer_controller_pl.h"
#include "mixer_model.h"
#include "musical_main_controller.h"
#include "ridu_midi/midi_message.h"
#include "string_value_list_model.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using main_test::CallLog;
using main_test::ProductFactory;
using ridu::qt::MixerControllerPL;
using ridu::qt::MixerModel;
using ridu::qt::MixerTracksModel;
using ridu::qt::MusicalMainController;
using ridu_midi::MidiMessage;

namespace {

// One row of the table a TablePlayer serves.
struct Track {
  // The name comes first and the flags follow, so a table entry can be written as {"Lead Vocal",
  // true, true}: a vocal track that starts muted.
  std::string name;
  bool vocal = false;
  bool muted = false;
  bool soloed = false;
  uint8_t volume = 90;
  uint8_t pan = 64;
  uint8_t program = 0;
};
using Table = std::map<uint16_t, Track>;

// The product's player over the demo show whose per-track calls serve a table instead of the song and
// record what they are asked. An id outside the table throws std::out_of_range, as the player does; a call
// whose record starts with throwOn throws std::runtime_error.
class TablePlayer : public ridu::Pallado2Interface {
 public:
  // The parameter has been moved into the member by the time defaults_ is set, so defaults_ copies
  // this->table; the plain name would mean the emptied parameter.
  TablePlayer(const std::string& show, const std::string& data, ridu::PlayerOptions options, Table table)
      : Pallado2Interface(show, data, nullptr, std::move(options)), table(std::move(table)), defaults_(this->table) {}

  // Open to the tests, which remove a track to imitate a song that changed while the panel still
  // shows the old one.
  Table table;
  CallLog calls;
  // Compared with the start of the recorded text. "SetTrackIsMuted" therefore also stops
  // "SetTrackIsMutedByOtherSolo"; an empty string stops nothing.
  std::string throwOn;

  std::map<uint16_t, std::string> GetTrackNamesByTrackId() override {
    std::map<uint16_t, std::string> names;
    for (const auto& [id, track] : table) names[id] = track.name;
    return names;
  }
  // Reads are not recorded, so the log holds changes only and tests can compare it whole.
  bool GetTrackIsMuted(uint16_t id) override { return Row_(id).muted; }
  bool GetTrackIsSoloed(uint16_t id) override { return Row_(id).soloed; }
  bool GetTrackIsVocalTrack(uint16_t id) override { return Row_(id).vocal; }
  uint8_t GetTrackVolume(uint16_t id) override { return Row_(id).volume; }
  uint8_t GetTrackPan(uint16_t id) override { return Row_(id).pan; }
  uint8_t GetTrackProgramId(uint16_t id) override { return Row_(id).program; }
  // Record_ logs the call first and then returns the row, so the assignment happens only when
  // neither the refusal nor the id lookup has thrown.
  void SetTrackIsMuted(uint16_t id, bool on) override { Record_("SetTrackIsMuted", id, on).muted = on; }
  void SetTrackIsSoloed(uint16_t id, bool on) override { Record_("SetTrackIsSoloed", id, on).soloed = on; }
  // Logged but not stored: the table has no field for it, so tests judge this state by the calls
  // alone.
  void SetTrackIsMutedByOtherSolo(uint16_t id, bool on) override { Record_("SetTrackIsMutedByOtherSolo", id, on); }
  void SetTrackVolume(uint16_t id, uint8_t v) override { Record_("SetTrackVolume", id, v).volume = v; }
  void SetTrackPan(uint16_t id, uint8_t v) override { Record_("SetTrackPan", id, v).pan = v; }
  void SetTrackProgramId(uint16_t id, uint8_t v) override { Record_("SetTrackProgramId", id, v).program = v; }
  void SetClickVolume(uint8_t velocity) override {
    Check_("SetClickVolume " + std::to_string(velocity));
    // The click has no place in the table, so the value is passed on to the base player after it
    // is logged.
    Pallado2Interface::SetClickVolume(velocity);
  }
  void ResetMixerToDefaultSettings() override {
    Check_("ResetMixerToDefaultSettings");
    // Goes back to the table given at construction, not to kDemoTable. A test that starts with
    // changed programs or mutes gets those back after a reset.
    table = defaults_;
  }

 private:
  Track& Row_(uint16_t id) {
    auto it = table.find(id);
    if (it == table.end()) throw std::out_of_range("No track " + std::to_string(id) + " in this song.");
    return it->second;
  }
  // Builds the text that tests compare, such as "SetTrackIsMuted 2 1" for id 2 and true. The call
  // is logged even if the id turns out to be unknown.
  Track& Record_(const char* call, uint16_t id, int value) {
    Check_(std::string(call) + " " + std::to_string(id) + " " + std::to_string(value));
    return Row_(id);
  }
  void Check_(const std::string& call) {
    calls.Add(call);
    // rfind with position 0 can match only at the start, which makes it a prefix test. An empty
    // prefix would match every call, hence the check before it.
    if (!throwOn.empty() && call.rfind(throwOn, 0) == 0) throw std::runtime_error("Refused: " + call);
  }

  // Must stay declared after table: members are initialised in order of declaration, and this one
  // is copied from table.
  Table defaults_;
};

// The product's player whose track list fails while `fail` is set, as a song change can make it.
class FailingPlayer : public main_test::RecordingPallado2 {
 public:
  // Keeps a reference to the caller's flag, so the flag has to outlive the player.
  FailingPlayer(const std::string& show, const std::string& data, ridu::PlayerOptions options, std::atomic<bool>& fail)
      : RecordingPallado2(show, data, std::move(options), std::make_shared<CallLog>()), fail_(fail) {}
  std::map<uint16_t, std::string> GetTrackNamesByTrackId() override {
    // Read at each call, so a test can let the first mixer be built and make a later one fail.
    if (fail_) throw std::runtime_error("the song is gone");
    return RecordingPallado2::GetTrackNamesByTrackId();
  }

 private:
  std::atomic<bool>& fail_;
};

// Ids 0, 1, 2 and 9 form the instrument section and 3 the vocal one. The gap before 9 keeps ids
// and row positions from being confused, and the vocal track starts muted.
const Table kDemoTable = {{0, {"Piano"}},
                          {1, {"Guitar"}},
                          {2, {"Bass"}},
                          {3, {"Lead Vocal", true, true}},
                          {9, {"Drum Kit", false, false, false, 90, 64, 0}}};

// Every item under root (root included), depth first.
void CollectItems(QQuickItem* root, QList<QQuickItem*>& items) {
  // Lets callers pass the result of a failed cast or an absent property; the list then simply
  // stays empty.
  if (root == nullptr) return;
  items << root;
  for (QQuickItem* child : root->childItems()) CollectItems(child, items);
}

QList<QQuickItem*> ItemsNamed(QQuickItem* root, const QString& objectName) {
  QList<QQuickItem*> all;
  CollectItems(root, all);
  QList<QQuickItem*> named;
  for (QQuickItem* item : all) {
    // Hidden items are left out, so the result is what a user could see rather than what QML has
    // created.
    if (item->objectName() == objectName && item->isVisible()) named << item;
  }
  return named;
}

// The track rows the panel shows, by track name.
QMap<QString, QQuickItem*> TrackRows(QQuickItem* panel) {
  QMap<QString, QQuickItem*> rows;
  // Rows with the same track name would overwrite each other, so tables use distinct names. The
  // map's keys come out sorted, which is why expected row lists are alphabetical.
  for (QQuickItem* row : ItemsNamed(panel, "mixerTrack")) rows[row->property("trackName").toString()] = row;
  return rows;
}

QStringList SectionTitles(QQuickItem* panel) {
  QStringList titles;
  for (QQuickItem* section : ItemsNamed(panel, "mixerSection")) titles << section->property("title").toString();
  return titles;
}

}  // namespace

// Holds the parts of both setups; a test fills one of them and cleanup() takes down whichever
// exists.
class MainMixerTest : public QObject {
  Q_OBJECT

 private:
  main_test::WindowRig<ProductFactory> rig_;
  std::unique_ptr<test_support::MessageTrap> warnings_;
  // Controller-level cases: the panel alone in a window, a table player and a mixer controller.
  std::unique_ptr<QObject> host_;
  std::shared_ptr<TablePlayer> player_;
  std::shared_ptr<ridu::AppSettings> settings_;
  std::unique_ptr<MixerControllerPL> mixer_;
  // Main-window cases.
  std::unique_ptr<MusicalMainController> main_;

  // The settings file that the tests write to and read back. It lies in the rig's data directory,
  // so rig_.Open() must have run.
  QString SettingsPath() const {
    return QDir(rig_.factory->playerDataDirectory()).filePath("general_settings.ridu");
  }

  // Needs host_, so OpenPanel() must have succeeded first.
  QQuickItem* Panel() const { return host_->property("mixer").value<QQuickItem*>(); }

  void OpenPanel() {
    QQmlComponent component(rig_.engine.get(), QUrl("qrc:/test/qml/MixerHost.qml"));
    host_.reset(component.create());
    // A QML error text is reported here. The macro leaves this helper only, not the test that
    // called it.
    QVERIFY2(host_ != nullptr, qPrintable(component.errorString()));
  }

  std::shared_ptr<TablePlayer> MakeTablePlayer(const Table& table) {
    return std::make_shared<TablePlayer>(rig_.data->ShowFolder().string(),
                                         rig_.factory->playerDataDirectory().toStdString(),
                                         rig_.factory->rig.Options(), table);
  }

  std::shared_ptr<ridu::AppSettings> LoadSettings() {
    // Each call opens the file anew, so a test that loads settings after a change sees what was
    // stored and not what the controller holds in memory.
    auto settings = std::make_shared<ridu::AppSettings>(std::make_unique<QSettings>(SettingsPath(), QSettings::IniFormat));
    settings->Load();
    return settings;
  }

  // A panel over a table player with a fresh controller.
  void OpenMixer(const Table& table) {
    // An existing panel is kept, since what matters in several tests is how one panel gets on with
    // changing controllers.
    if (!host_) OpenPanel();
    player_ = MakeTablePlayer(table);
    settings_ = LoadSettings();
    mixer_ = std::make_unique<MixerControllerPL>(Panel(), rig_.engine.get(), player_, settings_);
  }

  // Gives null when the panel has no model, which is how tests see that a controller has let go of
  // it.
  MixerModel* Shown() const { return qobject_cast<MixerModel*>(Panel()->property("mixerModel").value<QObject*>()); }

  // Keeps calls that start with one of the prefixes, in the order they were made. "Set" picks all
  // setters but not "ResetMixerToDefaultSettings".
  QStringList PlayerCalls(const std::vector<std::string>& prefixes) const {
    QStringList calls;
    for (const std::string& call : player_->calls.Only(prefixes)) calls << QString::fromStdString(call);
    return calls;
  }

  // Raises a signal without arguments by name, as the item's own button handler would; an unknown
  // name fails with that name in the message.
  static void Emit(QObject* item, const char* signal) { QVERIFY2(QMetaObject::invokeMethod(item, signal), signal); }

  // --- The main window's side ---
  void OpenMain() { main_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get()); }
  QQuickItem* MainPanel() const { return main_->MainWindow()->property("mixerControl").value<QQuickItem*>(); }
  MixerControllerPL* MainMixer() const { return qobject_cast<MixerControllerPL*>(main_->GetMixerController()); }
  static MixerModel* Shown(QQuickItem* panel) {
    return qobject_cast<MixerModel*>(panel->property("mixerModel").value<QObject*>());
  }
  QStringList PlayerTrackNames() const {
    auto* player = dynamic_cast<PalladoInterface*>(main_->GetPlayer().get());
    QStringList names;
    for (const auto& [id, name] : player->GetTrackNamesByTrackId()) names << QString::fromStdString(name);
    // Sorted to match the keys of TrackRows(), since the player lists names by track id.
    names.sort();
    return names;
  }
  static void ClickItem(QQuickWindow* window, QQuickItem* item) {
    QVERIFY(item->isVisible() && item->isEnabled());
    // The centre of the item is turned into window coordinates, and the check below makes sure the
    // click lands inside the window. A panel laid out too large fails there instead of clicking
    // nothing.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QVERIFY(QRectF(0, 0, window->width(), window->height()).contains(centre));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }
  int Sent(const MidiMessage& wanted) const {
    const auto sent = rig_.factory->recording->GetMidiMessages();
    return static_cast<int>(std::count(sent.begin(), sent.end(), wanted));
  }
  int NoteOnsOn(uint8_t channel) const {
    int n = 0;
    // The two conditions give true or false, which adds 1 or 0. Channels count from 0.
    for (const MidiMessage& m : rig_.factory->recording->GetMidiMessages()) n += m.IsNoteOn() && m.Channel() == channel;
    return n;
  }

 private slots:
  void init() {
    rig_.Open();
    // Installed after the rig is open, so it watches the test itself.
    warnings_ = std::make_unique<test_support::MessageTrap>();
  }

  void cleanup() {
    // Controllers go before the panel they write to, and the player and settings that they share
    // go after them.
    main_.reset();
    mixer_.reset();
    host_.reset();
    player_.reset();
    settings_.reset();
    // Pending events and deferred deletions are worked off while the trap is still in place, so
    // QML warnings raised during teardown count as well.
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    const QStringList warnings = warnings_->QmlWarnings();
    warnings_.reset();
    rig_.Close();
    // Comes last because a failing check returns at once; before rig_.Close() it would leave the
    // rig open for the next test.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
  }

  // --- Values ---

  void valuesConvertBetweenPanelAndPlayer() {
    using namespace ridu::qt::mixer_values;
    QCOMPARE(SliderFromVolume(127), 1.0f);
    QCOMPARE(SliderFromVolume(0), 0.0f);
    // The expected bytes fit 127 times the square root of the gain, cut to a whole number. Full
    // gain gives 127.
    QCOMPARE(VolumeFromLinear(1.0), uint8_t(127));
    // The volume slider's lowest position, -80 dB, as the model turns it into a gain.
    const float lowest = 0.04076220398f;
    // The logarithm of this position is about -3.2, and times 25 that is -80 dB, a gain of 0.0001.
    // Its root is 0.01, times 127 is 1.27, so the lowest slider position is still 1 and not
    // silence.
    QCOMPARE(VolumeFromLinear(std::pow(10.0, 25.0f * std::log(lowest) / 20.0)), uint8_t(1));
    QCOMPARE(PanToByte(-1.0), uint8_t(0));
    // Zero lies halfway, at 63.5, and is cut to 63; there is no exact middle in 0 to 127.
    QCOMPARE(PanToByte(0.0), uint8_t(63));
    QCOMPARE(PanToByte(1.0), uint8_t(127));
    QCOMPARE(PanFromByte(0), -1.0f);
    QCOMPARE(PanFromByte(127), 1.0f);
    // A gain of -15 dB is 0.1778, its root 0.4217, and times 127 that is 53.6, cut to 53. In the
    // same way -6 dB gives 89.9 and so 89.
    QCOMPARE(ClickVelocityFromDb(-15.0), uint8_t(53));
    QCOMPARE(ClickVelocityFromDb(0.0), uint8_t(127));
    QCOMPARE(ClickVelocityFromDb(-6.0), uint8_t(89));
    // Out of range and undefined figures give bytes in range, never an undefined conversion.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Not-a-number, negative and zero gains all end at 0, while figures that are too large stop at
    // 127.
    for (double bad : {nan, -1.0, 0.0, -inf}) QCOMPARE(VolumeFromLinear(bad), uint8_t(0));
    QCOMPARE(VolumeFromLinear(inf), uint8_t(127));
    QCOMPARE(VolumeFromLinear(50.0), uint8_t(127));
    QCOMPARE(PanToByte(nan), uint8_t(0));
    QCOMPARE(PanToByte(3.0), uint8_t(127));
    QCOMPARE(PanToByte(-3.0), uint8_t(0));
    QCOMPARE(ClickVelocityFromDb(nan), uint8_t(0));
    QCOMPARE(ClickVelocityFromDb(40.0), uint8_t(127));
  }

  void clickVolumeComesFromTheSettings_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("velocity");
    QTest::addColumn<double>("slider");
    QTest::newRow("unity") << "1" << 127 << 1.0;
    // 0.177827941 is the gain of -15 dB. The slider value is exp(dB / 25), here exp(-0.6), about
    // 0.549.
    QTest::newRow("-15 dB") << "0.177827941" << 53 << std::exp(-15.0 / 25.0);
    QTest::newRow("above unity") << "4.0" << 127 << 1.0;
    QTest::newRow("zero") << "0" << 0 << 0.0;
    QTest::newRow("negative") << "-1" << 0 << 0.0;
    // Text that cannot be read as a number counts as zero and so silences the click, as does a
    // stored "nan".
    QTest::newRow("not a number") << "abc" << 0 << 0.0;
    QTest::newRow("nan") << "nan" << 0 << 0.0;
  }

  void clickVolumeComesFromTheSettings() {
    QFETCH(QString, stored);
    QFETCH(int, velocity);
    QFETCH(double, slider);
    {
      QFile file(SettingsPath());
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Written before OpenMixer(), which loads the settings and hands them to the new controller.
      file.write("clickVolumeLinear=" + stored.toUtf8() + "\n");
    }
    OpenMixer(kDemoTable);
    // One call and no more: placing the slider from the stored value must not come back as a move
    // by the user.
    QCOMPARE(PlayerCalls({"SetClickVolume"}), QStringList{QString("SetClickVolume %1").arg(velocity)});
    // The slider keeps its own range: from -15 dB (its lowest) to 0 dB.
    const double shown = Panel()->property("clickVolumeControlValueScaledDb").toDouble();
    // For a stored zero the player gets velocity 0 although the slider stands at about 0.549, its
    // lowest position. The two are expected to differ there.
    QVERIFY2(std::abs(shown - std::max(slider, std::exp(-15.0 / 25.0))) < 1e-6, qPrintable(QString::number(shown)));
  }

  void clickVolumeMovesAreSentAndKept() {
    OpenMixer(kDemoTable);
    // Building the controller has already sent the stored volume, so the log is emptied first.
    player_->calls.Clear();
    QVERIFY(QMetaObject::invokeMethod(Panel(), "clickVolumeSet", Q_ARG(double, -15.0)));
    QCOMPARE(PlayerCalls({"SetClickVolume"}), QStringList{"SetClickVolume 53"});
    // What is kept is the linear gain, 10^(-15/20) or about 0.178, not the decibels and not the
    // velocity 53. The tolerance allows for the trip through the file's text.
    QVERIFY(std::abs(LoadSettings()->GetClickVolumeLinear() - std::pow(10.0, -15.0 / 20.0)) < 1e-9);
    QVERIFY(QMetaObject::invokeMethod(Panel(), "clickVolumeSet", Q_ARG(double, 0.0)));
    QCOMPARE(PlayerCalls({"SetClickVolume"}), (QStringList{"SetClickVolume 53", "SetClickVolume 127"}));
    QCOMPARE(LoadSettings()->GetClickVolumeLinear(), 1.0);
  }

  // --- Sections and rows ---

  void sectionsFollowTheTracks_data() {
    QTest::addColumn<QVariant>("table");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("rows");
    // The table travels inside a QVariant because a test column needs a type that Qt's meta-type
    // system can carry.
    QTest::newRow("instruments and vocals") << QVariant::fromValue(kDemoTable)
                                            << QStringList{"Instruments", "Vocal Parts"}
                                            << QStringList{"Bass", "Drum Kit", "Guitar", "Lead Vocal", "Piano"};
    // A section without tracks is left out altogether, not shown empty.
    QTest::newRow("no vocal tracks") << QVariant::fromValue(Table{{0, {"Piano"}}, {5, {"Strings"}}})
                                     << QStringList{"Instruments"} << QStringList{"Piano", "Strings"};
    QTest::newRow("only vocal tracks") << QVariant::fromValue(Table{{0, {"Alto", true}}, {1, {"Tenor", true}}})
                                       << QStringList{"Vocal Parts"} << QStringList{"Alto", "Tenor"};
    QTest::newRow("no tracks") << QVariant::fromValue(Table{}) << QStringList{} << QStringList{};
  }

  void sectionsFollowTheTracks() {
    QFETCH(QVariant, table);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, rows);
    OpenMixer(table.value<Table>());
    // The panel must show the controller's own model; comparing section titles alone would also
    // accept a stale one.
    QCOMPARE(Shown(), mixer_->GetMixerModel());
    QCOMPARE(SectionTitles(Panel()), sections);
    QStringList shownRows = TrackRows(Panel()).keys();
    QCOMPARE(shownRows, rows);
    if (sections.contains("Vocal Parts")) {
      // The vocal section's index depends on whether there are instruments: 1 in the demo table, 0
      // when all tracks are vocal.
      const int vocal = sections.indexOf("Vocal Parts");
      QCOMPARE(Shown()->data(Shown()->index(vocal), MixerModel::TooltipRole).toString(),
               QString("Virtual instrument representation of vocal parts"));
    }
  }

  void aSectionShowsItsTracksAllMutedOrSoloed() {
    Table table = kDemoTable;
    // All four instruments are muted. The vocal track is muted in the demo table already, so both
    // sections start with M checked.
    for (uint16_t id : {0, 1, 2, 9}) table[id].muted = true;
    table[3].soloed = true;
    OpenMixer(table);
    MixerModel* model = Shown();
    QCOMPARE(model->SectionAt(0)->isMuted, true);
    QCOMPARE(model->SectionAt(0)->isSolo, false);
    QCOMPARE(model->SectionAt(1)->isMuted, true);
    QCOMPARE(model->SectionAt(1)->isSolo, true);
    // Unmuting one track through its row unchecks the section's M.
    QQuickItem* bass = TrackRows(Panel()).value("Bass");
    QVERIFY(bass);
    Emit(bass, "muteClicked");
    // The bass was muted, so a click asks for 0. Three of its four neighbours' flags are not
    // touched, yet the section no longer counts as muted, since that needs all its tracks.
    QCOMPARE(PlayerCalls({"SetTrackIsMuted"}), QStringList{"SetTrackIsMuted 2 0"});
    QCOMPARE(model->SectionAt(0)->isMuted, false);
    QQuickItem* section = ItemsNamed(Panel(), "mixerSection").value(0);
    QTRY_COMPARE(section->property("sectionMuted").toBool(), false);
    QCOMPARE(bass->property("muted").toBool(), false);
  }

  void aSectionMuteMutesEachTrack() {
    OpenMixer(kDemoTable);
    QQuickItem* section = ItemsNamed(Panel(), "mixerSection").value(0);
    Emit(section, "muteSectionClicked");
    // One call for each instrument, in id order; track 3 belongs to the other section and is left
    // alone.
    QCOMPARE(PlayerCalls({"SetTrackIsMuted"}), (QStringList{"SetTrackIsMuted 0 1", "SetTrackIsMuted 1 1",
                                                            "SetTrackIsMuted 2 1", "SetTrackIsMuted 9 1"}));
    for (QQuickItem* row : TrackRows(Panel())) {
      if (row->property("trackName").toString() != "Lead Vocal") QCOMPARE(row->property("muted").toBool(), true);
    }
    QCOMPARE(section->property("sectionMuted").toBool(), true);
  }

  void soloMutesTheOthersAndTheLastUnsoloClearsIt() {
    OpenMixer(kDemoTable);
    QQuickItem* bass = TrackRows(Panel()).value("Bass");
    Emit(bass, "soloClicked");
    // After the solo call each track of the song is told whether another solo silences it. The
    // order is by section, so id 9 comes before 3, and the soloed bass itself gets 0.
    QCOMPARE(PlayerCalls({"SetTrackIsSoloed", "SetTrackIsMutedByOtherSolo"}),
             (QStringList{"SetTrackIsSoloed 2 1", "SetTrackIsMutedByOtherSolo 0 1", "SetTrackIsMutedByOtherSolo 1 1",
                          "SetTrackIsMutedByOtherSolo 2 0", "SetTrackIsMutedByOtherSolo 9 1",
                          "SetTrackIsMutedByOtherSolo 3 1"}));
    QCOMPARE(bass->property("soloed").toBool(), true);
    // Emptied so that the second click's calls stand alone: with no solo left, all five tracks
    // must be released.
    player_->calls.Clear();
    Emit(bass, "soloClicked");
    QCOMPARE(PlayerCalls({"SetTrackIsSoloed", "SetTrackIsMutedByOtherSolo"}),
             (QStringList{"SetTrackIsSoloed 2 0", "SetTrackIsMutedByOtherSolo 0 0", "SetTrackIsMutedByOtherSolo 1 0",
                          "SetTrackIsMutedByOtherSolo 2 0", "SetTrackIsMutedByOtherSolo 9 0",
                          "SetTrackIsMutedByOtherSolo 3 0"}));
    // The vocal section's only track soloed: its S is checked.
    Emit(TrackRows(Panel()).value("Lead Vocal"), "soloClicked");
    QCOMPARE(Shown()->SectionAt(1)->isSolo, true);
    QCOMPARE(Shown()->SectionAt(0)->isSolo, false);
  }

  void soloingASectionSolosOnlyTracksNotSoloedYet() {
    Table table = kDemoTable;
    // The guitar is soloed beforehand, so the section is not yet fully soloed and a click asks for
    // true.
    table[1].soloed = true;
    OpenMixer(table);
    QQuickItem* section = ItemsNamed(Panel(), "mixerSection").value(0);
    Emit(section, "soloSectionClicked");
    QCOMPARE(PlayerCalls({"SetTrackIsSoloed"}),
             (QStringList{"SetTrackIsSoloed 0 1", "SetTrackIsSoloed 2 1", "SetTrackIsSoloed 9 1"}));
    QCOMPARE(Shown()->SectionAt(0)->isSolo, true);
    // Already all soloed: the request changes nothing.
    player_->calls.Clear();
    // Goes through the model directly, because a click on a checked S would ask for false instead
    // of repeating true.
    QVERIFY(Shown()->setData(Shown()->index(0), true, MixerModel::IsSoloRole));
    QCOMPARE(PlayerCalls({"Set"}), QStringList{});
  }

  void aSectionThatDoesNotExistIsReported_data() {
    QTest::addColumn<bool>("solo");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    const QString mute = "A section mute request was issued for a section that does not exist.";
    const QString solo = "A section solo request was issued for a section that does not exist.";
    QTest::newRow("mute -1") << false << -1 << mute << "Error Muting Section";
    // The demo table gives two sections, so 2 is the first index past the end; -1 is the one just
    // before the start.
    QTest::newRow("mute count") << false << 2 << mute << "Error Muting Section";
    QTest::newRow("solo -1") << true << -1 << solo << "Error Soloing Section";
    QTest::newRow("solo count") << true << 2 << solo << "Error Soloing Section";
  }

  void aSectionThatDoesNotExistIsReported() {
    QFETCH(bool, solo);
    QFETCH(int, index);
    QFETCH(QString, message);
    QFETCH(QString, title);
    OpenMixer(kDemoTable);
    player_->calls.Clear();
    QStringList errors;
    // The error signal carries the message first and the title second; both are joined into one
    // string so that a single comparison covers them.
    connect(mixer_.get(), &ridu::qt::QmlController::error, this, [&](std::string m, std::string t) {
      errors << QString::fromStdString(m) + " | " + QString::fromStdString(t);
    });
    if (solo) {
      mixer_->soloSectionRequested_(index, true);
    } else {
      mixer_->muteSectionRequested_(index, true);
    }
    QCOMPARE(errors, QStringList{message + " | " + title});
    // The index is checked before anything is sent, so a bad request leaves the player as it was.
    QCOMPARE(PlayerCalls({"Set"}), QStringList{});
  }

  // --- Instruments ---

  void theDrumKitGetsTheDrumListAndNoProgramIsForced() {
    Table table = kDemoTable;
    // A program without an entry in the drum list tests that the box shows nothing and does not
    // pick, and send, an entry of its own.
    table[9].program = 2;  // not in the drum-kit list
    table[1].program = 25;
    OpenMixer(table);
    const QMap<QString, QQuickItem*> rows = TrackRows(Panel());
    auto box = [&](const QString& name) { return rows.value(name)->property("instrumentBox").value<QQuickItem*>(); };
    // The drum track offers 11 kits, the others the 128 General MIDI programs.
    QCOMPARE(box("Drum Kit")->property("count").toInt(), 11);
    QCOMPARE(box("Piano")->property("count").toInt(), 128);
    // -1 is the combo box's way of showing no selection, which stands for the unlisted program 2.
    QCOMPARE(box("Drum Kit")->property("currentIndex").toInt(), -1);
    QCOMPARE(box("Piano")->property("displayText").toString(), QString("Acoustic Grand Piano"));
    // Programs count from 0: the stored 25 is the steel guitar, and 0 is the grand piano.
    QCOMPARE(box("Guitar")->property("displayText").toString(), QString("Acoustic Guitar Steel"));
    QCoreApplication::processEvents();
    // The reset returns to the table made above, program 2 included, and builds new rows. Neither
    // the first build nor this one may send a program.
    mixer_->onResetClicked_();
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    QCOMPARE(PlayerCalls({"SetTrackProgramId"}), QStringList{});

    // A user's choice is sent once.
    QQuickItem* drums = TrackRows(Panel()).value("Drum Kit");
    QQuickItem* drumBox = drums->property("instrumentBox").value<QQuickItem*>();
    QCOMPARE(drumBox->property("displayText").toString(), QString());
    QVariant index;
    // Asks the box which entry stands for program 0, so the test does not rely on the order of the
    // kits.
    QVERIFY(QMetaObject::invokeMethod(drumBox, "indexOfValue", Q_RETURN_ARG(QVariant, index), Q_ARG(QVariant, 0)));
    drumBox->setProperty("currentIndex", index.toInt());
    // Setting currentIndex alone does not raise activated in a combo box. The two steps together
    // do what a user's pick does.
    QVERIFY(QMetaObject::invokeMethod(drumBox, "activated", Q_ARG(int, index.toInt())));
    QCOMPARE(PlayerCalls({"SetTrackProgramId"}), QStringList{"SetTrackProgramId 9 0"});
    QCOMPARE(drumBox->property("displayText").toString(), QString("Standard Drums"));
  }

  // --- Models ---

  void modelsAnswerEveryRoleAndRefuseBadIndexes() {
    OpenMixer(kDemoTable);
    MixerModel* sections = Shown();
    // The tester stays attached while the test edits the model, and reports a wrong signal or
    // inconsistent row data as a test failure.
    QAbstractItemModelTester sectionTester(sections, QAbstractItemModelTester::FailureReportingMode::QtTest);
    MixerTracksModel* tracks = sections->SectionAt(0)->tracksModel;
    QAbstractItemModelTester trackTester(tracks, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList requests;
    // The listeners turn each request into text, with true as 1, so one list shows which signal
    // was raised and with what id and value.
    connect(tracks, &MixerTracksModel::muteTrackRequested, this,
            [&](int id, bool v) { requests << QString("mute %1 %2").arg(id).arg(v); });
    connect(tracks, &MixerTracksModel::soloTrackRequested, this,
            [&](int id, bool v) { requests << QString("solo %1 %2").arg(id).arg(v); });
    connect(tracks, &MixerTracksModel::panTrackRequested, this,
            [&](int id, double v) { requests << QString("pan %1 %2").arg(id).arg(v); });
    connect(tracks, &MixerTracksModel::volumeTrackRequested, this,
            [&](int id, double v) { requests << QString("volume %1 %2").arg(id).arg(v, 0, 'f', 4); });
    connect(tracks, &MixerTracksModel::instrumentTrackRequested, this,
            [&](int id, int v) { requests << QString("instrument %1 %2").arg(id).arg(v); });

    // One attempt to write: the role and value, whether setData should accept it, and the request
    // it should raise, with an empty string for none.
    struct Row {
      int role;
      QVariant value;
      bool stored;
      QString request;
    };
    const QModelIndex piano = tracks->index(0);
    const std::vector<Row> rows = {
        {MixerTracksModel::IsMutedRole, true, true, "mute 0 1"},
        {MixerTracksModel::IsSoloRole, true, true, "solo 0 1"},
        {MixerTracksModel::VolumeScaledDbRole, 1.0, true, "volume 0 1.0000"},
        {MixerTracksModel::PanRole, -0.5, true, "pan 0 -0.5"},
        {MixerTracksModel::EnableMuteRole, false, true, ""},
        {MixerTracksModel::EnableSoloRole, false, true, ""},
        {MixerTracksModel::InstrumentRole, 40, true, "instrument 0 40"},
        {MixerTracksModel::NameRole, QString("Keys"), true, ""},
        {MixerTracksModel::InstrumentModelRole, QVariant(), false, ""},
        {Qt::DisplayRole, QString("x"), false, ""},
    };
    // A stored value must read back unchanged, and a refused one must raise no request. Only mute,
    // solo, volume, pan and instrument concern the player; the enable flags and the name stay in
    // the model.
    for (const Row& row : rows) {
      requests.clear();
      QCOMPARE(tracks->setData(piano, row.value, row.role), row.stored);
      QCOMPARE(requests, row.request.isEmpty() ? QStringList{} : QStringList{row.request});
      if (row.stored) QCOMPARE(tracks->data(piano, row.role), row.value);
    }
    QVERIFY(tracks->data(piano, MixerTracksModel::InstrumentModelRole).value<StringValueListModel*>() != nullptr);
    QVERIFY(!tracks->data(piano, Qt::DisplayRole).isValid());

    // Section roles.
    QCOMPARE(sections->data(sections->index(0), MixerModel::NameRole).toString(), QString("Instruments"));
    QCOMPARE(sections->data(sections->index(0), MixerModel::TracksModelRole).value<const MixerTracksModel*>(),
             static_cast<const MixerTracksModel*>(tracks));
    // The track list and the tooltip are fixed once the section exists, while its name can be
    // changed.
    QCOMPARE(sections->setData(sections->index(0), QVariant(), MixerModel::TracksModelRole), false);
    QCOMPARE(sections->setData(sections->index(0), QString("t"), MixerModel::TooltipRole), false);
    QCOMPARE(sections->setData(sections->index(0), QString("Band"), MixerModel::NameRole), true);

    // Indexes outside the lists: nothing given, nothing stored, nothing requested.
    requests.clear();
    // These are an empty index, the rows just before the first and just after the last, and a
    // second column in a list that has one.
    const QModelIndex badTracks[] = {QModelIndex(), tracks->index(-1), tracks->index(tracks->rowCount()),
                                     tracks->index(0, 1)};
    for (const QModelIndex& index : badTracks) {
      QVERIFY(!tracks->data(index, MixerTracksModel::NameRole).isValid());
      QVERIFY(!tracks->setData(index, true, MixerTracksModel::IsMutedRole));
    }
    const QModelIndex badSections[] = {QModelIndex(), sections->index(-1), sections->index(sections->rowCount()),
                                       sections->index(0, 1)};
    for (const QModelIndex& index : badSections) {
      QVERIFY(!sections->data(index, MixerModel::NameRole).isValid());
      QVERIFY(!sections->setData(index, true, MixerModel::IsMutedRole));
    }
    QCOMPARE(requests, QStringList{});
  }

  void aNewTrackItemHasItsDefaults() {
    ridu::qt::MixerTrackItem item;
    // -1 stands for no track, since 0 is a real track id, the piano's in the demo table.
    QCOMPARE(item.trackId, -1);
    QCOMPARE(item.volumeScaledDb, 1.0f);
    QCOMPARE(item.pan, 0.0f);
    QCOMPARE(item.instrument, 0);
    QVERIFY(item.enableMute && item.enableSolo && !item.isMuted && !item.isSolo);
    QVERIFY(item.instrumentModel == nullptr);
  }

  // --- Lifetime: the panel never shows a deleted model ---

  void resetReplacesTheModelAndTheOldOneGoesLater() {
    OpenMixer(kDemoTable);
    QPointer<MixerModel> first = Shown();
    QVERIFY(first);
    // Gives the reset something to undo.
    Emit(TrackRows(Panel()).value("Piano"), "muteClicked");
    QVERIFY(QMetaObject::invokeMethod(Panel(), "resetMixerClicked"));
    QCOMPARE(PlayerCalls({"ResetMixerToDefaultSettings"}), QStringList{"ResetMixerToDefaultSettings"});
    // The old model is still alive at this point, so the new one cannot have taken its address and
    // the comparison is meaningful.
    QVERIFY(Shown() != first.data());
    QCOMPARE(Shown(), mixer_->GetMixerModel());
    QVERIFY(first);  // still there until the event loop deletes it
    // Runs the deferred deletion; the panel has to show the new model already, or it would be left
    // pointing at a deleted one.
    test_support::FlushDeletes();
    QVERIFY(!first);
    // The reset brought back the starting table, in which the piano is not muted.
    QCOMPARE(TrackRows(Panel()).value("Piano")->property("muted").toBool(), false);
    // The new rows work.
    Emit(TrackRows(Panel()).value("Guitar"), "muteClicked");
    // The first entry is the piano's click from before the reset. One entry for the guitar shows
    // that the new rows are connected once.
    QCOMPARE(PlayerCalls({"SetTrackIsMuted"}), (QStringList{"SetTrackIsMuted 0 1", "SetTrackIsMuted 1 1"}));
  }

  void aControllerLeavesThePanelEmptyOrToItsSuccessor() {
    OpenMixer(kDemoTable);
    QPointer<MixerModel> first = Shown();
    // The successor shows its model first; the first controller's end leaves it alone.
    auto second = std::make_unique<MixerControllerPL>(Panel(), rig_.engine.get(), player_, settings_);
    QCOMPARE(Shown(), second->GetMixerModel());
    // The first controller must clear the panel only if the panel still shows its own model, which
    // is no longer so.
    mixer_.reset();
    QCOMPARE(Shown(), second->GetMixerModel());
    test_support::FlushDeletes();
    // Its model is deleted even though the panel has moved on to another.
    QVERIFY(!first);
    QCOMPARE(TrackRows(Panel()).size(), 5);
    // The last one takes its model with it.
    second.reset();
    QCOMPARE(Shown(), nullptr);
    test_support::FlushDeletes();
    // The panel's property is null before the row items are gone, so deletions are flushed before
    // counting.
    QCOMPARE(TrackRows(Panel()).size(), 0);
  }

  void aPlayerOfAnotherKindLeavesTheControllerInert() {
    OpenMixer(kDemoTable);
    QVERIFY(Shown() != nullptr);
    // A player without the kind of interface the mixer works with; the controller then has no
    // tracks to build a model from.
    auto other = std::make_shared<main_test::RecordingInterface>(
        rig_.data->ShowFolder().string(), rig_.factory->playerDataDirectory().toStdString(), rig_.factory->rig.Options(),
        rig_.factory->log);
    auto inert = std::make_unique<MixerControllerPL>(Panel(), rig_.engine.get(), other, settings_);
    QVERIFY(inert->IsInert());
    // The first controller's model was on show until now. The inert one must take it away, as it
    // belongs to a different player.
    QCOMPARE(Shown(), nullptr);
    mixer_.reset();
    test_support::FlushDeletes();
    QCOMPARE(TrackRows(Panel()).size(), 0);
    // The panel's buttons and the slots can still be used. They must do nothing, and the test
    // passes if none of these calls fails.
    QVERIFY(QMetaObject::invokeMethod(Panel(), "resetMixerClicked"));
    inert->muteSectionRequested_(0, true);
    inert.reset();
    other.reset();
  }

  void playerFailuresInSlotsAreCaught() {
    OpenMixer(kDemoTable);
    // An exception must not leave a slot that Qt calls, so failures end as lines on the error
    // stream, which is captured here.
    test_support::CerrCapture cerr;
    player_->throwOn = "SetTrackIsMuted";
    Emit(TrackRows(Panel()).value("Piano"), "muteClicked");
    // The section would mute four tracks, but the first refusal ends the request, so it adds one
    // line and not four.
    QVERIFY(QMetaObject::invokeMethod(ItemsNamed(Panel(), "mixerSection").value(0), "muteSectionClicked"));
    // From here on the failures come from the missing id alone, as std::out_of_range from the
    // table lookup.
    player_->throwOn.clear();
    // The song changed underneath: the panel's ids are stale.
    player_->table.erase(2);
    QQuickItem* bass = TrackRows(Panel()).value("Bass");
    Emit(bass, "soloClicked");
    QVERIFY(QMetaObject::invokeMethod(bass, "panSet", Q_ARG(double, 0.5)));
    QVERIFY(QMetaObject::invokeMethod(bass, "volumeSet", Q_ARG(double, 0.5)));
    QVERIFY(QMetaObject::invokeMethod(bass, "instrumentSet", Q_ARG(int, 3)));
    const QStringList lines = cerr.Text().split('\n', Qt::SkipEmptyParts);
    // One line for each of the six requests: the row mute, the section mute, then solo, pan,
    // volume and instrument for the missing bass.
    QCOMPARE(lines.size(), 6);
    for (const QString& line : lines) QVERIFY2(line.startsWith("Mixer: "), qPrintable(line));
  }

  // --- Through the main window, over the product's player ---

  void eventFifteenBuildsTheMixerOfEachSongAndReloads() {
    for (int load = 0; load < 2; ++load) {
      // A second load over the same engine: the panel of the first window must not matter.
      main_.reset();
      test_support::FlushDeletes();
      OpenMain();
      // The mixer is built when the player's event arrives, some time after the window opens.
      QTRY_VERIFY(MainMixer() != nullptr);
      QQuickItem* panel = MainPanel();
      QCOMPARE(Shown(panel), MainMixer()->GetMixerModel());
      QCOMPARE(SectionTitles(panel), (QStringList{"Instruments", "Vocal Parts"}));
      QCOMPARE(TrackRows(panel).keys(), PlayerTrackNames());
      QQuickItem* drums = TrackRows(panel).value("Drum Kit")->property("instrumentBox").value<QQuickItem*>();
      QCOMPARE(drums->property("displayText").toString(), QString("Standard Drums"));

      // Each song change builds a new mixer; the old model goes once the panel has let go of it.
      for (const char* title : {"Opening Number", "Ballad"}) {
        // Taken before the song change. The pointer turns null by itself when the old model is
        // deleted, which the test waits for below.
        QPointer<MixerModel> before = MainMixer()->GetMixerModel();
        QVERIFY(QMetaObject::invokeMethod(main_->MainWindow(), "nextSong"));
        QTRY_COMPARE(main_->MainWindow()->property("songTitle").toString(), QString(title));
        // Waiting for the title is not enough: the mixer follows from its own event, and the old
        // model disappears later still.
        QTRY_VERIFY(!before);
        QVERIFY(MainMixer() != nullptr);
        QCOMPARE(Shown(panel), MainMixer()->GetMixerModel());
        QCOMPARE(TrackRows(panel).keys(), PlayerTrackNames());
      }
      // Reset through the panel.
      QPointer<MixerModel> before = MainMixer()->GetMixerModel();
      QVERIFY(QMetaObject::invokeMethod(panel, "resetMixerClicked"));
      QTRY_VERIFY(!before);
      QCOMPARE(Shown(panel), MainMixer()->GetMixerModel());
    }
  }

  void aFailedRebuildEmptiesThePanel() {
    std::atomic<bool> fail{false};
    // Must be in place before OpenMain(), which makes the player. The lambda holds a reference to
    // the flag, as the player does.
    rig_.factory->makePlayer = [&](const std::string& show, const std::string& data, ridu::PlayerOptions options) {
      return std::make_unique<FailingPlayer>(show, data, std::move(options), fail);
    };
    OpenMain();
    QTRY_VERIFY(MainMixer() != nullptr);
    test_support::CerrCapture cerr;
    // Raised only after the first mixer exists, so the failure strikes in the middle of a rebuild.
    fail = true;
    QVERIFY(QMetaObject::invokeMethod(main_->MainWindow(), "nextSong"));
    // After the failure there is no controller at all, and the panel is empty instead of showing
    // the previous song's tracks.
    QTRY_VERIFY(main_->GetMixerController() == nullptr);
    QCOMPARE(Shown(MainPanel()), nullptr);
    test_support::FlushDeletes();
    QCOMPARE(TrackRows(MainPanel()).size(), 0);
    QVERIFY2(cerr.Text().contains("The mixer could not be rebuilt for the new song: the song is gone"),
             qPrintable(cerr.Text()));
    // The next song brings it back.
    fail = false;
    QVERIFY(QMetaObject::invokeMethod(main_->MainWindow(), "nextSong"));
    QTRY_VERIFY(main_->GetMixerController() != nullptr);
    QCOMPARE(TrackRows(MainPanel()).size(), 5);
    // The player refers to `fail`: it goes before the flag does.
    main_.reset();
    test_support::FlushDeletes();
  }

  void mutingPianoThenResetReachesTheSink() {
    // Chosen before the player is made, so that its output goes to the recording that NoteOnsOn()
    // reads.
    rig_.factory->recordSink = true;
    OpenMain();
    auto* window = qobject_cast<QQuickWindow*>(main_->MainWindow());
    // Real mouse clicks follow, and they need the window to be on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(MainMixer() != nullptr);
    auto* player = dynamic_cast<PalladoInterface*>(main_->GetPlayer().get());
    QVERIFY(player != nullptr);
    QQuickItem* piano = TrackRows(MainPanel()).value("Piano");
    QVERIFY(piano != nullptr);
    // Searched for within the piano's row, because each row has a button of this name.
    QQuickItem* mute = ItemsNamed(piano, "muteButton").value(0);
    QVERIFY(mute != nullptr);

    // Muted while playing: the piano's sounding notes end and no new ones follow; the others play on.
    player->Play();
    // Time is driven by hand: playback moves forward by the pulses given here, which keeps the
    // counts independent of the machine's speed.
    rig_.factory->clock->Pulse(100);
    ClickItem(window, mute);
    QTRY_VERIFY(player->GetTrackIsMuted(0));
    QTRY_COMPARE(mute->property("checked").toBool(), true);
    rig_.factory->clock->Pulse(8);  // what the buffers held before the mute
    // Drops the notes from before the mute, so the counts below cover only the next 150 pulses.
    rig_.factory->recording->Clear();
    rig_.factory->clock->Pulse(150);
    QCOMPARE(NoteOnsOn(0), 0);
    // Without this the silence on channel 0 would prove little, since a stopped song is silent
    // too.
    QVERIFY(NoteOnsOn(1) > 0);

    // Reset Mixer: the song's own mix, piano included, is heard again.
    QQuickItem* reset = ItemsNamed(MainPanel(), "resetMixerButton").value(0);
    QVERIFY(reset != nullptr);
    ClickItem(window, reset);
    QTRY_VERIFY(!player->GetTrackIsMuted(0));
    // The reset has replaced the rows, so the piano's button is looked up anew on each try; the
    // old pointer may be gone.
    QTRY_COMPARE(ItemsNamed(TrackRows(MainPanel()).value("Piano"), "muteButton").value(0)->property("checked").toBool(),
                 false);
    rig_.factory->clock->Pulse(8);
    // Again only what follows is counted, so the notes found on channel 0 were played after the
    // reset.
    rig_.factory->recording->Clear();
    rig_.factory->clock->Pulse(150);
    QVERIFY(NoteOnsOn(0) > 0);
    player->Stop();
  }
};

QTEST_MAIN(MainMixerTest)
#include "tst_main_mixer.moc"
