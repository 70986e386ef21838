#pragma once

#include <QtCore/QString>

#include "qml_controller.h"

class QQmlComponent;
class QQuickItem;

namespace ridu::qt {

// One bar or beat line of the timeline's bar ruler (TimeBar.qml) with its label. Beat lines hide below the
// beat threshold scale (1.0); bar lines are thinned by the bars-and-beats view only.
//
// GUI thread only. Owns its item (deleted later with the controller).
class BarController : public QmlController {
  Q_OBJECT

 public:
  // position: unscaled pixels (ticks / 25).
  BarController(const QString& label, double position, bool isBar, double viewScale, QQmlComponent* component,
                QQuickItem* parentItem);
  ~BarController() override;

  bool IsBar() const { return isBar_; }
  void SetIsEndBar(bool isEndBar);
  // Nothing when unchanged. A beat line below the threshold is hidden, else shown: at once when immediate,
  // else faded (500 ms).
  void SetViewScale(double scale, bool immediate);
  double ViewScale() const { return viewScale_; }

  // Item state for label thinning.
  double X() const;
  double LabelRight() const;
  bool IsVisible() const;
  void SetShowLabel(bool show);
  // At once, or by the item's fades.
  void Show(bool immediate);
  void Hide(bool immediate);

 private:
  bool isBar_ = false;
  double viewScale_ = 0.0;
  double beatThreshold_ = 1.0;
};

}  // namespace ridu::qt
