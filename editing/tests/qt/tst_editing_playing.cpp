// Edits while the product's player plays on its real-time clock, as the program runs it (the position polled on
// the player's own thread): an add, an undo, a redo and a drag through the main window's edit controller keep
// the music going from the place that is heard. Positions are compared with the clock's own pulses, counted on
// the bus, so that a machine too busy to keep time does not fail the test, and a pause, a halt or a jump does.

#include <QtCore/QCoreApplication>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo_show/demo_show.h"
#include "editing/edit_controller.h"
#include "main_product_support.h"
#include "musical_main_controller.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/cl_song_log.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "show_manager.h"
#include "test_support.h"

using ridu::qt::MusicalMainController;

namespace {

constexpr uint32_t kTicksPerClock = 20;  // 480 ticks per quarter note

uint32_t Bar(const char* label) { return ridu_demo::DemoBarTick("1", label); }

}  // namespace

class EditingPlayingTest : public QObject {
  Q_OBJECT

 private:
  using Step = std::function<void(MusicalMainController&)>;

  struct Reading {
    uint32_t tick = 0;
    int64_t pulses = 0;
  };

  main_test::WindowRig<main_test::ProductFactory> rig_;
  std::unique_ptr<MusicalMainController> controller_;
  std::atomic<int64_t> pulses_{0};

  Interface& Player() { return *controller_->GetShowManager()->GetInterface(); }

  // The shown tick with the pulse count, taken while no pulse completed: the tick is then that of the counted
  // pulse or of the one after it (a pulse's tick is shown before it has played).
  Reading Read() {
    Reading reading;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      reading.pulses = pulses_.load();
      Player().UpdateOnce();
      reading.tick = Player().GetTickIndex();
      if (pulses_.load() == reading.pulses) break;
    }
    return reading;
  }

  // Waits (at most ten seconds, serving the window's events) until the clock has pulsed count times since `since`.
  bool WaitForPulses(int64_t since, int64_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pulses_.load() < since + count) {
      if (std::chrono::steady_clock::now() > until) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  static const cmn::RiduEvent* MarkerA(MusicalMainController& controller) {
    return controller.GetShowManager()->GetEditor()->GetSelectedSongLog()->GetMarkers().front().get();
  }

  struct EditCase {
    const char* name;
    Step setUp;  // before Play; may be empty
    Step edit;   // three beats into bar 5, inside the repeat of bars 5-8
  };

  static const std::vector<EditCase>& Cases() {
    static const Step add = [](MusicalMainController& c) {
      QVERIFY(c.GetEditController()->onRiduMakeEvent(CL::Marker(Bar("3"), "C", "")));
    };
    static const Step undo = [](MusicalMainController& c) { c.GetEditController()->UndoRequested(); };
    static const std::vector<EditCase> cases = {
        {"add", {}, add},
        {"undo", add, undo},
        {"redo",
         [](MusicalMainController& c) {
           add(c);
           undo(c);
         },
         [](MusicalMainController& c) { c.GetEditController()->RedoRequested(); }},
        {"drag", {},
         [](MusicalMainController& c) {
           c.onRiduEditDragged(MarkerA(c), static_cast<int>(Bar("2")), static_cast<int>(Bar("2")), false, false);
         }},
    };
    return cases;
  }

 private slots:
  void init() {
    rig_.Open();
    rig_.factory->makePlayer = [](const std::string& show, const std::string& data,
                                  ridu::PlayerOptions options) -> std::unique_ptr<Interface> {
      options.clockFactory = nullptr;  // the program's real-time clock
      return std::make_unique<ridu::Pallado2Interface>(show, data, nullptr, std::move(options));
    };
    notify::callbackDispatcher.AddCallback(this, notify::names::statusPulse, [this](void*) { ++pulses_; });
    controller_ = std::make_unique<MusicalMainController>(rig_.engine.get(), rig_.factory.get());
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
  }

  void cleanup() {
    controller_.reset();
    notify::callbackDispatcher.RemoveCallbacksForTarget(this);
    QCoreApplication::processEvents();
    test_support::FlushDeletes();
    rig_.Close();
  }

  void anEditWhilePlayingPlaysOnFromTheHeardTick_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < Cases().size(); ++i) QTest::newRow(Cases()[i].name) << static_cast<int>(i);
  }

  void anEditWhilePlayingPlaysOnFromTheHeardTick() {
    QFETCH(int, index);
    const EditCase& c = Cases()[static_cast<size_t>(index)];
    if (c.setUp) c.setUp(*controller_);
    Player().Seek(Bar("5"));
    Player().Play();
    QVERIFY2(WaitForPulses(0, 72), "the clock did not start");  // three beats

    const Reading before = Read();
    c.edit(*controller_);
    const Reading after = Read();
    const int64_t expected = int64_t{before.tick} + (after.pulses - before.pulses) * kTicksPerClock;
    QVERIFY2(std::llabs(int64_t{after.tick} - expected) <= kTicksPerClock,
             qPrintable(QString("before %1 at pulse %2, after %3 at pulse %4")
                            .arg(before.tick)
                            .arg(before.pulses)
                            .arg(after.tick)
                            .arg(after.pulses)));
    Reading last = after;
    for (int reading = 0; reading < 10; ++reading) {
      QVERIFY2(WaitForPulses(last.pulses, 2), qPrintable(QString("halted after reading %1").arg(reading)));
      const Reading next = Read();
      QVERIFY2(next.tick > last.tick, qPrintable(QString("reading %1: %2, then %3").arg(reading).arg(last.tick).arg(next.tick)));
      last = next;
    }
    QVERIFY(Player().GetIsPlaying());
    QVERIFY(last.tick < Bar("7"));
    Player().Stop();
  }
};

QTEST_MAIN(EditingPlayingTest)
#include "tst_editing_playing.moc"
