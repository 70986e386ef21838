#pragma once

#include <QtCore/QObject>

#include <exception>
#include <memory>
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

// The application object: its constructor runs the whole program, event loop included, and writes the
// error log ("ridu_dr_error_log.txt" in the application data folder, or the working folder when that folder
// is not known yet) when a standard exception escapes start-up. No exception leaves the constructor.
// Owns the QGuiApplication, the QML engine and the launcher. Main thread only.
class MusicalApp : public QObject {
  Q_OBJECT

 public:
  MusicalApp(int argc, char** argv, std::unique_ptr<ridu::PlayerFactory> factory);
  ~MusicalApp() override;

 private:
  // QGuiApplication keeps a reference to argc for its whole life.
  int argc_;
  QGuiApplication* application_ = nullptr;
  QQmlApplicationEngine* engine_ = nullptr;
  Launcher* launcher_ = nullptr;
};

}  // namespace ridu::qt
