// The timeline's costs over the dense show (one song of --bars bars of 4/4, default 400) with --events changelog
// events (default ~200: markers, vamps, repeats, cuts, skips, caesuras, tempo scales, transpositions, clicks)
// added through the changelog editor, in the real main window on the offscreen platform with the null
// scene-graph back-end, its player the engine's test player on the manual clock. Then the same for the demo
// show's song 1, for scale.
//
// Figures:
//   - TimelineController::Refresh wall time, p50 and p99 over --refreshes rebuilds (deferred deletions flushed
//     after each, outside the timing), and the QML objects the last rebuild made (event items and bar lines that
//     were not there before it).
//   - One zoom step (the QML scale written: ViewScaleChanged_ on every item, label thinning): p50, p99.
//   - An add through EditController::onRiduMakeEvent up to the rebuilt views (each followed by an undo, not
//     timed): p50, p99.
//   - After refresh 10 and after the last: live item controllers against QML children of the row items, bar
//     controllers against bar-region children (equal, or the program fails), and the resident memory between.
//     Before each of the two readings the JavaScript heap is collected and deferred deletions are flushed: the
//     collector runs when its own thresholds say, so an uncollected heap moves the reading by some megabytes
//     either way from one refresh to the next, and the figure is meant to show what the timeline keeps. Beside
//     it, the bytes the C++ heap holds in use at the same two points (glibc's count): resident memory that grows
//     while this stays is memory the allocator or the JavaScript engine keeps for reuse, not objects kept.
//
// Usage: timeline_bench [--bars N] [--events N] [--refreshes N]

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dense_show.h"
#include "editing/bar_controller.h"
#include "editing/bars_beats_view_controller.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "editing/ridu_event_controller.h"
#include "editing/timeline_controller.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/cl_editor.h"
#include "show_manager.h"
#include "test_support.h"  // also imports the compiled-in QML modules

namespace {

struct Options {
  int bars = 400;
  int events = 200;
  int refreshes = 100;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bars") == 0) options.bars = std::max(8, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--events") == 0) options.events = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--refreshes") == 0) options.refreshes = std::max(11, std::atoi(argv[i + 1]));
  }
  return options;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[index];
}

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Memory {
  long residentKb = 0;
  long heapInUseKb = 0;
};

// Resident memory and the heap's bytes in use once the engine's garbage is collected and what that deleted
// later is gone.
Memory SettledMemory(QObject* qmlObject) {
  if (QQmlEngine* engine = qmlEngine(qmlObject)) engine->collectGarbage();
  test_support::FlushDeletes();
  QCoreApplication::processEvents();
  test_support::FlushDeletes();
  return {ResidentKb(), static_cast<long>(mallinfo2().uordblks / 1024)};
}

template <typename Controller>
std::set<QObject*> QmlObjects(const std::vector<Controller*>& controllers) {
  std::set<QObject*> objects;
  for (const Controller* controller : controllers) objects.insert(controller->GetQmlObject());
  return objects;
}

size_t CountNew(const std::set<QObject*>& now, const std::set<QObject*>& before) {
  return static_cast<size_t>(std::count_if(now.begin(), now.end(), [&](QObject* o) { return before.count(o) == 0; }));
}

struct Counts {
  size_t itemControllers = 0;
  size_t rowChildren = 0;
  size_t barControllers = 0;
  size_t barChildren = 0;
};

Counts Count(ridu::qt::TimelineController& timeline) {
  Counts counts;
  counts.itemControllers = timeline.AllItems().size();
  QObject* item = timeline.GetQmlObject();
  for (const char* row : {"keyMarkersBar", "tempoMarkersBar", "meterMarkersBar", "markersBar", "editsBar",
                          "sfxBar", "ambientSfxBar"}) {
    auto* rowItem = qobject_cast<QQuickItem*>(item->property(row).value<QObject*>());
    counts.rowChildren += rowItem->childItems().size();
  }
  counts.barControllers = timeline.BarsView()->LineCount();
  auto* bars = qobject_cast<QQuickItem*>(item->property("barsRegion").value<QObject*>());
  counts.barChildren = bars->childItems().size() - 3;  // less the three audio areas
  return counts;
}

// Adds `count` events spread over the song through the editor, then lets the views catch up once.
void AddEvents(ridu::qt::MusicalMainController& controller, int bars, int count) {
  CL::Editor* editor = controller.GetShowManager()->GetEditor();
  const uint32_t bar = 4 * midi_timing::kTicksPerQuarter;
  const uint32_t songBars = static_cast<uint32_t>(bars);
  int added = 0;
  for (uint32_t i = 0; added < count && i < songBars - 2; ++i) {
    const uint32_t at = i * bar;
    try {
      switch (i % 9) {
        case 0: editor->AddEvent(CL::Marker(at, "M" + std::to_string(i), "")); break;
        case 1: editor->AddEvent(CL::Vamp(at, at + bar, "", 2)); break;
        case 2: editor->AddEvent(CL::Caesura(at, "", 1)); break;
        case 3: editor->AddEvent(CL::Transpose(at, at + bar, "", 1)); break;
        case 4: editor->AddEvent(CL::TempoScale(at, at + bar, "", 1.1)); break;
        case 5: editor->AddEvent(CL::Click(at, at + bar, "", 8)); break;
        case 6: editor->AddEvent(CL::Repeat(at, at + bar, "", 1)); break;
        case 7: editor->AddEvent(CL::Marker(at + bar / 2, "N" + std::to_string(i), "")); break;
        default: editor->AddEvent(CL::Fermata(at, at + bar, "", 0)); break;
      }
      ++added;
    } catch (const std::exception&) {
      // A refused event is left out; the next bar gets the next kind.
    }
  }
  controller.GetEditController()->RefreshAfterEdit_({});
  test_support::FlushDeletes();
}

struct Figures {
  std::vector<double> refreshMs;
  std::vector<double> zoomMs;
  std::vector<double> addMs;
  size_t itemsMade = 0;
  size_t linesMade = 0;
  Counts at10;
  Counts atEnd;
  Memory at10Memory;
  Memory atEndMemory;
};

Figures Measure(ridu::qt::MusicalMainController& controller, int refreshes, bool adds) {
  Figures figures;
  ridu::qt::TimelineController& timeline = *controller.GetTimelineController();
  QElapsedTimer clock;
  for (int i = 1; i <= refreshes; ++i) {
    const std::set<QObject*> itemsBefore = QmlObjects(timeline.AllItems());
    const std::set<QObject*> linesBefore = QmlObjects(timeline.BarsView()->Lines());
    clock.start();
    timeline.Refresh();
    figures.refreshMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    // The old objects are deleted later, after this count: a new one cannot take an old one's address.
    figures.itemsMade = CountNew(QmlObjects(timeline.AllItems()), itemsBefore);
    figures.linesMade = CountNew(QmlObjects(timeline.BarsView()->Lines()), linesBefore);
    test_support::FlushDeletes();
    QCoreApplication::processEvents();
    if (i == 10) {
      figures.at10 = Count(timeline);
      figures.at10Memory = SettledMemory(timeline.GetQmlObject());
    }
  }
  figures.atEnd = Count(timeline);
  figures.atEndMemory = SettledMemory(timeline.GetQmlObject());

  QObject* item = timeline.GetQmlObject();
  const double scales[] = {1.2, 0.8, 2.0, 0.6, 1.0};
  for (int i = 0; i < 50; ++i) {
    clock.start();
    item->setProperty("viewScale", scales[i % 5]);
    figures.zoomMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    QCoreApplication::processEvents();
  }

  if (adds) {
    ridu::qt::EditController& edit = *controller.GetEditController();
    for (int i = 0; i < 20; ++i) {
      clock.start();
      edit.onRiduMakeEvent(CL::Marker(static_cast<uint32_t>(i) * 480 + 240, "Bench", ""));
      figures.addMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
      edit.UndoRequested();
      test_support::FlushDeletes();
    }
  }
  return figures;
}

// figurePrefix: when given, the figures also go out as "figure <prefix>_<name> <value>" lines for scripts/bench.
bool Report(const char* title, const Figures& f, const char* figurePrefix = nullptr) {
  std::printf("%s\n", title);
  std::printf("  refresh: p50 %.2f ms, p99 %.2f ms over %zu; QML objects made by a refresh %zu (%zu items, %zu lines)\n",
              Percentile(f.refreshMs, 0.5), Percentile(f.refreshMs, 0.99), f.refreshMs.size(), f.itemsMade + f.linesMade,
              f.itemsMade, f.linesMade);
  std::printf("  zoom step: p50 %.2f ms, p99 %.2f ms\n", Percentile(f.zoomMs, 0.5), Percentile(f.zoomMs, 0.99));
  if (!f.addMs.empty()) {
    std::printf("  add through the edit controller: p50 %.2f ms, p99 %.2f ms\n", Percentile(f.addMs, 0.5),
                Percentile(f.addMs, 0.99));
  }
  std::printf("  after refresh 10: %zu item controllers, %zu row children, %zu bar lines, %zu bar children\n",
              f.at10.itemControllers, f.at10.rowChildren, f.at10.barControllers, f.at10.barChildren);
  std::printf("  after refresh %zu: %zu item controllers, %zu row children, %zu bar lines, %zu bar children\n",
              f.refreshMs.size(), f.atEnd.itemControllers, f.atEnd.rowChildren, f.atEnd.barControllers,
              f.atEnd.barChildren);
  std::printf("  resident memory: %ld kB after refresh 10, %ld kB after the last (%+ld kB)\n",
              f.at10Memory.residentKb, f.atEndMemory.residentKb, f.atEndMemory.residentKb - f.at10Memory.residentKb);
  std::printf("  heap in use: %ld kB after refresh 10, %ld kB after the last (%+ld kB)\n", f.at10Memory.heapInUseKb,
              f.atEndMemory.heapInUseKb, f.atEndMemory.heapInUseKb - f.at10Memory.heapInUseKb);
  const bool equal = f.at10.itemControllers == f.at10.rowChildren && f.atEnd.itemControllers == f.atEnd.rowChildren &&
                     f.at10.barControllers == f.at10.barChildren && f.atEnd.barControllers == f.atEnd.barChildren &&
                     f.at10.itemControllers == f.atEnd.itemControllers;
  if (!equal) std::printf("  FAILED: item and QML child counts differ\n");
  if (figurePrefix != nullptr) {
    std::printf("figure %s_refresh_p99_ms %.3f\n", figurePrefix, Percentile(f.refreshMs, 0.99));
    std::printf("figure %s_zoom_p99_ms %.3f\n", figurePrefix, Percentile(f.zoomMs, 0.99));
    if (!f.addMs.empty()) std::printf("figure %s_add_p99_ms %.3f\n", figurePrefix, Percentile(f.addMs, 0.99));
    std::printf("figure %s_count_mismatches %d\n", figurePrefix, equal ? 0 : 1);
    std::printf("figure %s_rss_growth_kb %ld\n", figurePrefix, f.atEndMemory.residentKb - f.at10Memory.residentKb);
  }
  return equal;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const Options options = ParseOptions(argc, argv);
  bool ok = true;
  {
    main_test::DemoData data;
    auto factory = std::make_unique<main_test::TestFactory>();
    midi_timing::CreateDenseShow(factory->appDataDirectory(), 120.0, options.bars);
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath("qrc:/qt/qml");
    auto controller = std::make_unique<ridu::qt::MusicalMainController>(engine.get(), factory.get());
    QCoreApplication::processEvents();
    AddEvents(*controller, options.bars, options.events);
    std::printf("Dense show: %d bars, %zu events in the song\n", options.bars,
                controller->GetEditController()->GetEditModel().GetPanelEvents().size() +
                    controller->GetEditController()->GetEditModel().GetMarkerList().size());
    ok = Report("Dense show", Measure(*controller, options.refreshes, true), "timeline") && ok;
    controller.reset();
    engine.reset();
    test_support::FlushDeletes();
  }
  {
    main_test::DemoData data;
    auto factory = std::make_unique<main_test::TestFactory>();
    data.Create(*factory);
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath("qrc:/qt/qml");
    auto controller = std::make_unique<ridu::qt::MusicalMainController>(engine.get(), factory.get());
    QCoreApplication::processEvents();
    ok = Report("Demo show, song 1", Measure(*controller, options.refreshes, false)) && ok;
    controller.reset();
    engine.reset();
    test_support::FlushDeletes();
  }
  return ok ? 0 : 1;
}
