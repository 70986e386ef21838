/*
 * Creates a question window from QML, configures it, connects its acceptance to the caller's
 * callback and shows it last. The window is held through a QPointer, which turns null when the
 * window is deleted elsewhere, so the later methods test it before use.
 */
#include "input_dialog_controller.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <exception>
#include <iostream>

namespace ridu::qt {

namespace {
const char* const kInputUrl = "qrc:/qt/qml/com/tallyvane/ridu_ui/qml/FlatInputWindow.qml";

void PrintErrors(const QQmlComponent& component) {
  for (const QQmlError& e : component.errors()) std::cerr << e.toString().toStdString() << '\n';
}
}  // namespace

InputDialogController::InputDialogController(std::string message, std::string title, DialogType type,
                                             QObject* parent, QQmlEngine* engine,
                                             std::function<void(std::string)> onAccepted, bool showConfirmation)
    : QObject(parent) {
  QQmlComponent component(engine, QUrl(kInputUrl));
  if (component.isError()) {
    PrintErrors(component);
    return;
  }
  // showConfirmation is passed as an initial property, so it is already set while the window's
  // bindings are first evaluated; the other properties follow on the finished object.
  QObject* window = component.createWithInitialProperties({{"showConfirmation", showConfirmation}});
  if (window == nullptr) {
    PrintErrors(component);
    return;
  }
  window_ = window;
  window->setProperty("title", QString::fromStdString(title));
  window->setProperty("text", QString::fromStdString(message));
  window->setProperty("type", DialogTypeText(type));
  connect(window, SIGNAL(accepted()), this, SLOT(accepted()));
  // Stored before the window becomes visible, so an answer finds the callback in place.
  onAccepted_ = std::move(onAccepted);
  window->setProperty("visible", true);
}

InputDialogController::~InputDialogController() = default;

QObject* InputDialogController::GetQmlObject() const { return window_.data(); }

void InputDialogController::SetConfirmationPreamble(const QString& preamble) {
  if (window_) window_->setProperty("confirmationPreamble", preamble);
}

void InputDialogController::SetProperty(const QString& name, const QVariant& value) {
  // The temporary UTF-8 buffer lives until the end of the full expression, long enough for
  // setProperty to read the name.
  if (window_) window_->setProperty(name.toUtf8().constData(), value);
}

void InputDialogController::accepted() {
  try {
    if (!window_ || !onAccepted_) return;
    // The text is copied out before the callback runs, so the callback may delete the window
    // without invalidating its argument.
    onAccepted_(window_->property("value").toString().toStdString());
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  }
}

}  // namespace ridu::qt
