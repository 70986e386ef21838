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
// The baselines are their own program (baseline_window, beside this one), so they pay nothing for the
// product's libraries; they take the size of the product's main window from the first launcher run.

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
};

// One measured process: the fields of each line it printed ("times", "idle", "play", "after_cycles",
// "settle", ...) and the CPU of its busiest threads per phase (percent of a core, by thread name).
struct Run {
  std::map<std::string, std::map<std::string, double>> phases;
  std::map<std::string, std::map<std::string, double>> threads;
  bool ok = false;
};

// Medians over the runs of each way.
struct Summary {
  std::map<std::string, std::vector<Run>> runs;  // by way
  double Median(const std::string& way, const std::string& phase, const std::string& key) const;
  // Thread name -> median percent over the runs (0 where a run had no such thread), busiest first.
  std::vector<std::pair<std::string, double>> Threads(const std::string& way, const std::string& phase) const;
};

// Takes the option at args[i] when it is one every driver shares (--runs N, --no-xvfb, --display N), moving i past
// its value; false for any other option.
bool TakeSharedOption(const std::vector<std::string>& args, size_t& i, Options& options);

// Runs every way options.runs times, alternating, printing each run's line; false when a run failed.
bool Drive(const Options& options, Summary& summary);

// The whole program: driver, stamp and measured process, by arguments. usage names the driver's options;
// configure turns the driver's own options into Options (false: bad arguments).
int Main(int argc, char** argv, const char* usage,
         bool (*configure)(const std::vector<std::string>& args, Options& options),
         int (*report)(const Options& options, const Summary& summary));

}  // namespace window_bench
