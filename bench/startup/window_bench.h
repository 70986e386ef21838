#pragma once

// The driver shared by startup_bench and playback_bench: it writes the demo show into a data home of its own,
// points the web service at a loopback port that refuses connections, and runs the measured processes one
// after the other, alternating the ways round by round, under xvfb-run on the xcb platform (or on the
// platform of the environment with --no-xvfb). Each measured process stamps the steady clock and replaces
// itself (exec) with the measuring run, so process start covers exec, loading and static initialisation:
//   launcher  the product as its main() runs it (the application object, the launcher and the main window),
//             with window_probe watching the main window;
//   steps     the product's start-up in its steps (application object, update check, player, window), for
//             the breakdown of the first frame; no script;
//   minimal   baseline_window's minimal window;
//   ticker    baseline_window's ticker window.
// A way may carry a renderer after a hyphen: "launcher-opengl" runs the product with RIDU_RENDERER=opengl,
// "ticker-software" a baseline with QT_QUICK_BACKEND=software; a way without one draws as the product or Qt
// chooses (under Xvfb, which has no graphics driver: the product the software back-end, the baselines OpenGL
// on llvmpipe). With --no-xvfb the environment's renderer stands for every way.
// Each round runs the ways in the opposite order of the round before, so that neither side always runs
// first on a machine whose load changes.
// The baselines are their own program (baseline_window, beside this one), so they pay nothing for the
// product's libraries; they take the size given (--size), or else that of the product's main window from
// the first launcher run. With --size the product's main window takes that size too, on an X screen of it.

#include <map>
#include <string>
#include <vector>

namespace window_bench {

struct Options {
  int runs = 5;
  std::vector<std::string> ways;
  std::string productScript;   // window_probe::Script text for the launcher way
  std::string baselineScript;  // the same for the minimal and ticker ways
  bool xvfb = true;
  int display = 99;  // xvfb-run looks for a free display from this number on
  std::string size;  // "<width>x<height>", or empty: the product's own size
  // After the rounds above, this many rounds of frameWays that only measure the first frame.
  int frameRounds = 0;
  std::vector<std::string> frameWays;
};

// One measured process: the fields of each line it printed ("times", "idle", "play", "after_cycles",
// "settle", ...) and the CPU of its busiest threads per phase (percent of a core, by thread name).
struct Run {
  std::map<std::string, std::map<std::string, double>> phases;
  std::map<std::string, std::map<std::string, double>> threads;
  bool ok = false;
  int round = 0;
};

// Medians over the runs of each way.
struct Summary {
  std::map<std::string, std::vector<Run>> runs;  // by way
  double Median(const std::string& way, const std::string& phase, const std::string& key) const;
  // Thread name -> median percent over the runs (0 where a run had no such thread), busiest first.
  std::vector<std::pair<std::string, double>> Threads(const std::string& way, const std::string& phase) const;
  // The ratio way / baseline of a figure in each round where both were measured, in round order.
  std::vector<double> PairRatios(const std::string& way, const std::string& baseline, const std::string& phase,
                                 const std::string& key) const;
};

// The q quantile (0 to 1, linear between neighbours) of values; 0 for none.
double Quantile(std::vector<double> values, double q);

// Prints "<title>: median M (quartiles Q1 to Q3, range MIN to MAX) over N pairs" for PairRatios.
void PrintPairRatios(const char* title, const std::vector<double>& ratios);

// Takes the option at args[i] when it is one every driver shares (--runs N, --no-xvfb, --display N, --size WxH),
// moving i past its value; false for any other option.
bool TakeSharedOption(const std::vector<std::string>& args, size_t& i, Options& options);

// Runs every way options.runs times, alternating, printing each run's line; false when a run failed.
bool Drive(const Options& options, Summary& summary);

// The whole program: driver, stamp and measured process, by arguments. usage names the driver's options;
// configure turns the driver's own options into Options (false: bad arguments).
int Main(int argc, char** argv, const char* usage,
         bool (*configure)(const std::vector<std::string>& args, Options& options),
         int (*report)(const Options& options, const Summary& summary));

}  // namespace window_bench
