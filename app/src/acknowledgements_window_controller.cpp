/*
 * Creates the owned window through the base class, then reads the whole text file into it once;
 * later changes to the file do not show.
 */
#include "acknowledgements_window_controller.h"

#include <QtCore/QFile>
#include <QtCore/QTextStream>

namespace ridu::qt {

namespace {
const char* const kAcknowledgementsUrl = "qrc:/qt/qml/com/tallyvane/ridu_ui/qml/AcknowledgementsWindow.qml";
}

AcknowledgementsWindowController::AcknowledgementsWindowController(QObject* parentItem, QQmlEngine* engine,
                                                                   QString path)
    : QmlController(engine, QUrl(kAcknowledgementsUrl), parentItem, true, {}) {
  QObject* window = GetQmlObject();
  // The base has already reported why creation failed.
  if (window == nullptr) return;
  QFile file(path);
  // Text mode turns Windows line ends into plain "\n" before the page gets the text.
  if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream stream(&file);
    window->setProperty("acknowledgementText", stream.readAll());
  } else {
    window->setProperty("acknowledgementText", QString("Error: Unable to Load Acknowledgements."));
  }
}

AcknowledgementsWindowController::~AcknowledgementsWindowController() = default;

}  // namespace ridu::qt
