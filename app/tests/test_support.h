#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

#include <iostream>
#include <memory>
#include <sstream>

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

namespace test_support {

// An engine that finds the compiled-in modules.
inline std::unique_ptr<QQmlEngine> MakeEngine() {
  auto engine = std::make_unique<QQmlEngine>();
  engine->addImportPath("qrc:/qt/qml");
  return engine;
}

// Runs the deletions that deleteLater() scheduled.
inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Captures what is written to std::cerr while it lives.
class CerrCapture {
 public:
  CerrCapture() : old_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(old_); }
  CerrCapture(const CerrCapture&) = delete;
  CerrCapture& operator=(const CerrCapture&) = delete;
  QString Text() const { return QString::fromStdString(buffer_.str()); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// How a run of a program ended. A run that did not end within its bound was killed and counts as a crash.
struct ProgramRun {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString standardError;
  QString standardOutput;
};

// Runs program headless in workingFolder (made if missing), with dataHome as its data folder and
// runtimeFolder (made private) as its runtime folder; extraEnvironment holds "NAME=value" entries to add.
inline ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& workingFolder,
                             const QString& dataHome, const QString& runtimeFolder,
                             const QStringList& extraEnvironment = {}) {
  QDir().mkpath(workingFolder);
  QDir().mkpath(runtimeFolder);
  QFile::setPermissions(runtimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
  environment.insert("XDG_DATA_HOME", dataHome);
  for (const QString& entry : extraEnvironment) {
    const qsizetype equals = entry.indexOf('=');
    environment.insert(entry.left(equals), entry.mid(equals + 1));
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(workingFolder);
  process.start(program, arguments);
  ProgramRun run;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitCode();
  run.status = process.exitStatus();
  run.standardError = QString::fromLocal8Bit(process.readAllStandardError());
  run.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
  return run;
}

}  // namespace test_support
