// Player events to the main window, end to end: a sender thread plays the engine's position updater at twice
// its densest real rate and sends, every --period-ms (default 15 ms, twice the updater's 30 ms poll), one
// playhead event and one bar/beat event through notify::guiDispatcher, as the updater does. The updater sends a
// bar/beat at most once per poll, which is more often than a new beat every 32nd note at 240 bpm (62.5 ms), so
// a bar/beat at every send is at least twice the densest real rate of both kinds. The window is a real
// MusicalMainController over the demo show on the offscreen platform, its player the engine's test player on
// the manual clock (so no other events arrive).
//
// Figures:
//   - Engine-side cost of one send (the dispatcher calling the window's observer, PlayerEventCallback, which
//     copies the text and posts the display update): p50, p99 and max, per kind.
//   - Send-to-property latency: the sender stamps each bar/beat just before sending it; its bar number is the
//     event's sequence number. The window's "measure" property is watched through its change signal on the
//     GUI thread, so the latency ends when the property takes the new value. p50, p99, max; events never seen.
//   - GUI CPU per second: CPU time of the GUI thread (getrusage RUSAGE_THREAD) over wall time, while sending
//     and, for comparison, while idle; the whole process's CPU per second as well (rendering included).
//
// Usage: event_path_bench [--seconds S] [--period-ms P] [--warmup N]

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "event_path_probe.h"
#include "main_test_support.h"
#include "musical_main_controller.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "test_support.h"  // also imports the compiled-in QML modules

namespace {

using event_path::NowNs;

struct Options {
  double seconds = 10.0;
  double periodMs = 15.0;
  int warmup = 50;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--seconds") == 0 && hasValue) {
      options.seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--period-ms") == 0 && hasValue) {
      options.periodMs = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--warmup") == 0 && hasValue) {
      options.warmup = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "Usage: %s [--seconds S] [--period-ms P] [--warmup N]\n", argv[0]);
      std::exit(2);
    }
  }
  if (options.seconds <= 0 || options.periodMs <= 0 || options.warmup < 0) {
    std::fprintf(stderr, "Seconds and period must be positive, the warm-up not negative.\n");
    std::exit(2);
  }
  return options;
}

// CPU time in nanoseconds of the calling thread (RUSAGE_THREAD) or of the process (RUSAGE_SELF).
int64_t CpuNs(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto ns = [](const timeval& t) { return int64_t{t.tv_sec} * 1'000'000'000 + int64_t{t.tv_usec} * 1000; };
  return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// Value at fraction q of the sorted samples (nearest rank).
double Percentile(const std::vector<int64_t>& sorted, double q) {
  if (sorted.empty()) return 0;
  const size_t rank = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
  return static_cast<double>(sorted[std::min(rank, sorted.size() - 1)]);
}

void PrintSpread(const char* what, std::vector<int64_t> samples) {
  std::sort(samples.begin(), samples.end());
  if (samples.empty()) {
    std::printf("  %-34s no samples\n", what);
    return;
  }
  std::printf("  %-34s p50 %8.1f us   p99 %8.1f us   max %8.1f us   (%zu)\n", what, Percentile(samples, 0.5) / 1e3,
              Percentile(samples, 0.99) / 1e3, static_cast<double>(samples.back()) / 1e3, samples.size());
}

// Runs the event loop for the given time.
void Spin(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// "0012:03": the bar is the event's sequence number plus one, the beat cycles so that both parts change.
std::string BarBeatText(int sequence) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d", sequence + 1, sequence % 4 + 1);
  return text;
}

int Run(const Options& options) {
  main_test::DemoData data;
  auto factory = std::make_unique<main_test::TestFactory>();
  data.Create(*factory);
  auto engine = std::make_unique<QQmlApplicationEngine>();
  engine->addImportPath("qrc:/qt/qml");
  auto controller = std::make_unique<ridu::qt::MusicalMainController>(engine.get(), factory.get());
  // The opening's own events and the first frames.
  Spin(500);

  const int count = options.warmup + std::max(1, static_cast<int>(options.seconds * 1000.0 / options.periodMs));
  std::vector<std::atomic<int64_t>> sentNs(static_cast<size_t>(count));
  std::vector<int64_t> seenNs(static_cast<size_t>(count), 0);
  std::vector<int64_t> playheadCost(static_cast<size_t>(count), 0);
  std::vector<int64_t> barBeatCost(static_cast<size_t>(count), 0);
  int seen = 0;
  int stray = 0;
  QEventLoop waiting;
  event_path::PropertyProbe probe(controller->MainWindow(), "measure", [&](const QString& value, int64_t now) {
    const int sequence = value.toInt() - 1;
    if (sequence < 0 || sequence >= count || seenNs[static_cast<size_t>(sequence)] != 0) {
      ++stray;
      return;
    }
    seenNs[static_cast<size_t>(sequence)] = now;
    if (++seen == count) waiting.quit();
  });

  // Idle first: what the window costs when nothing is sent.
  const double idleSeconds = std::min(options.seconds, 2.0);
  int64_t wall0 = NowNs();
  int64_t gui0 = CpuNs(RUSAGE_THREAD);
  int64_t process0 = CpuNs(RUSAGE_SELF);
  Spin(static_cast<int>(idleSeconds * 1000));
  const double idleWall = static_cast<double>(NowNs() - wall0) / 1e9;
  const double idleGui = static_cast<double>(CpuNs(RUSAGE_THREAD) - gui0) / 1e9 / idleWall;
  const double idleProcess = static_cast<double>(CpuNs(RUSAGE_SELF) - process0) / 1e9 / idleWall;

  std::atomic<bool> senderDone{false};
  const auto period = std::chrono::nanoseconds(static_cast<int64_t>(options.periodMs * 1e6));
  wall0 = NowNs();
  gui0 = CpuNs(RUSAGE_THREAD);
  process0 = CpuNs(RUSAGE_SELF);
  std::thread sender([&] {
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      std::this_thread::sleep_until(next);
      next += period;
      // Prepared before the clock starts, as the updater prepares its text before sending.
      const std::string barBeat = BarBeatText(i);
      int64_t t0 = NowNs();
      notify::guiDispatcher.SendPlayhead(static_cast<uint32_t>(i) * 29);  // 15 ms at 240 bpm, 480 per quarter
      int64_t t1 = NowNs();
      playheadCost[static_cast<size_t>(i)] = t1 - t0;
      sentNs[static_cast<size_t>(i)].store(NowNs(), std::memory_order_release);
      t0 = NowNs();
      notify::guiDispatcher.SendBarBeat(barBeat);
      t1 = NowNs();
      barBeatCost[static_cast<size_t>(i)] = t1 - t0;
    }
    senderDone.store(true);
  });
  // Every event seen, or the sending time and two seconds more.
  QTimer::singleShot(static_cast<int>(static_cast<double>(count) * options.periodMs) + 2000, &waiting,
                     &QEventLoop::quit);
  waiting.exec();
  sender.join();
  const double wall = static_cast<double>(NowNs() - wall0) / 1e9;
  const double gui = static_cast<double>(CpuNs(RUSAGE_THREAD) - gui0) / 1e9 / wall;
  const double process = static_cast<double>(CpuNs(RUSAGE_SELF) - process0) / 1e9 / wall;

  std::vector<int64_t> latency;
  std::vector<int64_t> playhead;
  std::vector<int64_t> barBeat;
  int lost = 0;
  for (int i = options.warmup; i < count; ++i) {
    const size_t at = static_cast<size_t>(i);
    playhead.push_back(playheadCost[at]);
    barBeat.push_back(barBeatCost[at]);
    if (seenNs[at] == 0) {
      ++lost;
    } else {
      latency.push_back(seenNs[at] - sentNs[at].load(std::memory_order_acquire));
    }
  }

  const double rate = 1000.0 / options.periodMs;
  std::printf("Event path to the main window (%s platform), %d events of each kind after %d warm-up ones\n",
              qPrintable(QGuiApplication::platformName()), count - options.warmup, options.warmup);
  std::printf("  rates: playhead %.1f/s and bar/beat %.1f/s (every %.2f ms); the updater polls every 30 ms and a "
              "32nd note at 240 bpm lasts 62.5 ms\n",
              rate, rate, options.periodMs);
  std::printf("Engine side, one send through the dispatcher to PlayerEventCallback:\n");
  PrintSpread("playhead", std::move(playhead));
  PrintSpread("bar/beat", std::move(barBeat));
  std::printf("GUI thread, bar/beat send to the \"measure\" property:\n");
  PrintSpread("latency", std::move(latency));
  std::printf("  never seen: %d   seen twice or unknown: %d\n", lost, stray);
  std::printf("CPU per second of wall time:\n");
  std::printf("  sending: GUI thread %.1f ms/s, process %.1f ms/s (%.2f s)\n", gui * 1e3, process * 1e3, wall);
  std::printf("  idle:    GUI thread %.1f ms/s, process %.1f ms/s (%.2f s)\n", idleGui * 1e3, idleProcess * 1e3,
              idleWall);
  std::fflush(stdout);

  controller.reset();
  test_support::FlushDeletes();
  engine.reset();
  test_support::FlushDeletes();
  factory.reset();
  return lost == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "event_path_bench: %s\n", e.what());
    return 1;
  }
}
