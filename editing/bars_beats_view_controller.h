#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace ridu::qt {

class BarController;
class EditModel;

// The bar ruler of the timeline: one line per bar and beat of the edited song with thinned labels, the song's
// end as a double bar, and the shaded audio lead-in, lead-out and fade areas of the bar region.
//
// GUI thread only. Owned by the timeline controller; the bar region item belongs to the window.
class BarsBeatsViewController : public QObject {
  Q_OBJECT

 public:
  BarsBeatsViewController(QQuickItem* barRegion, QQmlEngine* engine, std::shared_ptr<EditModel> editModel,
                          bool showAudioFade);
  ~BarsBeatsViewController() override;

  // Brings the lines to the edit model's bars and beats, each as a new line would show (the existing lines are
  // reused in order and told what changed; extra ones deleted later, missing ones made); sets the audio areas;
  // thins the labels at once.
  void Rebuild();
  // Deletes the lines (later; they vanish now).
  void Clear();
  // Nothing when unchanged; else every line's scale, then the thinning (faded unless immediate).
  void SetViewScale(double scale, bool immediate);
  void ThinLabels(bool immediate);
  size_t LineCount() const { return lines_.size(); }
  const std::vector<BarController*>& Lines() const { return lines_; }

 private:
  QPointer<QQuickItem> barRegion_;
  QPointer<QObject> audioFadeBox_;
  QQmlEngine* engine_ = nullptr;
  std::shared_ptr<EditModel> editModel_;
  bool showAudioFade_ = false;
  double viewScale_ = 1.0;
  QQmlComponent* component_ = nullptr;
  std::vector<BarController*> lines_;
};

}  // namespace ridu::qt
