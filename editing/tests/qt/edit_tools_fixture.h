#pragma once

// What the editing tests share: the main window over the demo show, its edit controller and timeline, and the
// steps a user takes in a tool window.

#include <QtCore/QPointer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_controller.h"
#include "editing/bar_list_model.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "editing/event_list_controller.h"
#include "editing/ridu_event_controller.h"
#include "editing/song_list_controller.h"
#include "editing/span_tool_controller.h"
#include "editing/timeline_controller.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/cl_song_log.h"
#include "show_manager.h"
#include "test_support.h"
#include "test_support/message_trap.h"

using ridu::qt::EditController;
using ridu::qt::EditToolController;
using ridu::qt::MusicalMainController;
using ridu::qt::RiduEventController;
using ToolSlot = MusicalMainController::ToolSlot;

namespace edit_tools_test {

inline constexpr uint32_t kBeat = 480;  // ticks of a quarter note in the demo show

inline uint32_t Bar(const char* song, const char* label) { return ridu_demo::DemoBarTick(song, label); }

// One span tool as the table tests drive it. Values are what the window's count field is given ("" for none);
// expected values are what the event stores (tempo: the percent).
struct ToolCase {
  const char* name;
  uint8_t code;
  ToolSlot slot;
  void (MusicalMainController::*button)(int, int);
  const char* createTitle;
  const char* editTitle;
  const char* newText;
  int newValue;
  const char* newShown;
  const char* changeText;
  int changeValue;
};

inline const std::vector<ToolCase>& Cases() {
  static const std::vector<ToolCase> cases = {
      {"vamp", codes::kVamp, ToolSlot::kVamp, &MusicalMainController::onVampButton, "Create Vamp", "Edit Vamp", "abc",
       0, "\u221E", "4", 4},
      {"repeat", codes::kRepeat, ToolSlot::kRepeat, &MusicalMainController::onRepeatButton, "Create Repeat",
       "Edit Repeat", "501", 500, "500", "0", 1},
      {"transpose", codes::kTranspose, ToolSlot::kTranspose, &MusicalMainController::onTransposeButton,
       "Transpose Key", "Edit Transposition", "6", 6, "6", "-6", -6},
      {"tempo", codes::kTempoScale, ToolSlot::kTempo, &MusicalMainController::onTempoButton, "Scale Tempo",
       "Edit Tempo Scale", "75", 75, "75", "53", 53},
      {"click", codes::kClick, ToolSlot::kClick, &MusicalMainController::onClickButton, "Change Click Resolution",
       "Edit Click Resolution", "", 0, "", "", 0},
      {"cut", codes::kCut, ToolSlot::kCut, &MusicalMainController::onCutButton, "Create Cut", "Edit Cut", "", 0, "",
       "", 0},
      {"skip", codes::kFermata, ToolSlot::kSkip, &MusicalMainController::onSkipButton, "Create Skip", "Edit Skip", "",
       0, "", "", 0},
  };
  return cases;
}

inline const ToolCase& CaseNamed(const QString& name) {
  for (const ToolCase& c : Cases()) {
    if (name == c.name) return c;
  }
  throw std::out_of_range("no tool case " + name.toStdString());
}

// The value an event stores, as the window shows it.
inline int StoredValue(const cmn::RiduEvent& event) {
  return event.code() == codes::kTempoScale ? static_cast<int>(std::lround(event.float_value() * 100.0))
                                            : event.int_value();
}

inline QObject* Child(QObject* root, const char* name) {
  return root == nullptr ? nullptr : root->findChild<QObject*>(name);
}

inline QString Text(QObject* window, const char* picker) {
  return Child(window, picker)->property("displayText").toString();
}

inline std::vector<RiduEventController*> ItemsOfCode(ridu::qt::TimelineController& timeline, uint8_t code) {
  std::vector<RiduEventController*> found;
  for (RiduEventController* item : timeline.AllItems()) {
    if (item->GetEvent() != nullptr && item->GetEvent()->code() == code) found.push_back(item);
  }
  return found;
}

}  // namespace edit_tools_test

using namespace edit_tools_test;

// The main window over the demo show on the recording player, with helpers that drive the edit controller and the
// tool windows as a user does. Tests derive from it and call InitRig() and CleanupRig() from init() and cleanup().
class EditToolsFixture : public QObject {
 protected:
  main_test::WindowRig<> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  std::unique_ptr<test_support::MessageTrap> warnings_;

  MusicalMainController& Open() {
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    return *controller_;
  }
  // Rebuilds the rig over the demo with song 3 starting half a beat into its bar 1.
  void UseBetweenBeatsShow() {
    rig_.Close();
    rig_.data = std::make_unique<main_test::DemoData>();
    rig_.factory = std::make_unique<main_test::TestFactory>();
    ridu_demo::DemoOptions options;
    options.song3StartsBetweenBeats = true;
    rig_.data->Create(*rig_.factory, options);
    rig_.engine = std::make_unique<QQmlApplicationEngine>();
    rig_.engine->addImportPath("qrc:/qt/qml");
  }
  EditController& Edit() { return *controller_->GetEditController(); }
  ridu::qt::TimelineController& Timeline() { return *controller_->GetTimelineController(); }
  CL::Editor& Editor() { return *controller_->GetShowManager()->GetEditor(); }
  int Reloads() const { return rig_.factory->log->Count("LoadNewChangeLog"); }
  QString DialogTitle() {
    auto* dialog = controller_->CurrentDialog();
    return dialog != nullptr ? dialog->GetQmlObject()->property("title").toString() : QString();
  }
  QString DialogText() {
    auto* dialog = controller_->CurrentDialog();
    return dialog != nullptr ? dialog->GetQmlObject()->property("text").toString() : QString();
  }

  void LoadSong(const std::string& song) {
    Edit().GetSongList()->GetQmlObject()->setProperty("currentIndex", std::stoi(song) - 1);
    QTRY_COMPARE(Edit().GetEditModel().GetSongNumber(), song);
  }

  // The stored event with that id in the edited song; null when there is none.
  const cmn::RiduEvent* Stored(const std::string& id) {
    const auto found = Editor().GetSelectedSongLog()->FindById(id);
    return found.empty() ? nullptr : found.front();
  }
  // The edit model's copy of that event, as the Edit button hands it on.
  cmn::RiduEvent* PanelEvent(const std::string& id) {
    for (const auto& event : Edit().GetEditModel().GetPanelEvents()) {
      if (event->EventId() == id) return event.get();
    }
    return nullptr;
  }

  QObject* ToolWindow(ToolSlot slot) {
    EditToolController* tool = controller_->GetTool(slot);
    return tool != nullptr ? tool->GetQmlObject() : nullptr;
  }

  // The user picks a bar row and a beat position in the in (or out) pickers.
  static void Pick(QObject* window, bool in, int row, int beatIndex) {
    QObject* panel = Child(window, "barAndBeatPanel");
    Child(window, in ? "inBarInput" : "outBarInput")->setProperty("currentIndex", row);
    QMetaObject::invokeMethod(panel, in ? "inBeatInputUpdateRequest" : "outBeatInputUpdateRequest",
                              Q_ARG(QVariant, QVariant(row)));
    Child(window, in ? "inBeatInput" : "outBeatInput")->setProperty("currentIndex", beatIndex);
  }

  static void SetValue(QObject* window, const ToolCase& tool, const char* text) {
    if (tool.code == codes::kClick) {
      // The last count the span offers.
      const int count = Child(window, "clickCountInput")->property("count").toInt();
      window->setProperty("clickCountIndex", count - 1);
    } else if (*text != '\0') {
      window->setProperty("value", QString::fromUtf8(text));
    }
  }

  static int ShownValue(QObject* window, const ToolCase& tool) {
    return tool.code == codes::kClick ? Text(window, "clickCountInput").toInt() : window->property("intValue").toInt();
  }

  static void PressOk(QObject* window) { QVERIFY(QMetaObject::invokeMethod(window, "ok")); }

  // The user presses a real key on the window, which takes the focus first.
  static void PressKey(QWindow* window, Qt::Key key) {
    window->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window);
    QTest::keyClick(window, key);
  }

  // Every event of the edited song, copied.
  std::vector<cmn::RiduEvent> SongEvents() {
    std::vector<cmn::RiduEvent> events;
    for (const cmn::RiduEvent* event : Editor().GetSelectedSongLog()->GetAllEvents()) events.push_back(*event);
    return events;
  }

  // A copy of the edited song's first event of the code, as the Edit button hands it on; none when there is none.
  std::optional<cmn::RiduEvent> FirstOfCode(uint8_t code) {
    for (const cmn::RiduEvent* event : Editor().GetSelectedSongLog()->GetAllEvents()) {
      if (event->code() == code) return *event;
    }
    return std::nullopt;
  }

  // Escape pressed on the open window of the tool in slot: the tool is released at once and its closing signal
  // (closingSignal, a SIGNAL() text) fires once; nothing reaches the show: no reload, no event added or changed,
  // no undo step, no dialog.
  void EscapeClosesWithoutAnEdit(ToolSlot slot, const char* closingSignal) {
    EditToolController* tool = controller_->GetTool(slot);
    QVERIFY(tool != nullptr);
    QPointer<QWindow> window = qobject_cast<QWindow*>(tool->GetQmlObject());
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QSignalSpy closing(tool, closingSignal);
    QVERIFY(closing.isValid());
    const std::vector<cmn::RiduEvent> events = SongEvents();
    const bool couldUndo = Editor().CanUndo();
    const int reloads = Reloads();
    PressKey(window, Qt::Key_Escape);
    if (QTest::currentTestFailed()) return;
    QVERIFY(controller_->GetTool(slot) == nullptr);
    QVERIFY(window.isNull() || !window->isVisible());
    test_support::FlushDeletes();
    QCOMPARE(closing.count(), 1);
    QVERIFY(window.isNull());
    QCOMPARE(Reloads(), reloads);
    QVERIFY(SongEvents() == events);
    QCOMPARE(Editor().CanUndo(), couldUndo);
    QVERIFY2(DialogTitle().isEmpty(), qPrintable(DialogText()));
  }

  void InitRig() {
    rig_.Open();
    warnings_ = std::make_unique<test_support::MessageTrap>();
  }

  void CleanupRig() {
    controller_.reset();
    test_support::FlushDeletes();
    QCOMPARE(warnings_->ConnectWarnings(), QStringList{});
    warnings_.reset();
    rig_.Close();
  }
};
