/*
 * Fills the wrapped About item once, at construction, then waits for its click signal. The path is
 * kept because each click builds a new window controller that reads the file again.
 */
#include "about_window_controller.h"

#include <exception>

namespace ridu::qt {

AboutWindowController::AboutWindowController(QObject* aboutItem, QQmlEngine* engine, QString version,
                                             QString logoSource, QString acknowledgementsPath,
                                             QString versionIdentifier)
    : QmlController(aboutItem, engine), acknowledgementsPath_(std::move(acknowledgementsPath)) {
  if (aboutItem == nullptr) return;
  connect(aboutItem, SIGNAL(acknowledgementsClicked()), this, SLOT(AcknowledgementsClicked()));
  aboutItem->setProperty("version", version);
  aboutItem->setProperty("versionIdentifier", versionIdentifier);
  aboutItem->setProperty("logoSource", logoSource);
}

AboutWindowController::~AboutWindowController() {
  acknowledgements_.reset();
  acknowledgementsPath_.clear();
}

void AboutWindowController::AcknowledgementsClicked() {
  try {
    // The new controller is built before the assignment releases the old one, so a throw leaves
    // the previous window in place.
    acknowledgements_ =
        std::make_unique<AcknowledgementsWindowController>(GetQmlObject(), Engine(), acknowledgementsPath_);
  } catch (const std::exception& e) {
    // Caught here because an exception must not travel back through the signal into QML.
    ReportError_(e.what(), "Acknowledgements Error");
  }
}

}  // namespace ridu::qt
