#pragma once

// The measuring side of a window benchmark, inside the measured process: the time of a window's first frame,
// then a script of phases run on the GUI thread with timers (no nested event loops):
//   settle      until the window has shown no new frame for a while (at most a cap), so that start-up work
//               and its last frames are not counted as rest;
//   idle        S seconds at rest: the CPU of every thread, from /proc/self/task/*/schedstat, and frames/s;
//   play        the host's play action, a second to warm up, then P seconds measured the same way, then its
//               stop action;
//   cycles      N times play, a second, stop, half a second; then settle and idle again ("after_cycles").
// The first frame's line ("times ...") also says whether the window draws with Qt Quick's software back-end
// (software=1) or another (software=0).
// Each phase prints one line "<phase> key=value ..." and, for the threads that used the most CPU in it, lines
// "thread <phase> <name> <percent of a core>" on standard output (the main thread is "main", threads that
// were never named "unnamed"); the driver reads them.
//
// Links only Qt Core, Gui and Quick, so that the baseline windows pay nothing for the product.

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QQuickWindow;

namespace window_probe {

int64_t NowNs();  // steady clock, nanoseconds

// What the measured process does after its first frame. All zero: print the first frame and quit.
struct Script {
  double idleSeconds = 0;
  double playSeconds = 0;
  int cycles = 0;
  double settleQuietSeconds = 2.0;  // no frame for this long counts as settled
  double settleCapSeconds = 20.0;   // measured anyway after this long, reported as not settled
};

// "idle=30 play=10 cycles=10" and the like; unknown keys are ignored.
Script ParseScript(const std::string& text);
std::string FormatScript(const Script& script);

// CPU time per thread of this process so far, by thread id; the name is the thread's /proc comm.
struct ThreadTime {
  std::string name;
  int64_t ns = 0;
};
std::map<int, ThreadTime> ReadThreadTimes();

// CPU seconds of the whole process so far (user and system, every thread, also those that ended).
double ProcessCpuSeconds();

// The probe of one window. GUI thread only, but for the frame counter, which the render thread bumps.
class Probe : public QObject {
 public:
  // firstFrameFields: printed after "times " with start and total (the host's own steps, "k=v ...").
  // play/stop: the host's transport actions; quit: ends the process's event loop.
  struct Host {
    std::function<std::string()> firstFrameFields;
    std::function<void()> play;
    std::function<void()> stop;
    std::function<void()> quit;
  };

  Probe(int64_t processStartNs, int64_t mainNs, Script script, Host host);

  // Watches window for its first frame; the script starts after it. Call before the window can render.
  void Attach(QQuickWindow* window);
  // Finds the first window shown that the predicate accepts (an application-wide event filter until then).
  void AttachToFirstShown(std::function<bool(QQuickWindow*)> accept);

  QQuickWindow* Window() const { return window_; }
  int64_t FirstFrameNs() const { return firstFrameNs_.load(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Sample {
    int64_t wallNs = 0;
    double processCpu = 0;
    uint64_t frames = 0;
    std::map<int, ThreadTime> threads;
  };
  Sample Take() const;
  void Report(const char* phase, const Sample& before, const Sample& after, const std::string& extra) const;

  void OnFirstFrame_();
  void Next_();
  void Settle_(std::function<void()> then);
  void Measure_(const char* phase, double seconds, std::function<void()> then);
  void Cycle_(int left, std::function<void()> then);
  void After_(double seconds, std::function<void()> action);

  int64_t processStartNs_;
  int64_t mainNs_;
  Script script_;
  Host host_;
  QPointer<QQuickWindow> window_;
  std::function<bool(QQuickWindow*)> accept_;
  std::atomic<int64_t> firstFrameNs_{0};
  std::atomic<int64_t> firstFrameMainCpuNs_{0};  // the main thread's CPU time when the first frame swapped
  std::atomic<int64_t> firstFrameSwapCpuNs_{0};  // the CPU time of the thread that swapped it (the render thread)
  Sample firstFrame_;  // written once by the swapping thread before OnFirstFrame_ is queued, read after
  std::atomic<uint64_t> frames_{0};
  std::atomic<int64_t> lastFrameNs_{0};
  std::vector<std::function<void()>> steps_;
  size_t nextStep_ = 0;
};

}  // namespace window_probe
