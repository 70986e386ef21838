#pragma once

#include <QtCore/QObject>

#include <memory>

#include "player_factory.h"

class QQmlApplicationEngine;

namespace ridu::qt {

// Leads the program from start-up to the main window and from its close button to the end of the event
// loop. This first form keeps the factory and ends the event loop as soon as it runs, with code 0.
// GUI thread only.
class Launcher : public QObject {
  Q_OBJECT

 public:
  Launcher(QQmlApplicationEngine* engine, std::unique_ptr<ridu::PlayerFactory>&& factory, QObject* parent);
  ~Launcher() override;

  ridu::PlayerFactory* Factory() const { return factory_.get(); }

 private:
  std::unique_ptr<ridu::PlayerFactory> factory_;
  QQmlApplicationEngine* engine_;
};

}  // namespace ridu::qt
