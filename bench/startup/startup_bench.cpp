// Start-up on the demo show: from process start to the main window's first frame, under Xvfb.
//
// The driver (run without --measure) writes the demo show into a data home of its own, points the web service
// at a loopback port that refuses connections (a bound socket that never listens; the settings file's
// "webApiBaseUrl"), and runs this program again once per run and way, under xvfb-run on the xcb platform (or
// on the platform of the environment with --no-xvfb). Each measured process stamps the steady clock and
// replaces itself (exec) with the measuring run, so process start covers exec, loading and static
// initialisation. It prints its times on standard output; the driver prints each run and the medians.
//
// Two ways, with the same classes as the program:
//   - steps: the application object's start (sound-effect player, QGuiApplication, settings, QML engine), the
//     start-up update check as the launcher makes it, then the main window controller, whose player
//     construction (synthesizer and soundfont load, show open) is timed inside the player factory; window
//     load is the rest up to the first frame.
//   - launcher: the same start, then the launcher itself (update check and main window), the player timed in
//     the same way: the real path, for the total.
//   - minimal: the side-by-side baseline, a minimal Qt Quick Controls window (an ApplicationWindow with a
//     button, the same style and platform) from process start to its first frame.
// The driver prints the first-frame ratio launcher ÷ minimal (goal: 1.5 at most).
//
// With --idle S, each measured process then leaves its window at rest: after a second to settle, it reports
// the CPU it used over S seconds (the process, every thread), as a share of one core (goal for the main
// window: under 1 %, beside the minimal window's).
//
// Usage: startup_bench [--runs N] [--way steps|launcher|minimal|all] [--idle S] [--no-xvfb]

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

#include <arpa/inet.h>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <effekto/sfx_player_controller.h>
#include <effekto/sfx_repository.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_settings.h"
#include "demo_show/demo_show.h"
#include "launcher.h"
#include "musical_main_controller.h"
#include "pallado_player_factory.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_midi/fluid_synth_midi_sink.h"
#include "ridu_player_core/interface.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

namespace {

const char* const kSettingsFileName = "general_settings.ridu";
const char* const kProductFolder = "pallado";

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// The product's factory with its player construction timed.
class TimedPlayerFactory : public ridu::qt::PalladoPlayerFactory {
 public:
  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback> callback) override {
    const int64_t start = NowNs();
    std::unique_ptr<Interface> player = PalladoPlayerFactory::createPlayer(showFolder, std::move(callback));
    playerNs += NowNs() - start;
    return player;
  }
  int64_t playerNs = 0;
};

// Runs the event loop until the window shows its first frame (or 60 s pass); the time it was swapped, or 0.
int64_t WaitForFirstFrame(QQuickWindow* window) {
  if (window == nullptr) return 0;
  std::atomic<int64_t> swapped{0};
  QEventLoop loop;
  // The render thread, if any, swaps: the time is taken there, the loop ends on the GUI thread.
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [&] {
        int64_t none = 0;
        if (swapped.compare_exchange_strong(none, NowNs())) {
          QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        }
      },
      Qt::DirectConnection);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(window, &QQuickWindow::frameSwapped, window, nullptr);
  return swapped.load();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& value) { return double(value.tv_sec) + double(value.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for the given seconds.
void RunEventLoop(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

// The share of a core the process used with its window at rest: a second to settle, then `seconds` measured.
double IdleCpuPercent(double seconds) {
  RunEventLoop(1.0);
  const double before = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  RunEventLoop(seconds);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return (CpuSeconds() - before) / wall * 100.0;
}

// The baseline: a minimal Qt Quick Controls window, started as the program starts its own.
int MeasureMinimal(int argc, char** argv, int64_t startNs, double idleSeconds) {
  const int64_t mainNs = NowNs();
  QQuickStyle::setStyle("Basic");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  int status = 0;
  {
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(
        "import QtQuick\nimport QtQuick.Controls\n"
        "ApplicationWindow { width: 1280; height: 800; visible: true; title: \"Minimal\"\n"
        "  Button { anchors.centerIn: parent; text: \"Play\" } }\n");
    QQuickWindow* window = engine.rootObjects().isEmpty()
                               ? nullptr
                               : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    const int64_t frameNs = WaitForFirstFrame(window);
    if (frameNs == 0) status = 1;
    std::ostringstream times;
    times << "start=" << Ms(mainNs - startNs) << " total=" << Ms(frameNs - startNs);
    if (idleSeconds > 0) times << " idle_cpu=" << IdleCpuPercent(idleSeconds);
    std::printf("times %s\n", times.str().c_str());
    std::fflush(stdout);
  }
  return status;
}

// The measured process: start-up one way, its times on standard output as "times <name>=<ms> ...".
int Measure(int argc, char** argv, const std::string& way, int64_t startNs, double idleSeconds) {
  if (way == "minimal") return MeasureMinimal(argc, argv, startNs, idleSeconds);
  const int64_t mainNs = NowNs();
  std::unique_ptr<ridu::qt::Launcher> launcher;
  std::unique_ptr<ridu::qt::MusicalMainController> controller;
  QGuiApplication* application = nullptr;
  QQmlApplicationEngine* engine = nullptr;
  int status = 0;
  {
    auto factory = std::make_unique<TimedPlayerFactory>();
    TimedPlayerFactory* timed = factory.get();

    // As the application object starts.
    ridu_midi::PreloadSoundFont();
    std::unique_ptr<ridu::audio::SfxRepository> sfxRepository = std::make_unique<ridu::audio::ChangeLogSfxRepository>();
    auto sfxPlayerController = std::make_unique<ridu::audio::SfxPlayerController>(sfxRepository);
    QQuickStyle::setStyle("Basic");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    application = new QGuiApplication(argc, argv);
    ridu::ApplyConfiguredWebApiBaseUrl(QDir(factory->playerDataDirectory()).filePath(kSettingsFileName));
    engine = new QQmlApplicationEngine();
    engine->addImportPath("qrc:/qt/qml");
    const int64_t appNs = NowNs();

    std::ostringstream times;
    QQuickWindow* window = nullptr;
    if (way == "steps") {
      // The update check as the launcher makes it: the current show's credentials, its time-out.
      ShowRecordStore store(factory->appDataDirectory());
      const ShowCredentials credentials = store.GetCurrentShowRecord().GetCredentials();
      const int previousTimeout = ridu::networking::GetRequestTimeout();
      ridu::networking::SetRequestTimeout(ridu::qt::Launcher::kUpdateCheckTimeoutMs);
      int code = -1;
      {
        ridu::networking::NetworkApiInterface api(ridu::networking::GetApiBaseUrl());
        api.SetCredentials(credentials, static_cast<CredentialType>(factory->credentialType()));
        code = api.GetAllShowFiles().code;
      }
      ridu::networking::SetRequestTimeout(previousTimeout);
      const int64_t checkNs = NowNs();
      controller = std::make_unique<ridu::qt::MusicalMainController>(engine, timed);
      window = qobject_cast<QQuickWindow*>(controller->MainWindow());
      const int64_t frameNs = WaitForFirstFrame(window);
      if (frameNs == 0) status = 1;
      // The port asked, so that the driver sees the configured service was the one refusing.
      const int port = QUrl(QString::fromStdString(ridu::networking::GetApiBaseUrl())).port();
      times << "code=" << code << " port=" << port << " start=" << Ms(mainNs - startNs) << " app=" << Ms(appNs - mainNs)
            << " check=" << Ms(checkNs - appNs) << " player=" << Ms(timed->playerNs)
            << " window=" << Ms(frameNs - checkNs - timed->playerNs) << " total=" << Ms(frameNs - startNs);
    } else {
      launcher = std::make_unique<ridu::qt::Launcher>(engine, std::move(factory), nullptr);
      ridu::qt::MusicalMainController* main = launcher->MainController();
      window = main != nullptr ? qobject_cast<QQuickWindow*>(main->MainWindow()) : nullptr;
      const int64_t frameNs = WaitForFirstFrame(window);
      if (frameNs == 0) status = 1;
      times << "start=" << Ms(mainNs - startNs) << " app=" << Ms(appNs - mainNs)
            << " player=" << Ms(timed->playerNs)
            << " launcher_rest=" << Ms(frameNs - appNs - timed->playerNs) << " total=" << Ms(frameNs - startNs);
    }
    if (idleSeconds > 0 && status == 0) times << " idle_cpu=" << IdleCpuPercent(idleSeconds);
    std::printf("times %s\n", times.str().c_str());
    std::fflush(stdout);

    // As the application object ends.
    controller.reset();
    launcher.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sfxPlayerController.reset();
    sfxRepository.reset();
    factory.reset();  // the controller borrowed it
  }
  delete engine;
  delete application;
  return status;
}

// --- The driver ---

struct Run {
  std::map<std::string, double> times;
  bool ok = false;
};

// Runs the program in measuring mode, one way, and reads its times.
Run RunOnce(const std::string& self, const std::string& way, double idleSeconds, bool xvfb,
            const std::string& logPath) {
  std::vector<std::string> args;
  if (xvfb) args = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -nolisten tcp"};
  args.insert(args.end(), {self, "--stamp", way, std::to_string(idleSeconds)});
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::FILE* log = std::fopen(logPath.c_str(), "w");
    if (log != nullptr) dup2(fileno(log), STDERR_FILENO);
    if (xvfb) setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror("exec");
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);

  Run run;
  const size_t at = output.find("times ");
  if (at == std::string::npos) return run;
  std::istringstream line(output.substr(at + 6, output.find('\n', at) - at - 6));
  for (std::string field; line >> field;) {
    const size_t eq = field.find('=');
    if (eq != std::string::npos) run.times[field.substr(0, eq)] = std::atof(field.c_str() + eq + 1);
  }
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Drive(int runs, const std::string& wayOption, double idleSeconds, bool xvfb) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char pattern[] = "/tmp/startup_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path home = pattern;
  const std::filesystem::path share = home / "share";
  const std::filesystem::path runtime = home / "runtime";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_DATA_HOME", share.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  if (xvfb || std::getenv("XDG_RUNTIME_DIR") == nullptr) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  // The product's data folder (the application and the player data folders are the same one): the demo show
  // as the current show, and a web service that refuses.
  const std::filesystem::path data = share / kProductFolder;
  const ShowRecord record = ridu_demo::CreateDemoShow(data.string());
  const int refusing = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (refusing < 0 || bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("socket");
    return 1;
  }
  const int port = ntohs(address.sin_port);
  std::ofstream(data / kSettingsFileName) << "[Network]\nwebApiBaseUrl=http://127.0.0.1:" << port << "/v1\n";

  std::printf("Start-up on the demo show (%s), %d run(s) per way; web service on 127.0.0.1:%d refusing\n",
              xvfb ? "Xvfb, xcb platform" : "platform of the environment", runs, port);
  std::printf("Times in ms. start: process start to main; app: application object, settings, QML engine;\n"
              "check: update check; player: player construction (synthesizer, soundfont, show); window: the\n"
              "rest of the main window to its first frame; total: process start to first frame.\n");
  std::vector<std::string> ways;
  if (wayOption == "all" || wayOption == "steps") ways.push_back("steps");
  if (wayOption == "all" || wayOption == "launcher") ways.push_back("launcher");
  if (wayOption == "all" || wayOption == "minimal") ways.push_back("minimal");
  int failures = 0;
  std::map<std::string, std::map<std::string, double>> medians;  // way, column
  for (const std::string& way : ways) {
    std::vector<std::string> columns =
        way == "steps"      ? std::vector<std::string>{"start", "app", "check", "player", "window", "total"}
        : way == "launcher" ? std::vector<std::string>{"start", "app", "player", "launcher_rest", "total"}
                            : std::vector<std::string>{"start", "total"};
    if (idleSeconds > 0) columns.push_back("idle_cpu");
    std::printf("\n%s:\n  %-5s", way.c_str(), "run");
    for (const std::string& column : columns) std::printf(" %13s", column.c_str());
    std::printf("\n");
    std::map<std::string, std::vector<double>> all;
    for (int i = 0; i < runs; ++i) {
      const std::string log = (home / ("run-" + way + "-" + std::to_string(i) + ".log")).string();
      const Run run = RunOnce(self, way, idleSeconds, xvfb, log);
      if (!run.ok) {
        ++failures;
        std::printf("  %-5d failed; its standard error:\n", i + 1);
        std::ifstream in(log);
        std::printf("%s\n", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
        continue;
      }
      std::printf("  %-5d", i + 1);
      for (const std::string& column : columns) {
        const double value = run.times.count(column) != 0 ? run.times.at(column) : 0;
        all[column].push_back(value);
        std::printf(" %13.1f", value);
      }
      if (way == "steps") {
        const auto field = [&](const char* name) { return run.times.count(name) != 0 ? run.times.at(name) : -1.0; };
        std::printf("   (check on port %.0f: code %.0f)", field("port"), field("code"));
      }
      std::printf("\n");
    }
    std::printf("  %-5s", "median");
    for (const std::string& column : columns) {
      medians[way][column] = Median(all[column]);
      std::printf(" %13.1f", medians[way][column]);
    }
    std::printf("\n");
  }
  // The side-by-side figures, one per line for scripts/bench: "figure <name> <value> <baseline>".
  if (medians.count("minimal") != 0) {
    const double minimal = medians["minimal"]["total"];
    for (const char* way : {"launcher", "steps"}) {
      if (medians.count(way) != 0 && minimal > 0) {
        std::printf("\nfirst frame, %s: %.0f ms against the minimal window's %.0f ms: ratio %.2f (goal 1.5 at most)\n",
                    way, medians[way]["total"], minimal, medians[way]["total"] / minimal);
        std::printf("figure first_frame_ms %.1f %.1f\n", medians[way]["total"], minimal);
        break;
      }
    }
    if (idleSeconds > 0) {
      for (const char* way : {"launcher", "steps"}) {
        if (medians.count(way) != 0) {
          std::printf("idle CPU, main window (%s): %.2f %% of a core against the minimal window's %.2f %% "
                      "(goal under 1 %%)\n",
                      way, medians[way]["idle_cpu"], medians["minimal"]["idle_cpu"]);
          std::printf("figure idle_cpu_percent %.3f %.3f\n", medians[way]["idle_cpu"], medians["minimal"]["idle_cpu"]);
          break;
        }
      }
    }
  }
  std::fflush(stdout);
  close(refusing);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  (void)record;
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The measured process: stamps the clock and replaces itself with the measuring run.
  if (argc == 4 && std::strcmp(argv[1], "--stamp") == 0) {
    const std::string start = std::to_string(NowNs());
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string measure = "--measure";
    char* next[] = {self.data(), measure.data(), argv[2], const_cast<char*>(start.c_str()), argv[3], nullptr};
    execv(next[0], next);
    std::perror("exec");
    return 127;
  }
  if (argc == 5 && std::strcmp(argv[1], "--measure") == 0) {
    const int64_t start = std::atoll(argv[3]);
    int qtArgc = 1;
    return Measure(qtArgc, argv, argv[2], start, std::atof(argv[4]));
  }

  int runs = 5;
  std::string way = "all";
  double idleSeconds = 0;
  bool xvfb = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--way") == 0 && i + 1 < argc) {
      way = argv[++i];
    } else if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
      idleSeconds = std::max(0.0, std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--no-xvfb") == 0) {
      xvfb = false;
    } else {
      std::fprintf(stderr, "Usage: %s [--runs N] [--way steps|launcher|minimal|all] [--idle S] [--no-xvfb]\n",
                   argv[0]);
      return 2;
    }
  }
  if (way != "all" && way != "steps" && way != "launcher" && way != "minimal") {
    std::fprintf(stderr, "The way is steps, launcher, minimal or all.\n");
    return 2;
  }
  try {
    return Drive(runs, way, idleSeconds, xvfb);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_bench: %s\n", e.what());
    return 1;
  }
}
