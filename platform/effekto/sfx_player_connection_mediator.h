#pragma once

#include <QtCore/QObject>

namespace ridu::audio {

// Where the program tells the engine that the show's sound effects changed. GUI thread.
class SfxPlayerConnectionMediator : public QObject {
  Q_OBJECT

 public:
  static SfxPlayerConnectionMediator* instance();

 public slots:
  // Schedules one rebuild of the engine's table for the next turn of the event loop (calls in the same turn
  // share it): the table is read again from the published changelog, new files are loaded, files no entry
  // uses any more are freed. Nothing without an engine. Any time on the GUI thread.
  void onSoundEffectsChanged();

 private:
  SfxPlayerConnectionMediator();
};

}  // namespace ridu::audio
