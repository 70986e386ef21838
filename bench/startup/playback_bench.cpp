// The main window while it plays the demo show, under Xvfb, against the ticker window (baseline_window: a
// Qt Quick Controls window of the same size whose label and slider change every 30 ms), run alternately
// (window_bench.h says how). Once the first frame has settled, each presses play (the product through its
// window's play signal, as the button does), waits a second, then measures --seconds: the CPU of the whole
// process (every thread: GUI, scene-graph render thread, the software rasteriser's threads, the synthesizer)
// per frame shown, frames per second, and the busiest threads.
//
// Goal: CPU per frame at most 2 × the ticker window's.
//
// Usage: playback_bench [--runs N] [--seconds S] [--no-xvfb] [--display N]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_bench.h"

namespace {

double g_seconds = 10;

bool Configure(const std::vector<std::string>& args, window_bench::Options& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const bool value = i + 1 < args.size();
    if (window_bench::TakeSharedOption(args, i, options)) {
      continue;
    } else if (args[i] == "--seconds" && value) {
      g_seconds = std::max(1.0, std::atof(args[++i].c_str()));
    } else {
      return false;
    }
  }
  options.ways = {"launcher", "ticker"};
  char script[64];
  std::snprintf(script, sizeof script, "play=%g", g_seconds);
  options.productScript = script;
  options.baselineScript = script;
  return true;
}

int Report(const window_bench::Options& options, const window_bench::Summary& summary) {
  (void)options;
  std::printf("\nWhile playing, medians over %g s each:\n", g_seconds);
  for (const char* way : {"launcher", "ticker"}) {
    std::printf("  %-8s %7.2f ms of CPU per frame, %6.1f frames/s, %6.1f %% of a core\n",
                way[0] == 'l' ? "main" : "ticker", summary.Median(way, "play", "cpu_ms_per_frame"),
                summary.Median(way, "play", "fps"), summary.Median(way, "play", "cpu"));
  }
  for (const char* way : {"launcher", "ticker"}) {
    const auto threads = summary.Threads(way, "play");
    std::printf("%s window playing, busiest threads (median %% of a core):\n", way[0] == 'l' ? "main" : "ticker");
    for (size_t i = 0; i < threads.size() && i < 12; ++i) {
      std::printf("  %-20s %8.3f\n", threads[i].first.c_str(), threads[i].second);
    }
  }
  const double ours = summary.Median("launcher", "play", "cpu_ms_per_frame");
  const double ticker = summary.Median("ticker", "play", "cpu_ms_per_frame");
  std::printf("\nCPU per frame while playing: %.2f ms against the ticker window's %.2f ms: ratio %.2f (goal 2 at most)\n",
              ours, ticker, ticker > 0 ? ours / ticker : 0.0);
  std::printf("figure playback_cpu_ms_per_frame %.3f %.3f\n", ours, ticker);
  std::printf("figure playback_fps %.2f %.2f\n", summary.Median("launcher", "play", "fps"),
              summary.Median("ticker", "play", "fps"));
  std::printf("figure playback_cpu_percent %.2f %.2f\n", summary.Median("launcher", "play", "cpu"),
              summary.Median("ticker", "play", "cpu"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return window_bench::Main(argc, argv, "[--runs N] [--seconds S] [--no-xvfb] [--display N]", Configure, Report);
}
