#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include "qml_controller.h"
#include "ridu_core/ridu_event.h"

class QQmlComponent;
class QQuickItem;

namespace ridu::qt {

// One changelog event on the timeline: creates and owns its QML item (from a component shared by all items of
// that file) under a row item of the timeline, and reports clicks, double clicks and drags of it.
//
// The event is not owned: it points into the changelog editor's song log, so the timeline deletes every item
// controller before the editor changes the log. Items built from the song's tempo, key and meter carry no
// event (null) and are never editable.
//
// GUI thread only. Positions reported by drags are unscaled pixels (ticks / 25).
class RiduEventController : public QmlController {
  Q_OBJECT

 public:
  RiduEventController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component, QQuickItem* parentItem,
                      const QVariantMap& initialProperties);
  ~RiduEventController() override;

  const cmn::RiduEvent* GetEvent() const { return event_; }
  bool IsEditable() const { return editable_; }
  bool IsSelected() const { return selected_; }
  // Writes the item's editable only when it changes.
  void SetEditable(bool editable);
  void SetSelected(bool selected);
  // Writes the item's viewScale (regions: through their SetViewScale signal).
  virtual void ApplyViewScale(double scale);
  // The item's drawn x and width, and its label's width (markers; else the width).
  double ItemX() const;
  double ItemWidth() const;

 signals:
  void SelectedSignal(const cmn::RiduEvent* event);
  void DoubleClickedSignal();
  void DraggedSignal(const cmn::RiduEvent* event, int start, int end, bool adjustLeft, bool adjustRight);

 public slots:
  virtual void Clicked_();
  virtual void DoubleClicked_();
  virtual void Dragged_(int start, int end, bool adjustLeft, bool adjustRight);
  void Dragged_(int start, int end, bool adjustLeft);
  void Dragged_(int start, int end);

 protected:
  void ConnectItem_(const char* signal, const char* member);

 private:
  const cmn::RiduEvent* event_ = nullptr;
  bool editable_ = false;
  bool selected_ = false;
};

// A span event (cut, skip, repeat, vamp, tempo scale, transposition, click, ambient sound effect) drawn as a
// coloured region (TimeRegion.qml) of its region type's colour.
class TimeRegionController : public RiduEventController {
  Q_OBJECT

 public:
  TimeRegionController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component, QQuickItem* parentItem,
                       int regionType, int x, int width);
  int RegionType() const { return regionType_; }
  void ApplyViewScale(double scale) override;

 signals:
  void SetBasePosition(int position);
  void SetViewScale(double scale);

 private:
  int regionType_ = 0;
};

// A caesura (TimeLineCaesura.qml).
class TimeLineCaesuraController : public RiduEventController {
  Q_OBJECT

 public:
  TimeLineCaesuraController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component,
                            QQuickItem* parentItem, int x);
};

// A labelled marker (TimeLineMarker.qml): the song's markers, and its key, tempo and meter changes (no event).
class TimeLineMarkerController : public RiduEventController {
  Q_OBJECT

 public:
  TimeLineMarkerController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component,
                           QQuickItem* parentItem, const QString& label, int x);
  void SetShowLabel(bool show);
  // The label's width whether or not it is shown.
  double LabelWidth() const;
};

// A point cue drawn as an image (TimeLineGlyph.qml): sound-effect cues and OSC cues (dimmed, without double
// click, while OSC is off).
class TimeLineGlyphController : public RiduEventController {
  Q_OBJECT

 public:
  TimeLineGlyphController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component, QQuickItem* parentItem,
                          int x, bool enableOsc, const QString& glyphPath);
};

}  // namespace ridu::qt
