#pragma once

#include <QtCore/QString>

#include "qml_controller.h"

namespace ridu::qt {

// The window of software acknowledgements (AcknowledgementsWindow), owned: it shows itself on creation and
// is deleted later when the controller goes. Shows the text file at `path`, or an error line when the file
// cannot be read. GUI thread only.
class AcknowledgementsWindowController : public QmlController {
  Q_OBJECT

 public:
  AcknowledgementsWindowController(QObject* parentItem, QQmlEngine* engine, QString path);
  ~AcknowledgementsWindowController() override;
};

}  // namespace ridu::qt
