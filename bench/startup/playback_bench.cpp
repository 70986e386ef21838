// The main window while it plays the demo show, under Xvfb, against the ticker window (baseline_window: a
// Qt Quick Controls window of the same size whose label and slider change every 30 ms), run alternately
// (window_bench.h says how): the ticker as Qt draws it by default (OpenGL, on llvmpipe under Xvfb) and the
// ticker on Qt Quick's software back-end; with --opengl also the main window forced to OpenGL. Once the first frame has settled, each presses play (the product through its
// window's play signal, as the button does), waits a second, then measures --seconds: the CPU of the whole
// process (every thread: GUI, scene-graph render thread, the software rasteriser's threads, the synthesizer)
// per frame shown, frames per second, and the busiest threads.
//
// Goals, each the median of the ratios of runs of the same round, with their quartiles and range:
//   - CPU per second at most 1 × the ticker window's on OpenGL (what a window costs on llvmpipe);
//   - CPU per frame at most 2 × the ticker window's on the back-end the main window drew with.
// --size gives the window size (and the X screen's); by default the main window's own, 1366 × 768.
//
// Usage: playback_bench [--runs N] [--seconds S] [--opengl] [--no-xvfb] [--display N] [--size WxH]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_bench.h"

namespace {

double g_seconds = 10;
bool g_opengl = false;

bool Configure(const std::vector<std::string>& args, window_bench::Options& options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const bool value = i + 1 < args.size();
    if (window_bench::TakeSharedOption(args, i, options)) {
      continue;
    } else if (args[i] == "--seconds" && value) {
      g_seconds = std::max(1.0, std::atof(args[++i].c_str()));
    } else if (args[i] == "--opengl") {
      g_opengl = true;
    } else {
      return false;
    }
  }
  options.ways = {"launcher", "ticker", "ticker-software"};
  if (g_opengl) options.ways.push_back("launcher-opengl");
  char script[64];
  std::snprintf(script, sizeof script, "play=%g", g_seconds);
  options.productScript = script;
  options.baselineScript = script;
  return true;
}

const char* Title(const std::string& way) {
  if (way == "launcher") return "main";
  if (way == "launcher-opengl") return "main, OpenGL";
  if (way == "ticker") return "ticker";
  return "ticker, software";
}

int Report(const window_bench::Options& options, const window_bench::Summary& summary) {
  std::printf("\nWhile playing at %s, medians over %g s each:\n", options.size.empty() ? "the main window's size" :
              options.size.c_str(), g_seconds);
  for (const std::string& way : options.ways) {
    std::printf("  %-17s %7.2f ms of CPU per frame, %6.1f frames/s, %6.1f %% of a core\n", Title(way),
                summary.Median(way, "play", "cpu_ms_per_frame"), summary.Median(way, "play", "fps"),
                summary.Median(way, "play", "cpu"));
  }
  for (const std::string& way : options.ways) {
    const auto threads = summary.Threads(way, "play");
    std::printf("%s window playing, busiest threads (median %% of a core):\n", Title(way));
    for (size_t i = 0; i < threads.size() && i < 12; ++i) {
      std::printf("  %-20s %8.3f\n", threads[i].first.c_str(), threads[i].second);
    }
  }
  // The ticker on the back-end the main window drew with.
  const bool software = summary.Median("launcher", "times", "software") >= 0.5;
  const std::string same = software ? "ticker-software" : "ticker";
  std::printf("\nThe main window drew with %s.\n", software ? "Qt Quick's software back-end" : "OpenGL");

  const auto ratios = [&](const std::string& baseline, const char* key) {
    return summary.PairRatios("launcher", baseline, "play", key);
  };
  const double cpu = summary.Median("launcher", "play", "cpu");
  const double tickerGl = summary.Median("ticker", "play", "cpu");
  std::printf("CPU while playing: %.2f %% of a core against the OpenGL ticker's %.2f %% (goal 1 at most)\n", cpu,
              tickerGl);
  window_bench::PrintPairRatios("  ratio of each round", ratios("ticker", "cpu"));
  const double perFrame = summary.Median("launcher", "play", "cpu_ms_per_frame");
  const double tickerSame = summary.Median(same, "play", "cpu_ms_per_frame");
  std::printf("CPU per frame while playing: %.2f ms against the %s's %.2f ms (goal 2 at most)\n", perFrame,
              Title(same), tickerSame);
  window_bench::PrintPairRatios("  ratio of each round", ratios(same, "cpu_ms_per_frame"));
  if (g_opengl) {
    window_bench::PrintPairRatios("CPU while playing, main window on OpenGL / on its own choice",
                                  summary.PairRatios("launcher-opengl", "launcher", "play", "cpu"));
  }

  const auto print = [](const char* name, double value, double baseline) {
    std::printf("figure %s %.3f %.3f\n", name, value, baseline);
  };
  const auto printRatios = [](const char* name, const std::vector<double>& values) {
    std::printf("figure %s %.3f\n", name, window_bench::Quantile(values, 0.5));
    std::printf("figure %s_range %.2f..%.2f\n", name, window_bench::Quantile(values, 0),
                window_bench::Quantile(values, 1));
  };
  print("playback_cpu_ms_per_frame", perFrame, tickerSame);
  printRatios("playback_cpu_ms_per_frame_ratio", ratios(same, "cpu_ms_per_frame"));
  print("playback_fps", summary.Median("launcher", "play", "fps"), summary.Median(same, "play", "fps"));
  print("playback_cpu_percent", cpu, tickerGl);
  printRatios("playback_cpu_percent_ratio", ratios("ticker", "cpu"));
  if (g_opengl) {
    print("playback_opengl_cpu_percent", summary.Median("launcher-opengl", "play", "cpu"), tickerGl);
    print("playback_opengl_cpu_ms_per_frame", summary.Median("launcher-opengl", "play", "cpu_ms_per_frame"),
          summary.Median("ticker", "play", "cpu_ms_per_frame"));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return window_bench::Main(argc, argv, "[--runs N] [--seconds S] [--opengl] [--no-xvfb] [--display N] [--size WxH]",
                            Configure, Report);
}
