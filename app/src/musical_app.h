#pragma once

#include <QtCore/QObject>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "player_factory.h"

class QGuiApplication;
class QQmlApplicationEngine;

namespace ridu::qt {

class Launcher;

// The error log's file name.
inline constexpr const char* kErrorLogFileName = "ridu_dr_error_log.txt";

// Writes a fresh error log (any earlier content is gone) in `folder`, or in the working folder when `folder`
// is empty: the header for the application name and version label, then one entry for `e`. A file that
// cannot be opened or written is not reported. Never throws.
void WriteErrorLogFile(const std::string& folder, const std::string& applicationName,
                       const std::string& versionLabel, const std::exception& e) noexcept;

// The exit status of a start that failed (the error log says why).
inline constexpr int kStartFailedExitCode = 1;

// The command that writes the demo show and its sound-effect library into the data folder `dataFolder` and
// makes the show current, and the environment under which the program then finds the effects.
std::string DemoShowCommand(const std::string& dataFolder);
std::string DemoEffectsEnvironment(const std::string& dataFolder);

// Thrown at start when the data folder's show records name no current show: nothing has been installed yet.
// Only this failure is answered with the demo show as the remedy; a damaged show is not to be replaced.
class NoShowSelectedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A start-up failure, told where the operator looks: writes the error log as WriteErrorLogFile does (the log
// stays in its file), then prints one line on standard error naming the failure and the log's path; for
// NoShowSelectedError the line also gives the commands that make the demo show current in `folder`, the data
// folder. Never throws.
void ReportStartFailure(const std::string& folder, const std::string& applicationName,
                        const std::string& versionLabel, const std::exception& e) noexcept;

// The application object: its constructor runs the whole program, event loop included, and writes the
// error log ("ridu_dr_error_log.txt" in the application data folder, or the working folder when that folder
// is not known yet) when a standard exception escapes start-up. No exception leaves the constructor.
// ExitCode() is the program's exit status: the event loop's (0 after a normal close), kStartFailedExitCode
// after a failure at start.
// Owns the QGuiApplication, the QML engine and the launcher. Main thread only.
class MusicalApp : public QObject {
  Q_OBJECT

 public:
  MusicalApp(int argc, char** argv, std::unique_ptr<ridu::PlayerFactory> factory);
  ~MusicalApp() override;

  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_ = 0;
  // QGuiApplication keeps a reference to argc for its whole life.
  int argc_;
  QGuiApplication* application_ = nullptr;
  QQmlApplicationEngine* engine_ = nullptr;
  Launcher* launcher_ = nullptr;
};

}  // namespace ridu::qt
