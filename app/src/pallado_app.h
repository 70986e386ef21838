#pragma once

#include "musical_app.h"

namespace ridu::qt {

// The application object of this product: a MusicalApp with the product's player factory.
class PalladoApp : public MusicalApp {
  Q_OBJECT

 public:
  PalladoApp(int argc, char** argv);
  ~PalladoApp() override;
};

}  // namespace ridu::qt
