// The main window's score view: made over the window's "scoreControl" item on every show load.

#include <QtCore/QVariant>

#include <iostream>

#include "musical_main_controller.h"
#include "score_view_controller.h"

namespace ridu::qt {

void MusicalMainController::CreateScoreView_() {
  scoreView_.reset();
  QObject* window = GetQmlObject();
  QObject* item = window != nullptr ? window->property("scoreControl").value<QObject*>() : nullptr;
  if (item == nullptr) {
    std::cerr << "The main window has no score view.\n";
    return;
  }
  scoreView_ = std::make_unique<ScoreViewController>(Engine(), item, player_, showRecordStore_);
  // Never throws: a score that cannot be read shows as an empty one.
  scoreView_->LoadScorePages_();
}

}  // namespace ridu::qt
