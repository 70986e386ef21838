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
  // Makes the line another one of the ruler, its item in the state a new controller's would have at viewScale:
  // fades stopped, opaque, visible unless a beat line below the threshold. Writes only what differs.
  void Reuse(const QString& label, double position, bool isBar, bool isEndBar, double viewScale);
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
  // Whether the item shows at `scale` after an immediate change (a beat line hides below the threshold).
  bool ShownAt(double scale) const { return isBar_ || beatThreshold_ <= scale; }

  QString label_;
  double position_ = 0.0;
  bool isBar_ = false;
  bool isEndBar_ = false;
  double viewScale_ = 0.0;
  double beatThreshold_ = 1.0;
  // A fade was started since the item was last made new: its animations may run and its opacity may be off 1.
  bool faded_ = false;
};

}  // namespace ridu::qt
