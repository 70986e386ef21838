#pragma once

#include "qml_controller.h"

namespace ridu::qt {

// Base of the product's mixer panel controllers: wraps the mixer item of the main window without owning it.
class MixerController : public QmlController {
  Q_OBJECT

 public:
  MixerController(QObject* mixerItem, QQmlEngine* engine);
  ~MixerController() override;
};

}  // namespace ridu::qt
