#pragma once

#include <QtCore/QString>

#include <memory>
#include <stdexcept>
#include <string>

class QObject;
class QQmlApplicationEngine;
class Interface;  // the player engine's facade

namespace ridu {
class PlayerOscCallback;
class AppSettings;
namespace qt {
class MixerController;
}

// A factory that has no player for its product: the show cannot be opened with this build.
class PlayerUnavailableError : public std::logic_error {
 public:
  explicit PlayerUnavailableError(const std::string& message);
  ~PlayerUnavailableError() override;
};

// Tells the program which product it is: it makes the player and the mixer controller, and carries the
// product's names, version, images and the switches that show or hide parts of the main window.
// Made once by the application object, then owned by the launcher. GUI thread only.
class PlayerFactory {
 public:
  PlayerFactory() = default;
  PlayerFactory(const PlayerFactory&) = delete;
  PlayerFactory& operator=(const PlayerFactory&) = delete;

  // Opens the show in `showFolder`; whatever the player's constructor throws passes to the caller.
  // `callback` may be empty.
  virtual std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                                  std::shared_ptr<ridu::PlayerOscCallback> callback) = 0;
  virtual ~PlayerFactory();
  // The base makes no mixer: it answers null and releases both handles.
  virtual std::unique_ptr<ridu::qt::MixerController> createMixerController(
      QQmlApplicationEngine* engine, QObject* mixerItem, std::shared_ptr<Interface> player,
      std::shared_ptr<ridu::AppSettings> settings);
  // Called once the main window has drawn its first frame (or a few seconds after it was made, if it has
  // not drawn by then): work the program needs soon but that need not delay that frame starts here. Called
  // once per main window; the base does nothing.
  virtual void mainWindowReady();

  // major.minor.patch in decimal.
  QString versionString() const;

  // The sibling folder named after the identifier of the application's own local data folder, created when
  // missing; its absolute path. Needs the QGuiApplication to exist (the local data folder is named after
  // the application). Holds the settings files and the player's own data.
  QString playerDataDirectory() const;

  // The generic data location joined with the identifier, created with its missing parents. Throws
  // std::filesystem::filesystem_error ("create_directories") when that fails. Holds the error log and the
  // show data.
  std::string appDataDirectory() const;

  const QString& displayName() const { return displayName_; }
  const QString& identifier() const { return identifier_; }
  int credentialType() const { return credentialType_; }
  int versionMajor() const { return versionMajor_; }
  int versionMinor() const { return versionMinor_; }
  int versionPatch() const { return versionPatch_; }
  const QString& buildTag() const { return buildTag_; }
  const QString& logoUrl() const { return logoUrl_; }
  const QString& iconUrl() const { return iconUrl_; }
  bool showAlbumArtImage() const { return showAlbumArtImage_; }
  bool showAudioManager() const { return showAudioManager_; }
  bool showFade() const { return showFade_; }
  bool showScore() const { return showScore_; }
  bool showMixer() const { return showMixer_; }
  bool timelineFlag() const { return timelineFlag_; }
  bool oscEnable() const { return oscEnable_; }
  const std::shared_ptr<void>& sharedHandle() const { return sharedHandle_; }

 protected:
  QString displayName_;
  QString identifier_;
  int credentialType_ = 0;
  int versionMajor_ = 0;
  int versionMinor_ = 0;
  int versionPatch_ = 0;
  QString buildTag_;
  QString logoUrl_;
  QString iconUrl_;
  bool showAlbumArtImage_ = false;
  bool showAudioManager_ = false;
  bool showFade_ = false;
  bool showScore_ = false;
  bool showMixer_ = false;
  bool timelineFlag_ = true;
  bool oscEnable_ = true;
  std::shared_ptr<void> sharedHandle_;
};

}  // namespace ridu
