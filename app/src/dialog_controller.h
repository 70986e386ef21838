#pragma once

#include <memory>
#include <string>

#include "dialog_type.h"
#include "qml_controller.h"

namespace ridu {
class AppSettings;
}

namespace ridu::qt {

// A message window (FlatDialogWindow) with a kind, a title, "OK" and, on request, a "Do not show again"
// box whose answer the settings keep under the dialog's key. The window is owned: destroying the controller
// deletes it later, shown or not. Owners keep one dialog at a time and replace it with each new message.
// GUI thread only.
class DialogController : public QmlController {
  Q_OBJECT

 public:
  // A plain message, shown at once.
  DialogController(std::string message, std::string title, DialogType type, QObject* parentItem,
                   QQmlEngine* engine);
  // Shown at once unless the user asked never to see the dialog with `key` again. Without settings the
  // dialog may always show and offers no box.
  DialogController(std::string message, std::string title, DialogType type, QObject* parentItem,
                   QQmlEngine* engine, std::shared_ptr<ridu::AppSettings> settings, bool offerDoNotShowAgain,
                   std::string key);
  ~DialogController() override;

 public slots:
  // Records that the dialog with this key is not to be shown again.
  void onCheckboxConfirmed();

 private:
  std::shared_ptr<ridu::AppSettings> settings_;
  QString key_;
};

}  // namespace ridu::qt
