/*
 * Watches one window from its first frame on and prints what the process spends on it, as lines of
 * key=value fields. Frame times are taken on the thread that swaps, in atomics, while the script
 * runs on the GUI thread. The first frame prints the start-up figures and queues the phases as
 * steps; each step ends by starting the next, until the last one calls the host's quit. A measured
 * phase is the difference between two samples of clock, CPU, frame count and threads. Waiting is
 * done with timers, so the event loop keeps drawing as usual.
 */
#include "window_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#include <dirent.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace window_probe {

namespace {

// Threads listed per phase: the most CPU first.
constexpr size_t kTopThreads = 16;
// A settled window is noticed up to this much late.
constexpr int kSettlePollMs = 100;

std::string Field(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// The busiest threads (value, "name/tid"), at most kTopThreads and none under `floor`, a line each:
// "thread <phase> <name/tid> <value>".
void PrintBusiest(const char* phase, std::vector<std::pair<double, std::string>> threads, double floor,
                  int decimals) {
  std::sort(threads.begin(), threads.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // The list is sorted, so the first thread under the floor ends it.
  for (size_t i = 0; i < threads.size() && i < kTopThreads && threads[i].first >= floor; ++i) {
    std::printf("thread %s %s %.*f\n", phase, threads[i].second.c_str(), decimals, threads[i].first);
  }
}

// CPU time of the main (GUI) thread so far, from its schedstat; far steadier than wall time on a loaded machine.
int64_t MainThreadCpuNs() {
  // On Linux the main thread's id equals the process id, and the first number in schedstat is its
  // time on the CPU in nanoseconds. If the file cannot be read the result is 0.
  std::ifstream stat("/proc/self/task/" + std::to_string(getpid()) + "/schedstat");
  int64_t ns = 0;
  stat >> ns;
  return ns;
}

int64_t ThisThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// Values from different processes on the same machine can be compared, which the start-up stamp
// passed through an exec depends on.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads words such as "idle=10 play=5 cycles=3" in any order. Keys that are absent keep the Script
// defaults, unknown ones are ignored, a repeated one takes its last value, and text that is no
// number counts as 0.
Script ParseScript(const std::string& text) {
  Script script;
  std::istringstream in(text);
  for (std::string field; in >> field;) {
    const size_t eq = field.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = field.substr(0, eq);
    const double value = std::atof(field.c_str() + eq + 1);
    if (key == "idle") script.idleSeconds = value;
    if (key == "play") script.playSeconds = value;
    if (key == "cycles") script.cycles = static_cast<int>(value);
    if (key == "quiet") script.settleQuietSeconds = value;
    if (key == "cap") script.settleCapSeconds = value;
  }
  return script;
}

// Writes the same keys that ParseScript reads, so the text can be passed on and parsed again.
std::string FormatScript(const Script& script) {
  std::ostringstream out;
  out << "idle=" << script.idleSeconds << " play=" << script.playSeconds << " cycles=" << script.cycles
      << " quiet=" << script.settleQuietSeconds << " cap=" << script.settleCapSeconds;
  return out.str();
}

std::map<int, ThreadTime> ReadThreadTimes() {
  std::map<int, ThreadTime> threads;
  // A thread that was never named carries the program's name, as the main thread does.
  std::string programName;
  std::getline(std::ifstream("/proc/self/comm"), programName);
  std::replace(programName.begin(), programName.end(), ' ', '_');
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return threads;
  while (const dirent* entry = readdir(dir)) {
    const int tid = std::atoi(entry->d_name);
    // Skips "." and "..", which read as 0.
    if (tid <= 0) continue;
    const std::string base = std::string("/proc/self/task/") + entry->d_name;
    std::ifstream stat(base + "/schedstat");
    int64_t ns = 0;
    if (!(stat >> ns)) continue;  // the thread ended meanwhile
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    // The output is split at blanks, so a thread name must not contain any.
    std::replace(name.begin(), name.end(), ' ', '_');
    if (tid == getpid()) {
      name = "main";  // its comm is the program's name, which differs between the programs
    } else if (name == programName) {
      name = "unnamed";
    }
    // A name that could not be read becomes "?", since an empty one would leave a gap in the line.
    threads[tid] = ThreadTime{name.empty() ? "?" : name, ns};
  }
  closedir(dir);
  return threads;
}

// User and system time of the whole process, including threads that have already ended.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& value) { return double(value.tv_sec) + double(value.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Probe::Probe(int64_t processStartNs, int64_t mainNs, Script script, Host host)
    : processStartNs_(processStartNs), mainNs_(mainNs), script_(script), host_(std::move(host)) {}

void Probe::Attach(QQuickWindow* window) {
  window_ = window;
  // The render thread, if any, swaps: the times are taken there, the script goes on on the GUI thread.
  QObject::connect(
      window, &QQuickWindow::frameSwapped, this,
      [this] {
        // Read before anything else, so that the bookkeeping below does not add to the frame's
        // time.
        const int64_t now = NowNs();
        frames_.fetch_add(1);
        lastFrameNs_.store(now);
        int64_t none = 0;
        // True for the first frame only, as later ones find a time already stored.
        if (firstFrameNs_.compare_exchange_strong(none, now)) {
          firstFrameMainCpuNs_.store(MainThreadCpuNs());
          firstFrameSwapCpuNs_.store(ThisThreadCpuNs());
          // Not atomic, yet read on the GUI thread: it is written once, before the queued call
          // that leads to the reading is posted.
          firstFrame_ = Take();
          QMetaObject::invokeMethod(this, [this] { OnFirstFrame_(); }, Qt::QueuedConnection);
        }
      },
      Qt::DirectConnection);
}

void Probe::AttachToFirstShown(std::function<bool(QQuickWindow*)> accept) {
  accept_ = std::move(accept);
  // A filter on the application object sees the events of every window, including those not
  // created yet.
  QCoreApplication::instance()->installEventFilter(this);
}

bool Probe::eventFilter(QObject* watched, QEvent* event) {
  // A window gets its show event before its platform window is shown, so before any frame.
  if (event->type() == QEvent::Show && window_.isNull()) {
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (window != nullptr && accept_ && accept_(window)) {
      // One window is enough; the filter would otherwise go on slowing down every event while
      // measuring.
      QCoreApplication::instance()->removeEventFilter(this);
      Attach(window);
    }
  }
  // Only looks on: the event always continues to its receiver.
  return false;
}

Probe::Sample Probe::Take() const {
  Sample sample;
  sample.wallNs = NowNs();
  sample.processCpu = ProcessCpuSeconds();
  sample.frames = frames_.load();
  sample.threads = ReadThreadTimes();
  return sample;
}

void Probe::Report(const char* phase, const Sample& before, const Sample& after, const std::string& extra) const {
  const double wall = static_cast<double>(after.wallNs - before.wallNs) / 1e9;
  const double cpu = after.processCpu - before.processCpu;
  const uint64_t frames = after.frames - before.frames;
  // With 0.5 s of CPU and 600 frames in 10 s this prints cpu=5, fps=60 and 0.8333 ms per frame.
  // The percentage refers to one core, so several busy threads can exceed 100.
  std::ostringstream line;
  line << phase << " seconds=" << Field(wall) << " cpu=" << Field(cpu / wall * 100.0)
       << " fps=" << Field(static_cast<double>(frames) / wall) << " frames=" << frames
       << " cpu_ms_per_frame=" << Field(frames > 0 ? cpu * 1000.0 / static_cast<double>(frames) : 0.0) << extra;
  std::printf("%s\n", line.str().c_str());
  // Per thread: a thread that began within the phase counts from zero; one that ended is missing here (the
  // process figure above still holds its time).
  std::vector<std::pair<double, std::string>> threads;
  for (const auto& [tid, time] : after.threads) {
    const auto was = before.threads.find(tid);
    const int64_t ns = time.ns - (was != before.threads.end() ? was->second.ns : 0);
    threads.emplace_back(static_cast<double>(ns) / 1e9 / wall * 100.0, time.name + "/" + std::to_string(tid));
  }
  // The floor drops threads that would print as 0.0000 or nearly so.
  PrintBusiest(phase, std::move(threads), 0.0005, 4);
  std::fflush(stdout);
}

void Probe::OnFirstFrame_() {
  std::ostringstream times;
  times << "start=" << static_cast<double>(mainNs_ - processStartNs_) / 1e6
        << " total=" << static_cast<double>(firstFrameNs_.load() - processStartNs_) / 1e6
        << " main_cpu=" << static_cast<double>(firstFrameMainCpuNs_.load()) / 1e6
        << " swap_cpu=" << static_cast<double>(firstFrameSwapCpuNs_.load()) / 1e6
        << " process_cpu=" << firstFrame_.processCpu * 1e3;
  // The window may be gone by the time the queued call runs, so it is tested before each use.
  if (window_) times << " width=" << window_->width() << " height=" << window_->height();
  if (window_ && window_->rendererInterface() != nullptr) {
    times << " software=" << (window_->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? 1 : 0);
  }
  if (host_.firstFrameFields) {
    const std::string fields = host_.firstFrameFields();
    if (!fields.empty()) times << ' ' << fields;
  }
  std::printf("times %s\n", times.str().c_str());
  // Every thread's CPU until the first frame (ms), busiest first: names the thread where start-up time goes.
  std::vector<std::pair<double, std::string>> threads;
  for (const auto& [tid, time] : firstFrame_.threads) {
    threads.emplace_back(static_cast<double>(time.ns) / 1e6, time.name + "/" + std::to_string(tid));
  }
  // These values are milliseconds, while Report prints percentages in the same form of line.
  PrintBusiest("first_frame", std::move(threads), 0.5, 1);
  std::fflush(stdout);

  // Without any phase only the quit step is queued, so a process with nothing to play ends right
  // after its first frame figures.
  const bool rest = script_.idleSeconds > 0 || script_.playSeconds > 0 || script_.cycles > 0;
  // Animations of the start-up should have died down before the idle phase is measured.
  if (rest) steps_.push_back([this] { Settle_([this] { Next_(); }); });
  if (script_.idleSeconds > 0) steps_.push_back([this] { Measure_("idle", script_.idleSeconds, [this] { Next_(); }); });
  if (script_.playSeconds > 0) {
    steps_.push_back([this] {
      if (host_.play) host_.play();
      // The second after pressing play, and the half second after stop, stay outside the measured
      // span.
      After_(1.0, [this] {
        Measure_("play", script_.playSeconds, [this] {
          if (host_.stop) host_.stop();
          After_(0.5, [this] { Next_(); });
        });
      });
    });
  }
  if (script_.cycles > 0) {
    steps_.push_back([this] { Cycle_(script_.cycles, [this] { Next_(); }); });
    // Settles again, so that after_cycles can be compared with idle: same length, same quiet
    // start.
    steps_.push_back([this] { Settle_([this] { Next_(); }); });
    if (script_.idleSeconds > 0) {
      steps_.push_back([this] { Measure_("after_cycles", script_.idleSeconds, [this] { Next_(); }); });
    }
  }
  steps_.push_back([this] {
    if (host_.quit) host_.quit();
  });
  Next_();
}

void Probe::Next_() {
  if (nextStep_ < steps_.size()) {
    // The index moves on before the step runs, because a step may call Next_ itself before it
    // returns.
    const size_t step = nextStep_++;
    steps_[step]();
  }
}

void Probe::After_(double seconds, std::function<void()> action) {
  // With the probe as context, the action is dropped if the probe is destroyed first.
  QTimer::singleShot(static_cast<int>(seconds * 1000), this, std::move(action));
}

// Waits until no frame has been swapped for settleQuietSeconds, or until the cap is reached, and
// then goes on either way. With quiet=2 and cap=30, a window that keeps animating is left after
// about 30 s with settled=0.
void Probe::Settle_(std::function<void()> then) {
  const int64_t start = NowNs();
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [this, start, then, poll] {
    const int64_t now = NowNs();
    // Counted from the last frame, not from the start of the wait, so a window that has long been
    // still settles at the first poll.
    const double quiet = static_cast<double>(now - lastFrameNs_.load()) / 1e9;
    const double waited = static_cast<double>(now - start) / 1e9;
    const bool settled = quiet >= script_.settleQuietSeconds;
    if (settled || waited >= script_.settleCapSeconds) {
      std::printf("settle seconds=%.3f settled=%d\n", waited, settled ? 1 : 0);
      std::fflush(stdout);
      // Copied out before the poll is cleared, so the continuation does not depend on it.
      auto next = then;
      *poll = nullptr;  // ends the cycle of the poll holding itself
      next();
      return;
    }
    // The timer takes a copy of the function, and the shared pointer within it keeps the poll
    // alive between rounds.
    QTimer::singleShot(kSettlePollMs, this, *poll);
  };
  QTimer::singleShot(kSettlePollMs, this, *poll);
}

void Probe::Measure_(const char* phase, double seconds, std::function<void()> then) {
  // Shared, because a std::function must be copyable and the first sample has to last until the
  // timer fires. The phase is kept as a bare pointer, so callers must pass a string that outlives
  // the wait, such as a literal.
  auto before = std::make_shared<Sample>(Take());
  After_(seconds, [this, phase, before, then] {
    const Sample after = Take();
    Report(phase, *before, after, "");
    then();
  });
}

// One cycle is 1 s of play and 0.5 s of stop, so 3 cycles take about 4.5 s. Each call comes from a
// timer, so the stack does not grow with the count.
void Probe::Cycle_(int left, std::function<void()> then) {
  if (left <= 0) {
    std::printf("cycles done=%d\n", script_.cycles);
    std::fflush(stdout);
    then();
    return;
  }
  if (host_.play) host_.play();
  After_(1.0, [this, left, then] {
    if (host_.stop) host_.stop();
    After_(0.5, [this, left, then] { Cycle_(left - 1, then); });
  });
}

}  // namespace window_probe
