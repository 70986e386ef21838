// The main window's score view: its controller is made on every show load and drives the window's
// "scoreControl" item, which the window builds only when the Score tab is first chosen.

#include <QtCore/QVariant>

#include <iostream>

#include "musical_main_controller.h"
#include "score_view_controller.h"

namespace ridu::qt {

void MusicalMainController::CreateScoreView_() {
  scoreView_.reset();
  QObject* window = GetQmlObject();
  if (window == nullptr || window->metaObject()->indexOfProperty("scoreControl") < 0) {
    std::cerr << "The main window has no score view.\n";
    return;
  }
  QObject* item = window->property("scoreControl").value<QObject*>();
  scoreView_ = std::make_unique<ScoreViewController>(Engine(), item, player_, showRecordStore_);
  // The view comes when the Score tab is first chosen; it gets the pages and the page reported so far.
  connect(window, SIGNAL(scoreControlChanged()), this, SLOT(onScoreControlChanged_()), Qt::UniqueConnection);
  // Never throws: a score that cannot be read shows as an empty one.
  scoreView_->LoadScorePages_();
}

void MusicalMainController::onScoreControlChanged_() {
  QObject* window = GetQmlObject();
  if (scoreView_ && window != nullptr) scoreView_->AttachView(window->property("scoreControl").value<QObject*>());
}

}  // namespace ridu::qt
