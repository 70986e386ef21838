/*
 * Keeps one QML line item of the timeline in step with C++ copies of its label, position, kind and
 * scale. Reuse turns an existing item into a different line and writes only the properties that
 * differ, while SetViewScale follows the zoom and picks Show or Hide for lines that are not bars.
 * Without a QML item, setters leave QML alone and getters give 0 or false.
 */
#include "editing/bar_controller.h"

#include <QtCore/QMetaObject>
#include <QtQuick/QQuickItem>

namespace ridu::qt {

BarController::BarController(const QString& label, double position, bool isBar, double viewScale,
                             QQmlComponent* component, QQuickItem* parentItem)
    : QmlController(component, parentItem, true, {{"basePos", position}, {"barLabel", label}, {"isBar", isBar}}),
      label_(label),
      position_(position),
      isBar_(isBar) {
  SetViewScale(viewScale, true);
}

// Hides the line at once, since the QML object may be deleted only later and would otherwise still
// be drawn.
BarController::~BarController() {
  if (QObject* item = GetQmlObject()) item->setProperty("visible", false);
}

void BarController::SetIsEndBar(bool isEndBar) {
  isEndBar_ = isEndBar;
  if (QObject* item = GetQmlObject()) item->setProperty("isEndBar", isEndBar);
}

void BarController::Reuse(const QString& label, double position, bool isBar, bool isEndBar, double viewScale) {
  QObject* item = GetQmlObject();
  if (item == nullptr) return;
  // Stop the fade before resetting the opacity, or a running animation could overwrite the 1.0.
  if (faded_) {
    QMetaObject::invokeMethod(item, "stopFades");
    item->setProperty("lineOpacity", 1.0);
    faded_ = false;
  }
  if (label != label_) {
    label_ = label;
    item->setProperty("barLabel", label);
  }
  if (position != position_) {
    position_ = position;
    item->setProperty("basePos", position);
  }
  if (isBar != isBar_) {
    isBar_ = isBar;
    item->setProperty("isBar", isBar);
  }
  if (isEndBar != isEndBar_) SetIsEndBar(isEndBar);
  if (viewScale != viewScale_) {
    viewScale_ = viewScale;
    item->setProperty("viewScale", viewScale);
  }
  // Written without a comparison, because fades and Show or Hide change visibility with no copy
  // kept here.
  if (auto* quickItem = qobject_cast<QQuickItem*>(item)) {
    quickItem->setVisible(ShownAt(viewScale));
  } else {
    item->setProperty("visible", ShownAt(viewScale));
  }
}

void BarController::SetViewScale(double scale, bool immediate) {
  if (scale == viewScale_) return;
  viewScale_ = scale;
  if (QObject* item = GetQmlObject()) item->setProperty("viewScale", scale);
  // Bars leave here, so a zoom step passes them the new scale but never fades or hides them.
  if (isBar_) return;
  if (ShownAt(scale)) {
    Show(immediate);
  } else {
    Hide(immediate);
  }
}

double BarController::X() const {
  QObject* item = GetQmlObject();
  return item != nullptr ? item->property("x").toDouble() : 0.0;
}

double BarController::LabelRight() const {
  QObject* item = GetQmlObject();
  return item != nullptr ? item->property("labelRight").toDouble() : 0.0;
}

bool BarController::IsVisible() const {
  QObject* item = GetQmlObject();
  return item != nullptr && item->property("visible").toBool();
}

void BarController::SetShowLabel(bool show) {
  if (QObject* item = GetQmlObject()) item->setProperty("showLabel", show);
}

void BarController::Show(bool immediate) {
  QObject* item = GetQmlObject();
  if (item == nullptr) return;
  if (immediate) {
    item->setProperty("visible", true);
    item->setProperty("lineOpacity", 1.0);
  } else {
    // Remembered even after the fade ends, until Reuse clears it.
    faded_ = true;
    QMetaObject::invokeMethod(item, "fadeInMethod");
  }
}

void BarController::Hide(bool immediate) {
  QObject* item = GetQmlObject();
  if (item == nullptr) return;
  if (immediate) {
    item->setProperty("visible", false);
  } else {
    faded_ = true;
    QMetaObject::invokeMethod(item, "fadeOutMethod");
  }
}

}  // namespace ridu::qt
