/*
 * Builds a message window from QML, with title and text as initial properties, then sets its kind
 * and makes it visible as the last step. With settings and a requested box, the choice stored
 * under the key decides whether that last step is reached.
 */
#include "dialog_controller.h"

#include <exception>

#include "app_settings.h"

namespace ridu::qt {

namespace {
const char* const kDialogUrl = "qrc:/qt/qml/com/tallyvane/ridu_ui/qml/FlatDialogWindow.qml";
}

DialogController::DialogController(std::string message, std::string title, DialogType type, QObject* parentItem,
                                   QQmlEngine* engine)
    : DialogController(std::move(message), std::move(title), type, parentItem, engine, nullptr, false, {}) {}

DialogController::DialogController(std::string message, std::string title, DialogType type, QObject* parentItem,
                                   QQmlEngine* engine, std::shared_ptr<ridu::AppSettings> settings,
                                   bool offerDoNotShowAgain, std::string key)
    : QmlController(engine, QUrl(kDialogUrl), parentItem, true,
                    {{"title", QString::fromStdString(title)}, {"text", QString::fromStdString(message)}}),
      settings_(std::move(settings)),
      key_(QString::fromStdString(key)) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  window->setProperty("type", DialogTypeText(type));
  if (offerDoNotShowAgain && settings_) {
    connect(window, SIGNAL(checkboxConfirmed()), this, SLOT(onCheckboxConfirmed()));
    // A disabled key returns before SetVisible(true): the window object exists, but this
    // constructor does not show it.
    if (!settings_->IsDialogEnabled(key_)) return;
    window->setProperty("showCheckbox", true);
  }
  SetVisible(true);
}

DialogController::~DialogController() = default;

void DialogController::onCheckboxConfirmed() {
  // Runs as a slot, so a failed store is reported here instead of letting the exception travel
  // through Qt's signal delivery.
  try {
    if (settings_) settings_->SetDialogEnabled(key_, false);
  } catch (const std::exception& e) {
    ReportError_(e.what(), "Settings Error");
  }
}

}  // namespace ridu::qt
