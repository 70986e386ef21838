#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <string>

#include "dialog_type.h"

class QQmlEngine;

namespace ridu::qt {

// A question window (FlatInputWindow): accept, cancel and an optional negate button, an optional text field
// and an optional confirmation box. The window is not owned: whoever asked deletes it once answered (and on
// its `closing`, since a frame close answers nothing). GUI thread only.
class InputDialogController : public QObject {
  Q_OBJECT

 public:
  // Makes and shows the window. `onAccepted` (may be empty) receives the typed text, UTF-8, on acceptance.
  // When the window cannot be made the errors go to standard error and no answer ever arrives.
  InputDialogController(std::string message, std::string title, DialogType type, QObject* parent,
                        QQmlEngine* engine, std::function<void(std::string)> onAccepted, bool showConfirmation);
  ~InputDialogController() override;

  // The window, null when it could not be made or was deleted.
  QObject* GetQmlObject() const;
  // Both do nothing without a window.
  void SetConfirmationPreamble(const QString& preamble);
  void SetProperty(const QString& name, const QVariant& value);

 public slots:
  // Passes the window's "value" to the callback. A failing callback is reported on standard error and never
  // leaves the slot.
  void accepted();

 private:
  QPointer<QObject> window_;
  std::function<void(std::string)> onAccepted_;
};

}  // namespace ridu::qt
