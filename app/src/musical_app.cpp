#include "musical_app.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuickControls2/QQuickStyle>

#include <effekto/sfx_player_controller.h>
#include <effekto/sfx_repository.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app_settings.h"
#include "console_option.h"
#include "error_log.h"
#include "launcher.h"
#include "renderer_choice.h"

namespace ridu::qt {

namespace {
const char* const kSettingsFileName = "general_settings.ridu";

// Qt Quick packs a window's small images into one texture sized from the window, rounded up to powers of two:
// 8 MiB at 1366 × 768 and 16 MiB at 1920 × 1080, allocated and cleared before the window's first frame can
// show. The window's images (icons, shadows, the cover and the logo) fill about half of 1024 × 512 (2 MiB);
// an image that does not fit gets a texture of its own, as before. A value set in the environment stands.
void LimitImageAtlas() {
  if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH")) qputenv("QSG_ATLAS_WIDTH", "1024");
  if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT")) qputenv("QSG_ATLAS_HEIGHT", "512");
}

// The demo generator beside the program when it is there (a build tree), else its bare name.
std::string DemoGenerator() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = program.parent_path() / "ridu_demo_show";
    if (std::filesystem::is_regular_file(beside, error)) return beside.string();
  }
  return "ridu_demo_show";
}

std::string DemoEffectsFolder(const std::string& dataFolder) {
  return (std::filesystem::path(dataFolder) / "demo-sfx").string();
}

}  // namespace

std::string DemoShowCommand(const std::string& dataFolder) {
  return DemoGenerator() + " \"" + dataFolder + "\" --sfx-library \"" + DemoEffectsFolder(dataFolder) + "\"";
}

std::string DemoEffectsEnvironment(const std::string& dataFolder) {
  return "XDG_DATA_DIRS=\"" + DemoEffectsFolder(dataFolder) + ":/usr/local/share:/usr/share\"";
}

void WriteErrorLogFile(const std::string& folder, const std::string& applicationName,
                       const std::string& versionLabel, const std::exception& e) noexcept {
  try {
    const std::filesystem::path logPath = std::filesystem::path(folder) / kErrorLogFileName;
    std::ofstream file(logPath, std::ios::out | std::ios::trunc);
    ErrorLog log(file, applicationName, versionLabel);
    log.LogException(e);
    file.close();
  } catch (...) {
    // Nowhere left to report to.
  }
}

void ReportStartFailure(const std::string& folder, const std::string& applicationName,
                        const std::string& versionLabel, const std::exception& e) noexcept {
  WriteErrorLogFile(folder, applicationName, versionLabel, e);
  try {
    std::error_code ignored;
    const std::filesystem::path logPath =
        std::filesystem::absolute(std::filesystem::path(folder) / kErrorLogFileName, ignored);
    std::string reason = e.what();
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
    for (char& c : reason) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::string line = (applicationName.empty() ? std::string("The program") : applicationName) +
                       " could not start: " + reason + ". The error log is " + logPath.string() + ".";
    if (dynamic_cast<const NoShowSelectedError*>(&e) != nullptr && !folder.empty()) {
      line += " To try it on the demo show: run scripts/demo, or make the demo show and its sound effects "
              "current here with " + DemoShowCommand(folder) + " and start the program with " +
              DemoEffectsEnvironment(folder) + ".";
    }
    std::cerr << line << std::endl;
  } catch (...) {
    // The log is written; nothing is left to tell with.
  }
}

MusicalApp::MusicalApp(int argc, char** argv, std::unique_ptr<ridu::PlayerFactory> factory)
    : QObject(nullptr), argc_(argc) {
  // Standard output and error already reach the terminal on this platform: the option needs no action.
  (void)HasConsoleOption(argc_, argv);

  // Kept until the constructor returns: the error log needs them.
  QString versionLabel;
  std::string dataFolder;
  std::string applicationName;
  std::unique_ptr<ridu::audio::SfxRepository> sfxRepository;
  std::unique_ptr<ridu::audio::SfxPlayerController> sfxPlayerController;

  try {
    versionLabel = factory->versionString() + " - " + factory->buildTag();
    dataFolder = factory->appDataDirectory();
    applicationName = factory->displayName().toStdString();

    sfxRepository = std::make_unique<ridu::audio::ChangeLogSfxRepository>();
    sfxPlayerController = std::make_unique<ridu::audio::SfxPlayerController>(sfxRepository);

    QQuickStyle::setStyle("Basic");
    LimitImageAtlas();
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    application_ = new QGuiApplication(argc_, argv);
    // Before the launcher, whose update check is the first request; the player data folder needs the
    // application object.
    ApplyConfiguredWebApiBaseUrl(QDir(factory->playerDataDirectory()).filePath(kSettingsFileName));
    // Before the first window, which starts the scene graph.
    ApplyRendererChoice(QDir(factory->playerDataDirectory()).filePath(kSettingsFileName));
    engine_ = new QQmlApplicationEngine();
    engine_->addImportPath("qrc:/qt/qml");
    connect(engine_, &QQmlEngine::quit, application_, &QCoreApplication::quit, Qt::DirectConnection);

    launcher_ = new Launcher(engine_, std::move(factory), nullptr);
    exitCode_ = QGuiApplication::exec();

    // The launcher (and with it everything that can still call into sound effects) goes first; windows it
    // scheduled for deletion are deleted now, since the loop that would have done it has ended.
    delete launcher_;
    launcher_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sfxPlayerController.reset();
    sfxRepository.reset();
  } catch (const std::exception& e) {
    exitCode_ = kStartFailedExitCode;
    ReportStartFailure(dataFolder, applicationName, versionLabel.toStdString(), e);
    // Windows that a failed launcher scheduled for deletion: no event loop is left to delete them.
    if (application_ != nullptr) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

MusicalApp::~MusicalApp() {
  delete launcher_;
  delete engine_;
  delete application_;
}

}  // namespace ridu::qt
