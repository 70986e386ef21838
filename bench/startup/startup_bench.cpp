// Start-up and rest of the main window on the demo show, under Xvfb, against a minimal Qt Quick Controls
// window (baseline_window, a program of its own), run alternately (window_bench.h says how).
//
// Figures, medians over the runs:
//   - first frame: process start to the main window's first frame, the product's own path (launcher); the
//     steps way splits it (application object, update check, player, window). Goal: at most 1.5 × the
//     minimal window's, as the median of the ratios of the launcher and the minimal window of the same round
//     (with its quartiles and range), over the --runs rounds and --pairs more rounds of the first frame only
//     (launcher and minimal). The product draws as it chooses (under Xvfb: the software back-end), the
//     minimal window as Qt does by default (OpenGL on llvmpipe). Beside it, the main thread's CPU time until that frame (its schedstat), which a loaded
//     machine disturbs far less than the wall time.
//   - idle: once the first frame has settled (no frame for 2 s), the CPU of the process over --idle seconds,
//     per thread from /proc/self/task/*/schedstat (the busiest threads are printed, so a regression names
//     its thread), and frames per second. Goal: under 1 % of a core.
//   - after cycles: --cycles times play, a second, stop; settled again, the same idle figures. Goal: under
//     1 % of a core and no frames.
//
// Usage: startup_bench [--runs N] [--pairs N] [--way steps|launcher|minimal|all] [--idle S] [--cycles N]
//                      [--no-xvfb] [--display N] [--size WxH]
//   --idle 30 or more for the goal's figure (scripts/bench --full); shorter runs are marked as short.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_bench.h"

namespace {

double g_idleSeconds = 30;
int g_cycles = 10;

bool Configure(const std::vector<std::string>& args, window_bench::Options& options) {
  std::string way = "all";
  for (size_t i = 0; i < args.size(); ++i) {
    const bool value = i + 1 < args.size();
    if (window_bench::TakeSharedOption(args, i, options)) {
      continue;
    } else if (args[i] == "--way" && value) {
      way = args[++i];
    } else if (args[i] == "--idle" && value) {
      g_idleSeconds = std::max(0.0, std::atof(args[++i].c_str()));
    } else if (args[i] == "--cycles" && value) {
      g_cycles = std::max(0, std::atoi(args[++i].c_str()));
    } else if (args[i] == "--pairs" && value) {
      options.frameRounds = std::max(0, std::atoi(args[++i].c_str()));
    } else {
      return false;
    }
  }
  options.frameWays = {"launcher", "minimal"};
  if (way == "all") {
    options.ways = {"steps", "launcher", "minimal"};
  } else if (way == "steps" || way == "launcher" || way == "minimal") {
    options.ways = {way};
  } else {
    return false;
  }
  char script[128];
  std::snprintf(script, sizeof script, "idle=%g cycles=%d", g_idleSeconds, g_cycles);
  options.productScript = script;
  std::snprintf(script, sizeof script, "idle=%g", g_idleSeconds);
  options.baselineScript = script;
  return true;
}

void PrintThreads(const window_bench::Summary& summary, const char* way, const char* phase, const char* title,
                  const char* unit = "median % of a core") {
  const auto threads = summary.Threads(way, phase);
  if (threads.empty()) return;
  std::printf("%s, busiest threads (%s):\n", title, unit);
  for (size_t i = 0; i < threads.size() && i < 6; ++i) {
    std::printf("  %-20s %8.3f\n", threads[i].first.c_str(), threads[i].second);
  }
}

int Report(const window_bench::Options& options, const window_bench::Summary& summary) {
  (void)options;
  const auto has = [&](const char* way) { return summary.runs.count(way) != 0 && !summary.runs.at(way).empty(); };
  std::printf("\nMedians (ms):\n");
  if (has("steps")) {
    std::printf("  steps:    start %.1f, application %.1f, update check %.1f, player %.1f, window %.1f, total %.1f\n",
                summary.Median("steps", "times", "start"), summary.Median("steps", "times", "app"),
                summary.Median("steps", "times", "check"), summary.Median("steps", "times", "player"),
                summary.Median("steps", "times", "window"), summary.Median("steps", "times", "total"));
  }
  if (has("launcher")) std::printf("  launcher: total %.1f\n", summary.Median("launcher", "times", "total"));
  if (has("minimal")) std::printf("  minimal:  total %.1f\n", summary.Median("minimal", "times", "total"));

  const double minimal = summary.Median("minimal", "times", "total");
  for (const char* way : {"launcher", "steps"}) {
    if (has(way) && has("minimal") && minimal > 0) {
      const double total = summary.Median(way, "times", "total");
      std::printf("\nfirst frame, %s: %.0f ms against the minimal window's %.0f ms: ratio %.2f (goal 1.5 at most)\n",
                  way, total, minimal, total / minimal);
      std::printf("figure first_frame_ms %.1f %.1f\n", total, minimal);
      if (way == std::string("launcher")) {
        std::printf("the main window drew with %s in most runs\n",
                    summary.Median(way, "times", "software") >= 0.5 ? "Qt Quick's software back-end" : "OpenGL");
        const std::vector<double> ratios = summary.PairRatios(way, "minimal", "times", "total");
        window_bench::PrintPairRatios("first frame, launcher / minimal window of the same round", ratios);
        std::printf("figure first_frame_pair_ratio %.3f\n", window_bench::Quantile(ratios, 0.5));
        std::printf("figure first_frame_pair_ratio_quartiles %.2f..%.2f\n", window_bench::Quantile(ratios, 0.25),
                    window_bench::Quantile(ratios, 0.75));
        window_bench::PrintPairRatios("main thread CPU until then, launcher / minimal",
                                      summary.PairRatios(way, "minimal", "times", "main_cpu"));
        const double cpu = summary.Median(way, "times", "main_cpu");
        const double minimalCpu = summary.Median("minimal", "times", "main_cpu");
        std::printf("main thread CPU until the first frame: %.0f ms against the minimal window's %.0f ms\n", cpu,
                    minimalCpu);
        std::printf("figure first_frame_main_cpu_ms %.1f %.1f\n", cpu, minimalCpu);
        // With the threaded render loop the first frame is swapped on the render thread, whose CPU until then is
        // mostly that frame: building the scene graph's GPU side, compiling shaders and rasterising.
        const double swapCpu = summary.Median(way, "times", "swap_cpu");
        const double minimalSwapCpu = summary.Median("minimal", "times", "swap_cpu");
        std::printf("CPU of the thread that swapped the first frame: %.0f ms against the minimal window's %.0f ms\n",
                    swapCpu, minimalSwapCpu);
        std::printf("figure first_frame_swap_cpu_ms %.1f %.1f\n", swapCpu, minimalSwapCpu);
        // Every thread's, also those that ended: with the two above, shows how much of the wall time is CPU.
        std::printf("CPU of every thread until the first frame: %.0f ms against the minimal window's %.0f ms\n",
                    summary.Median(way, "times", "process_cpu"), summary.Median("minimal", "times", "process_cpu"));
        PrintThreads(summary, way, "first_frame", "until the first frame", "median ms of CPU");
        PrintThreads(summary, "minimal", "first_frame", "minimal window until its first frame", "median ms of CPU");
      }
      break;
    }
  }
  if (g_idleSeconds > 0 && has("launcher")) {
    const bool shortRun = g_idleSeconds < 30;
    std::printf("\nidle measured over %g s after the first frame settled%s\n", g_idleSeconds,
                shortRun ? " (short: the goal's figure is over 30 s or more, --idle 30)" : "");
    const double idle = summary.Median("launcher", "idle", "cpu");
    const double baseline = summary.Median("minimal", "idle", "cpu");
    std::printf("idle CPU, main window: %.3f %% of a core, %.2f frames/s; minimal window %.3f %%, %.2f frames/s "
                "(goal under 1 %%)\n",
                idle, summary.Median("launcher", "idle", "fps"), baseline, summary.Median("minimal", "idle", "fps"));
    std::printf("figure idle_cpu_percent %.3f %.3f\n", idle, baseline);
    PrintThreads(summary, "launcher", "idle", "main window at rest");
    PrintThreads(summary, "minimal", "idle", "minimal window at rest");
    if (g_cycles > 0) {
      const double after = summary.Median("launcher", "after_cycles", "cpu");
      const double fps = summary.Median("launcher", "after_cycles", "fps");
      std::printf("\nafter %d play/stop cycles: %.3f %% of a core, %.2f frames/s (goals under 1 %%, 0 frames/s)\n",
                  g_cycles, after, fps);
      std::printf("figure idle_after_cycles_cpu_percent %.3f %.3f\n", after, baseline);
      std::printf("figure idle_after_cycles_fps %.3f %.3f\n", fps, summary.Median("minimal", "idle", "fps"));
      PrintThreads(summary, "launcher", "after_cycles", "main window at rest after the cycles");
    }
    std::printf("settled (no frame for 2 s) in %.1f s after the first frame%s\n",
                summary.Median("launcher", "settle", "seconds"),
                summary.Median("launcher", "settle", "settled") < 1 ? "; NOT settled within 20 s in most runs" : "");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return window_bench::Main(
      argc, argv,
      "[--runs N] [--pairs N] [--way steps|launcher|minimal|all] [--idle S] [--cycles N] [--no-xvfb] [--display N] "
      "[--size WxH]",
      Configure,
      Report);
}
