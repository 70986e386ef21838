/*
 * Measures a program's start-up and playback by running a fresh process per way and round and
 * gathering the figures it prints. One executable plays three parts, told apart by its arguments:
 * the driver forks a child, the child stamps the clock and execs, and the measuring run prints
 * lines to stdout. That stdout is a pipe to the driver, which files the fields by phase and the
 * thread lines by name. Failed runs are reported but kept out of the summary. The data home,
 * settings file and refusing port must be ready before the first run, as the children find them
 * through the inherited environment.
 */
#include "window_bench.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QEventLoop>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <effekto/sfx_player_controller.h>
#include <effekto/sfx_repository.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app_settings.h"
#include "demo_show/demo_show.h"
#include "launcher.h"
#include "musical_main_controller.h"
#include "pallado_app.h"
#include "pallado_player_factory.h"
#include "renderer_choice.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_player_core/interface.h"
#include "window_probe.h"

// The plugins are linked statically, so each needs a reference here; without it the linker may
// drop it and its QML module would not be found.
Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

namespace window_bench {

namespace {

// Drive writes this file and MeasureSteps reads it back, so both must use the same name.
const char* const kSettingsFileName = "general_settings.ridu";
const char* const kProductFolder = "pallado";
const char* const kBaselineProgram = "baseline_window";

using window_probe::NowNs;

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// --- The measured product, the launcher way: main()'s own path, watched by a probe ---

struct LauncherMeasure {
  // Stays false in the steps way, where an application object is made too but no probe may start.
  bool active = false;
  int width = 0;  // the main window's size when given; 0: its own
  int height = 0;
  // Both times are on the steady clock: the stamp taken before the exec, and the entry into the
  // measuring run.
  int64_t startNs = 0;
  int64_t mainNs = 0;
  window_probe::Script script;
};
// Global because a Qt start-up function takes no arguments; MeasureLauncher fills it in before the
// application object exists.
LauncherMeasure g_launcher;

// Runs as the product's application object is made (before its window exists): the probe waits for the
// main window (the one with the transport's play() signal) to be shown and presses play and stop as its
// buttons do, through the window's own signals.
void StartLauncherProbe() {
  // Qt calls this function for any application object made in this program, so the steps way gets
  // here as well and must leave again.
  if (!g_launcher.active) return;
  // Static, so that the callbacks below can reach the probe without capturing it: they are built
  // before it exists and run only after it has attached to a window.
  static window_probe::Probe* probe = nullptr;
  window_probe::Probe::Host host;
  host.play = [] {
    // Invoking a signal by name emits it, which reaches the same handlers as the window's own
    // controls.
    if (QQuickWindow* window = probe->Window()) QMetaObject::invokeMethod(window, "play");
  };
  host.stop = [] {
    if (QQuickWindow* window = probe->Window()) QMetaObject::invokeMethod(window, "stop");
  };
  host.quit = [] { QCoreApplication::quit(); };
  probe = new window_probe::Probe(g_launcher.startNs, g_launcher.mainNs, g_launcher.script, host);
  // The application object owns the probe and deletes it at its own end.
  probe->setParent(QCoreApplication::instance());
  // The window is sized as it is accepted: on its show event, before the platform window shows.
  probe->AttachToFirstShown([](QQuickWindow* window) {
    // A window without that signal yields -1 and is refused; the probe then keeps its event filter
    // and waits for the next window shown.
    const bool main = window->metaObject()->indexOfSignal("play()") >= 0;
    if (main && g_launcher.width > 0) window->resize(g_launcher.width, g_launcher.height);
    return main;
  });
}
Q_COREAPP_STARTUP_FUNCTION(StartLauncherProbe)

int MeasureLauncher(char** argv, int64_t startNs, const std::string& script, const std::string& size) {
  // All of these fields must be set before PalladoApp is constructed, because the probe reads them
  // while the application object is being made.
  g_launcher.active = true;
  // "1280x720" gives 1280 and 720; with "own" both stay 0 and the window keeps its size.
  if (size != "own") std::sscanf(size.c_str(), "%dx%d", &g_launcher.width, &g_launcher.height);
  g_launcher.startNs = startNs;
  g_launcher.mainNs = NowNs();
  g_launcher.script = window_probe::ParseScript(script);
  // A count of 1 shows the product the program name only, not the measuring arguments that follow
  // it in argv.
  int qtArgc = 1;
  { ridu::qt::PalladoApp app(qtArgc, argv); }
  return 0;
}

// --- The measured product, the steps way ---

// The product's factory with its player construction timed.
class TimedPlayerFactory : public ridu::qt::PalladoPlayerFactory {
 public:
  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback> callback) override {
    const int64_t start = NowNs();
    std::unique_ptr<Interface> player = PalladoPlayerFactory::createPlayer(showFolder, std::move(callback));
    // Added rather than assigned, so several players would sum up.
    playerNs += NowNs() - start;
    return player;
  }
  int64_t playerNs = 0;
};

// Runs the event loop until the window shows its first frame (or 120 s pass); the time it was swapped, or 0.
int64_t WaitForFirstFrame(QQuickWindow* window) {
  if (window == nullptr) return 0;
  std::atomic<int64_t> swapped{0};
  QEventLoop loop;
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [&] {
        // Set anew for each frame, as a failed exchange overwrites it with the stored time.
        int64_t none = 0;
        if (swapped.compare_exchange_strong(none, NowNs())) {
          // Queued, because the loop belongs to the GUI thread; a quit posted before exec() is
          // still delivered once the loop runs.
          QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        }
      },
      Qt::DirectConnection);
  // With the loop as its context, the timer goes away with it when the frame came first.
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  // The handler refers to locals of this function, so it must not stay connected after the return.
  QObject::disconnect(window, &QQuickWindow::frameSwapped, window, nullptr);
  return swapped.load();
}

// The application object's start as the product makes it, then the update check, the player and the window,
// each timed. The window is already shown by the time the probe could attach, so this way only times.
int MeasureSteps(char** argv, int64_t startNs) {
  const int64_t mainNs = NowNs();
  int status = 0;
  auto factory = std::make_unique<TimedPlayerFactory>();
  // The factory stays owned here; this plain pointer serves to hand it to the controller and to
  // read playerNs afterwards.
  TimedPlayerFactory* timed = factory.get();
  std::unique_ptr<ridu::audio::SfxRepository> sfxRepository = std::make_unique<ridu::audio::ChangeLogSfxRepository>();
  auto sfxPlayerController = std::make_unique<ridu::audio::SfxPlayerController>(sfxRepository);
  QQuickStyle::setStyle("Basic");
  // Qt wants this policy set before the application object is made.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  // QGuiApplication keeps a reference to this count, so it has to live until the application is
  // deleted at the end of this function.
  int qtArgc = 1;
  auto* application = new QGuiApplication(qtArgc, argv);
  // In a driven run this file holds the loopback address that Drive wrote, which GetApiBaseUrl is
  // then asked for below.
  ridu::ApplyConfiguredWebApiBaseUrl(QDir(factory->playerDataDirectory()).filePath(kSettingsFileName));
  ridu::qt::ApplyRendererChoice(QDir(factory->playerDataDirectory()).filePath(kSettingsFileName));
  auto* engine = new QQmlApplicationEngine();
  engine->addImportPath("qrc:/qt/qml");
  const int64_t appNs = NowNs();
  {
    // The update check as the launcher makes it: the current show's credentials, its time-out.
    ShowRecordStore store(factory->appDataDirectory());
    const ShowCredentials credentials = store.GetCurrentShowRecord().GetCredentials();
    // The time-out is shared by the whole process, so it is changed for this one request and put
    // back afterwards.
    const int previousTimeout = ridu::networking::GetRequestTimeout();
    ridu::networking::SetRequestTimeout(ridu::qt::Launcher::kUpdateCheckTimeoutMs);
    int code = -1;
    {
      ridu::networking::NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
      api.SetCredentials(credentials, static_cast<CredentialType>(factory->credentialType()));
      // The code is only printed, never tested: a refused request is the expected case here and
      // does not fail the run.
      code = api.GetAllShowFiles().code;
    }
    ridu::networking::SetRequestTimeout(previousTimeout);
    const int64_t checkNs = NowNs();
    // Made after checkNs, so that the player construction falls into the span from the check to
    // the first frame, from which it is subtracted below.
    auto controller = std::make_unique<ridu::qt::MusicalMainController>(engine, timed);
    // A main window of another type gives null, for which WaitForFirstFrame returns 0 at once.
    auto* window = qobject_cast<QQuickWindow*>(controller->MainWindow());
    const int64_t frameNs = WaitForFirstFrame(window);
    // Without a frame the window and total figures below mean nothing, so the exit status makes
    // the driver discard the run.
    if (frameNs == 0) status = 1;
    // The port asked, so that the driver sees the configured service was the one refusing.
    const int port = QUrl(QString::fromStdString(ridu::networking::GetApiBaseUrl())).port();
    // The parts add up to the total. With the check done at 300 ms, the first frame at 800 ms and
    // 150 ms spent on the player, window is 800 - 300 - 150 = 350 ms.
    std::printf("times code=%d port=%d start=%.3f app=%.3f check=%.3f player=%.3f window=%.3f total=%.3f\n", code,
                port, Ms(mainNs - startNs), Ms(appNs - mainNs), Ms(checkNs - appNs), Ms(timed->playerNs),
                Ms(frameNs - checkNs - timed->playerNs), Ms(frameNs - startNs));
    std::fflush(stdout);
    // The controller was given plain pointers to the engine and the factory, so it goes before
    // either of them.
    controller.reset();
    // No event loop runs any more, so objects waiting in deleteLater are removed here, while the
    // engine still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The player controller was built on the repository and is therefore released first.
  sfxPlayerController.reset();
  sfxRepository.reset();
  factory.reset();
  // The engine is a Qt object and must go while the application object is still there.
  delete engine;
  delete application;
  return status;
}

// --- The driver ---

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The longest a measured process may take: start-up, the settles' caps, the script's phases and a margin.
int DeadlineSeconds(const std::string& scriptText) {
  // Idle counts twice for the idle and after_cycles phases, the cap twice for the two settles, and
  // a cycle, which lasts 1.5 s in the probe, is allowed 2 s. With idle=10 play=10 cycles=5 cap=60
  // this gives 180 + 120 + 20 + 10 + 10 = 340 s.
  const window_probe::Script script = window_probe::ParseScript(scriptText);
  return static_cast<int>(180 + 2 * script.settleCapSeconds + 2 * script.idleSeconds + script.playSeconds +
                          2 * script.cycles);
}

void ParseLine(const std::string& text, Run& run, int& settles) {
  std::istringstream line(text);
  std::string head;
  if (!(line >> head)) return;
  if (head == "thread") {
    std::string phase, name;
    double percent = 0;
    if (!(line >> phase >> name >> percent)) return;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.resize(slash);  // by name: the ids differ from run to run
    // Added up, since several threads of a process may share a name once their ids are cut off.
    run.threads[phase][name] += percent;
    return;
  }
  // The settle before the idle phase keeps its name and the one after the cycles becomes
  // "settle_2"; otherwise the second would overwrite the first.
  if (head == "settle" && ++settles > 1) head = "settle_" + std::to_string(settles);
  for (std::string field; line >> field;) {
    const size_t eq = field.find('=');
    if (eq == std::string::npos) continue;
    run.phases[head][field.substr(0, eq)] = std::atof(field.c_str() + eq + 1);
  }
}

// "launcher-opengl" -> {"launcher", "opengl"}; a way without a renderer has an empty one.
std::pair<std::string, std::string> SplitWay(const std::string& way) {
  const size_t hyphen = way.find('-');
  if (hyphen == std::string::npos) return {way, ""};
  return {way.substr(0, hyphen), way.substr(hyphen + 1)};
}

// Looks at the part before the hyphen, so "ticker-software" is a baseline too.
bool IsBaseline(const std::string& way) {
  const std::string base = SplitWay(way).first;
  return base == "minimal" || base == "ticker";
}

// Runs one measured process and reads its lines.
Run RunOnce(const Options& options, const std::string& way, const std::string& script, const std::string& size,
            const std::string& logPath) {
  const auto [base, renderer] = SplitWay(way);
  std::vector<std::string> args;
  if (options.xvfb) {
    const std::string screen = options.size.empty() ? "1920x1080" : options.size;
    // The display number is only where the search starts, as -a makes xvfb-run try further ones.
    // The screen matches the requested size so that the window can fill it.
    args = {"xvfb-run", "-a", "-n", std::to_string(options.display), "-s", "-screen 0 " + screen + "x24 -nolisten tcp"};
  }
  const std::string productSize = options.size.empty() ? "own" : options.size;
  // These must make exactly five arguments including the program name, as Main checks for that
  // count; an empty script is therefore still passed as an empty string. The renderer is left out,
  // because it travels in the environment.
  args.insert(args.end(), {SelfPath(), "--stamp", base, script, IsBaseline(way) ? size : productSize});
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);  // its own group, so that a run past its deadline goes with its X server
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::FILE* log = std::fopen(logPath.c_str(), "w");
    if (log != nullptr) dup2(fileno(log), STDERR_FILENO);
    if (options.xvfb) {
      // Set in the child after the fork, so the choice holds for this run and does not leak into
      // the next.
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      if (renderer == "software") setenv(IsBaseline(way) ? "QT_QUICK_BACKEND" : "RIDU_RENDERER", "software", 1);
      if (renderer == "opengl" && !IsBaseline(way)) setenv("RIDU_RENDERER", "opengl", 1);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when the exec failed. The message goes to the run's log, which Drive prints for
    // a failed run.
    std::perror("exec");
    // Ends the child without flushing the stdio buffers it inherited from the driver, which could
    // print the driver's text twice.
    _exit(127);
  }
  // The driver must give up its own write end, or the read below would never see the end of the
  // output.
  close(out[1]);
  Run run;
  int settles = 0;
  std::string pending;
  // Widened to 64 bits before the multiplication, since 180 s in nanoseconds is already past the
  // range of int.
  const int64_t deadline = NowNs() + int64_t(DeadlineSeconds(script)) * 1000000000;
  bool late = false;
  for (;;) {
    pollfd readable{out[0], POLLIN, 0};
    const int64_t left = (deadline - NowNs()) / 1000000;
    if (left <= 0) {
      late = true;
      break;
    }
    // Waits a second at most, then returns to the deadline test; an interrupted wait takes the
    // same way.
    if (poll(&readable, 1, static_cast<int>(std::min<int64_t>(left, 1000))) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    // Zero means that every write end is closed, normally because the process has ended.
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    // A read may stop in the middle of a line; the rest stays in pending until its newline
    // arrives.
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      ParseLine(pending.substr(0, end), run, settles);
      pending.erase(0, end + 1);
    }
  }
  close(out[0]);
  if (late) {
    // The negative id addresses the whole group that the child founded, so xvfb-run's own children
    // get the signal as well.
    kill(-pid, SIGTERM);
    std::fprintf(stderr, "window_bench: a %s run passed its deadline and was ended.\n", way.c_str());
  }
  int status = 0;
  // Reaps the child, so that none is left as a zombie, and waits for its end before the next run
  // starts.
  waitpid(pid, &status, 0);
  // An exit status of 0 is not enough: a process that never printed its times line has measured
  // nothing.
  run.ok = !late && WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.phases.count("times") != 0;
  return run;
}

// Builds the text of a run's line, such as " total=812.50 idle.cpu=3.20": times fields stand bare,
// others carry their phase. Sizes, frame counts and durations are left out of the text but stay in
// the run.
std::string Values(const std::map<std::string, std::map<std::string, double>>& phases) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(2);
  for (const auto& [phase, fields] : phases) {
    for (const auto& [key, value] : fields) {
      if (key == "width" || key == "height" || key == "frames" || key == "seconds") continue;
      text << ' ' << (phase == "times" ? "" : phase + ".") << key << '=' << value;
    }
  }
  return text.str();
}

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // An even count takes the mean of the middle two: 1, 2, 4, 8 gives (2 + 4) / 2 = 3.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Baselines do not get here from the driver, because the stamping process sends them to their own
// program.
int RunMeasured(char** argv, const std::string& way, int64_t startNs, const std::string& script,
                const std::string& size) {
  if (way == "launcher") return MeasureLauncher(argv, startNs, script, size);
  if (way == "steps") return MeasureSteps(argv, startNs);
  std::fprintf(stderr, "Unknown way %s\n", way.c_str());
  return 2;
}

}  // namespace

// Runs lacking the phase or the key are left out instead of counting as 0, so figures of 4 and 6
// beside a run without one give 5. A result of 0 may therefore also mean that nothing was
// measured.
double Summary::Median(const std::string& way, const std::string& phase, const std::string& key) const {
  const auto found = runs.find(way);
  if (found == runs.end()) return 0;
  std::vector<double> values;
  for (const Run& run : found->second) {
    const auto p = run.phases.find(phase);
    if (p == run.phases.end()) continue;
    const auto k = p->second.find(key);
    if (k != p->second.end()) values.push_back(k->second);
  }
  return MedianOf(values);
}

// Pairs runs of the same round only, as those ran close together under similar load. With 6 for
// the way and 4 for the baseline, a round adds 1.5. A round where either run failed adds nothing.
std::vector<double> Summary::PairRatios(const std::string& way, const std::string& baseline, const std::string& phase,
                                       const std::string& key) const {
  const auto value = [&](const Run& run) {
    const auto p = run.phases.find(phase);
    if (p == run.phases.end()) return 0.0;
    const auto k = p->second.find(key);
    return k == p->second.end() ? 0.0 : k->second;
  };
  std::vector<double> ratios;
  // Tested first because at() throws for a way without runs.
  if (runs.count(way) == 0 || runs.count(baseline) == 0) return ratios;
  for (const Run& ours : runs.at(way)) {
    for (const Run& base : runs.at(baseline)) {
      // A missing figure reads as 0 above, so this test drops it and also rules out a division by
      // zero.
      if (base.round == ours.round && value(ours) > 0 && value(base) > 0) ratios.push_back(value(ours) / value(base));
    }
  }
  return ratios;
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For 1, 2, 4, 8 and q = 0.25 the position is 0.25 * 3 = 0.75, so the result lies three quarters
  // of the way from 1 to 2, at 1.75.
  const double at = q * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(at);
  // At q = 1, or with a single value, there is no upper neighbour to interpolate to.
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (values[below + 1] - values[below]) * (at - static_cast<double>(below));
}

void PrintPairRatios(const char* title, const std::vector<double>& ratios) {
  if (ratios.empty()) {
    std::printf("%s: no pairs\n", title);
    return;
  }
  std::printf("%s: median %.2f (quartiles %.2f to %.2f, range %.2f to %.2f) over %zu pairs\n", title,
              Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75), Quantile(ratios, 0),
              Quantile(ratios, 1), ratios.size());
}

std::vector<std::pair<std::string, double>> Summary::Threads(const std::string& way, const std::string& phase) const {
  std::vector<std::pair<std::string, double>> result;
  const auto found = runs.find(way);
  if (found == runs.end()) return result;
  std::map<std::string, std::vector<double>> byName;
  for (const Run& run : found->second) {
    const auto p = run.threads.find(phase);
    if (p == run.threads.end()) continue;
    // Only creates the entry; the values follow in a second pass, once the names from all runs are
    // known.
    for (const auto& [name, percent] : p->second) byName[name];
  }
  for (auto& [name, values] : byName) {
    for (const Run& run : found->second) {
      const auto p = run.threads.find(phase);
      // Unlike Median, an absent thread counts as 0 here, including one that fell off the
      // process's list of its busiest threads. Shares of 3, 1 and none give 1.
      double value = 0;
      if (p != run.threads.end()) {
        const auto t = p->second.find(name);
        if (t != p->second.end()) value = t->second;
      }
      values.push_back(value);
    }
    result.emplace_back(name, MedianOf(values));
  }
  std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return result;
}

bool Drive(const Options& options, Summary& summary) {
  char pattern[] = "/tmp/window_bench.XXXXXX";
  // mkdtemp replaces the X's in pattern with the actual name, so the path is read from it only
  // afterwards.
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return false;
  }
  const std::filesystem::path home = pattern;
  const std::filesystem::path share = home / "share";
  const std::filesystem::path runtime = home / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // Set in the driver itself, so that each run inherits the same data home, and before the demo
  // show is created.
  setenv("XDG_DATA_HOME", share.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  // Without Xvfb an existing runtime folder is kept, since a Wayland session has its socket there.
  if (options.xvfb || std::getenv("XDG_RUNTIME_DIR") == nullptr) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  // The product's data folder (the application and the player data folders are the same one): the demo show
  // as the current show, and a web service that refuses.
  const std::filesystem::path data = share / kProductFolder;
  ridu_demo::CreateDemoShow(data.string());
  // The socket is bound but never listens, so connections to it are refused at once; keeping it
  // open stops other programs from taking the port during the runs.
  const int refusing = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0 in the address lets the kernel pick a free one, and getsockname reads back which it
  // was.
  if (refusing < 0 || bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("socket");
    return false;
  }
  const int port = ntohs(address.sin_port);
  // The stream creates the file but not its folder, so this has to follow the demo show.
  std::ofstream(data / kSettingsFileName) << "[Network]\nwebApiBaseUrl=http://127.0.0.1:" << port << "/v1\n";
  std::printf("Demo show on %s, web service on 127.0.0.1:%d refusing; %d round(s) of: ",
              options.xvfb ? "Xvfb (xcb platform)" : "the platform of the environment", port, options.runs);
  for (const std::string& way : options.ways) std::printf("%s ", way.c_str());
  std::printf("\nproduct script: %s\nbaseline script: %s\n", options.productScript.c_str(),
              options.baselineScript.c_str());
  if (options.frameRounds > 0) {
    std::printf("then %d round(s) of the first frame only: ", options.frameRounds);
    for (const std::string& way : options.frameWays) std::printf("%s ", way.c_str());
    std::printf("\n");
  }
  std::printf("each round in the opposite order of the one before\n");
  std::fflush(stdout);

  bool ok = true;
  // The baselines' size until a launcher run gave the main window's.
  std::string size = options.size.empty() ? "1366x768" : options.size;
  bool sized = !options.size.empty();
  for (int round = 0; round < options.runs + options.frameRounds; ++round) {
    // With 5 runs and 3 frame rounds, rounds 0 to 4 are full ones and 5 to 7 measure the first
    // frame only.
    const bool frameOnly = round >= options.runs;
    std::vector<std::string> ways = frameOnly ? options.frameWays : options.ways;
    if (round % 2 == 1) std::reverse(ways.begin(), ways.end());
    for (const std::string& way : ways) {
      const bool baseline = IsBaseline(way);
      // Steps and frame-only rounds get the empty script whatever the way; the baseline test
      // applies to the others.
      const std::string script = way == "steps" || frameOnly ? "" : baseline ? options.baselineScript : options.productScript;
      const std::string log = (home / (way + "-" + std::to_string(round) + ".log")).string();
      Run run = RunOnce(options, way, script, size, log);
      if (!run.ok) {
        // One failure makes the final result false, but the remaining runs still take place.
        ok = false;
        std::printf("  %-9s %d  failed; its standard error:\n", way.c_str(), round + 1);
        std::ifstream in(log);
        std::printf("%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        std::fflush(stdout);
        continue;
      }
      run.round = round;
      // The first good launcher run settles the baselines' size for the rest; baselines that ran
      // before it had the default.
      if (SplitWay(way).first == "launcher" && !sized) {
        const auto& times = run.phases["times"];
        if (times.count("width") != 0 && times.at("width") > 0) {
          size = std::to_string(int(times.at("width"))) + "x" + std::to_string(int(times.at("height")));
          sized = true;
        }
      }
      std::printf("  %-9s %d %s\n", way.c_str(), round + 1, Values(run.phases).c_str());
      std::fflush(stdout);
      summary.runs[way].push_back(std::move(run));
    }
  }
  std::printf("  (the baselines' window: %s)\n", size.c_str());
  close(refusing);
  std::error_code ec;
  // The error code variant does not throw, so a folder that cannot be removed leaves the result as
  // it is.
  std::filesystem::remove_all(home, ec);
  return ok;
}

bool TakeSharedOption(const std::vector<std::string>& args, size_t& i, Options& options) {
  // An option that needs a value but stands last matches no branch and is refused like an unknown
  // one.
  const bool value = i + 1 < args.size();
  if (args[i] == "--runs" && value) {
    // A value that is not a number reads as 0 and is raised to 1.
    options.runs = std::max(1, std::atoi(args[++i].c_str()));
  } else if (args[i] == "--no-xvfb") {
    options.xvfb = false;
  } else if (args[i] == "--display" && value) {
    options.display = std::atoi(args[++i].c_str());
  } else if (args[i] == "--size" && value) {
    int width = 0, height = 0;
    options.size = args[++i];
    if (std::sscanf(options.size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return false;
  } else {
    return false;
  }
  return true;
}

int Main(int argc, char** argv, const char* usage,
         bool (*configure)(const std::vector<std::string>& args, Options& options),
         int (*report)(const Options& options, const Summary& summary)) {
  // The measured process: stamps the clock and replaces itself with the measuring run (the baselines' own
  // program, or this one).
  if (argc == 5 && std::strcmp(argv[1], "--stamp") == 0) {
    // Taken before the exec, so the cost of loading the next program counts as start-up. The
    // steady clock runs on across an exec, so that program can subtract this stamp from its own
    // times.
    const std::string start = std::to_string(NowNs());
    const std::string way = argv[2];
    const bool baseline = IsBaseline(way);
    std::string self = SelfPath();
    std::string program =
        baseline ? (std::filesystem::path(self).parent_path() / kBaselineProgram).string() : self;
    std::string measure = "--measure";
    // Six arguments in the order way, stamp, script, size, which the --measure branch below relies
    // on.
    char* next[] = {program.data(), measure.data(), argv[2], const_cast<char*>(start.c_str()), argv[3], argv[4],
                    nullptr};
    // The process id, the group, the environment and the pipe on stdout all survive the exec, so
    // the driver goes on watching the same process.
    execv(next[0], next);
    std::perror("exec");
    return 127;
  }
  if (argc == 6 && std::strcmp(argv[1], "--measure") == 0) {
    return RunMeasured(argv, argv[2], std::atoll(argv[3]), argv[4], argv[5]);
  }

  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  if (!configure(args, options)) {
    std::fprintf(stderr, "Usage: %s %s\n", argv[0], usage);
    return 2;
  }
  // The filesystem calls in Drive throw on failure, which ends here as a message and status 1.
  try {
    Summary summary;
    const bool ok = Drive(options, summary);
    // The report is made even after failed runs, from those that succeeded, but its status then
    // gives way to 1.
    const int status = report(options, summary);
    return ok ? status : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}

}  // namespace window_bench
