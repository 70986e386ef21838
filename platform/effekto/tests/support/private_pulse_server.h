#pragma once

// A PulseAudio daemon of the test's own: Debian's `pulseaudio` program started with no configuration of the
// machine's, a native socket in a temporary folder (anonymous clients) and the null sinks asked for, 48 kHz
// float stereo, the first one the default, and for each a source "<name>_rec" described "<description>
// Recording" that records what the sink plays (its monitor remapped: SDL lists no monitor sources). Clients
// reach it with PULSE_SERVER=Address(). Stopped (killed) with the instance. Where it cannot start (no program,
// a container that forbids it) Start says why. While it runs, sinks come and go through Debian's `pactl`.
// A null sink that no client asks for a short latency renders ahead in blocks of two seconds (counted from the
// daemon's start), and a stream that joins it waits up to the end of the block before it plays: a test that
// judges when a stream plays records the sink first and opens its streams once that recording keeps step
// with the clock.

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtNetwork/QLocalSocket>

#include <string>
#include <utility>
#include <vector>

namespace ridu::audio::testing {

class PrivatePulseServer {
 public:
  PrivatePulseServer() = default;
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;
  ~PrivatePulseServer() { Stop(); }

  // sinks: (name, description) pairs. False with reason set when the daemon did not come up within 20 s.
  bool Start(const std::vector<std::pair<std::string, std::string>>& sinks, std::string& reason) {
    const QString program = QStandardPaths::findExecutable("pulseaudio");
    if (program.isEmpty()) {
      reason = "the pulseaudio program is not installed";
      return false;
    }
    if (!folder_.isValid()) {
      reason = "no temporary folder";
      return false;
    }
    const QString root = folder_.path();
    for (const char* sub : {"home", "run", "config"}) QDir(root).mkpath(sub);
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root + "/home");
    environment.insert("XDG_RUNTIME_DIR", root + "/run");
    environment.insert("XDG_CONFIG_HOME", root + "/config");
    environment.insert("PULSE_RUNTIME_PATH", root + "/run/pulse");
    environment.remove("PULSE_SERVER");
    environment.remove("DISPLAY");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    socket_ = root + "/native";
    QStringList arguments{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                          "--system=no", "--log-target=stderr", "--log-level=error", "-L",
                          "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1"};
    for (const auto& [name, description] : sinks) {
      arguments << "-L"
                << QString::fromStdString("module-null-sink sink_name=" + name +
                                          " rate=48000 format=float32le channels=2 sink_properties=device.description=" +
                                          description);
      arguments << "-L"
                << QString::fromStdString("module-remap-source master=" + name + ".monitor source_name=" + name +
                                          "_rec source_properties=device.description=" + description + "Recording");
    }
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000)) {
      reason = "pulseaudio did not start: " + process_.errorString().toStdString();
      return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
      if (process_.state() != QProcess::Running) {
        reason = "pulseaudio exited: " + QString::fromLocal8Bit(process_.readAll()).simplified().toStdString();
        return false;
      }
      QLocalSocket probe;
      probe.connectToServer(socket_);
      if (probe.waitForConnected(500)) {
        probe.disconnectFromServer();
        return true;
      }
      QThread::msleep(50);
    }
    reason = "pulseaudio did not answer on its socket within 20 s: " +
             QString::fromLocal8Bit(process_.readAll()).simplified().toStdString();
    Stop();
    return false;
  }

  std::string Address() const { return "unix:" + socket_.toStdString(); }

  // One more null sink like those of Start (without its recording source), while the daemon runs: the index of
  // its module, or -1 with reason set.
  int AddSink(const std::string& name, const std::string& description, std::string& reason) {
    std::string output;
    if (!Control({"load-module", "module-null-sink",
                  QString::fromStdString("sink_name=" + name),
                  "rate=48000", "format=float32le", "channels=2",
                  QString::fromStdString("sink_properties=device.description=" + description)},
                 output)) {
      reason = output;
      return -1;
    }
    bool number = false;
    const int index = QString::fromStdString(output).toInt(&number);
    if (!number) reason = "pactl answered \"" + output + "\"";
    return number ? index : -1;
  }
  // Unloads a module (a sink goes, with the streams that play on it). False with reason set when it failed.
  bool RemoveModule(int index, std::string& reason) { return Control({"unload-module", QString::number(index)}, reason); }

  // Runs pactl against this daemon: true when it succeeded; output holds what it said (or why it did not run).
  bool Control(const QStringList& arguments, std::string& output) {
    const QString program = QStandardPaths::findExecutable("pactl");
    if (program.isEmpty()) {
      output = "the pactl program is not installed";
      return false;
    }
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PULSE_SERVER", QString::fromStdString(Address()));
    pactl.setProcessEnvironment(environment);
    pactl.setProcessChannelMode(QProcess::MergedChannels);
    pactl.start(program, arguments);
    if (!pactl.waitForFinished(30000)) {
      output = "pactl did not finish within 30 s";
      pactl.kill();
      pactl.waitForFinished(5000);
      return false;
    }
    output = QString::fromLocal8Bit(pactl.readAll()).trimmed().toStdString();
    return pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
  }

  void Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

 private:
  QTemporaryDir folder_;
  QString socket_;
  QProcess process_;
};

}  // namespace ridu::audio::testing
