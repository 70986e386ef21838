/*
 * Supplies the defaults a product's factory inherits, and derives the version string and two data
 * folders from the fields the product fills in. Both folder methods build on identifier_, so it
 * must be set before either is called.
 */
#include "player_factory.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <filesystem>
#include <system_error>

#include "mixer_controller.h"

namespace ridu {

PlayerUnavailableError::PlayerUnavailableError(const std::string& message) : std::logic_error(message) {}
PlayerUnavailableError::~PlayerUnavailableError() = default;

PlayerFactory::~PlayerFactory() = default;

void PlayerFactory::mainWindowReady() {}

std::unique_ptr<ridu::qt::MixerController> PlayerFactory::createMixerController(
    QQmlApplicationEngine*, QObject*, std::shared_ptr<Interface> player, std::shared_ptr<ridu::AppSettings> settings) {
  player.reset();
  settings.reset();
  return nullptr;
}

QString PlayerFactory::versionString() const {
  return QString::number(versionMajor_) + "." + QString::number(versionMinor_) + "." + QString::number(versionPatch_);
}

QString PlayerFactory::playerDataDirectory() const {
  const QDir local(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
  // With a local data folder of /data/org/app and the identifier pallado this is
  // /data/org/app/../pallado, which absolutePath returns as /data/org/pallado.
  QDir folder(local.filePath("../" + identifier_));
  if (!folder.exists()) folder.mkpath(".");
  return folder.absolutePath();
}

std::string PlayerFactory::appDataDirectory() const {
  const std::filesystem::path generic =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdU16String();
  // Absolute, as the player data folder is: the show records place their folders under this path, and the
  // window joins a relative one to the player data folder again.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(generic / identifier_.toStdU16String(), ec);
  if (ec) throw std::filesystem::filesystem_error("absolute", generic, ec);
  // An existing folder is not an error here: ec stays clear and the path is returned as usual. The
  // error_code form lets the exception name the step that failed and its path.
  std::filesystem::create_directories(folder, ec);
  if (ec) throw std::filesystem::filesystem_error("create_directories", folder, ec);
  return folder.string();
}

}  // namespace ridu
