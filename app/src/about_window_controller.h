#pragma once

#include <QtCore/QString>

#include <memory>

#include "acknowledgements_window_controller.h"
#include "qml_controller.h"

namespace ridu::qt {

// Fills the About box (an AboutWindow item living in the menu, wrapped, never deleted) and answers its
// "Acknowledgments" button with a fresh acknowledgements window, deleting the previous one. With a null item
// it connects and writes nothing. GUI thread only.
class AboutWindowController : public QmlController {
  Q_OBJECT

 public:
  AboutWindowController(QObject* aboutItem, QQmlEngine* engine, QString version, QString logoSource,
                        QString acknowledgementsPath, QString versionIdentifier);
  ~AboutWindowController() override;

  // The current acknowledgements window's controller; null until the button was first pressed.
  AcknowledgementsWindowController* Acknowledgements() const { return acknowledgements_.get(); }

 public slots:
  void AcknowledgementsClicked();

 private:
  std::unique_ptr<AcknowledgementsWindowController> acknowledgements_;
  QString acknowledgementsPath_;
};

}  // namespace ridu::qt
