#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <string>

namespace ridu::audio {

namespace internal {
class Engine;
}

// The player of one event id: made by the engine on first need and kept for the engine's life, so a pointer
// from SfxPlayerController::GetPlayer stays valid until shutdown. Lives on the GUI thread.
class SfxPlayerInterface : public QObject {
  Q_OBJECT

 public:
  SfxPlayerInterface(internal::Engine& engine, std::string eventId);
  ~SfxPlayerInterface() override;

  const std::string& eventId() const { return eventId_; }
  // A new voice of the event's effect; its handle, 0 when it did not start.
  uint64_t play();
  // Fades every voice of the event out.
  void stop();

 signals:
  // One of the event's voices ended (played out, faded out or halted). GUI thread.
  void sfxFinished(QString eventId);

 private:
  internal::Engine& engine_;
  std::string eventId_;
};

}  // namespace ridu::audio
