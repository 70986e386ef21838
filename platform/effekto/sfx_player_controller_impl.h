#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

#include "effekto/sfx_repository.h"

namespace ridu::audio {

// The engine's controller object: the Qt face of the process-wide engine. Lives on the GUI thread.
class SfxPlayerControllerImpl : public QObject {
  Q_OBJECT

 public:
  explicit SfxPlayerControllerImpl(QObject* parent = nullptr);
  ~SfxPlayerControllerImpl() override;

  // The engine's controller object. The engine takes repository (leaving the holder empty) only when it holds
  // none; otherwise the holder keeps it. Without an engine (no start-up owner yet) it returns a dormant object
  // that never signals, and the holder keeps the repository. GUI thread.
  static SfxPlayerControllerImpl* instance(std::unique_ptr<SfxRepository>& repository);

 signals:
  // The effect file at effectPath is decoded and ready to play; again for files already in at every reload.
  // Emitted on the engine's loader thread (connect automatically or queued).
  void sfxIsReady(QString effectPath);
};

}  // namespace ridu::audio
