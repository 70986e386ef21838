#pragma once

#include "qml_controller.h"

class QQmlEngine;

namespace ridu::qt {

// Drives a TimeLineStartEndSelector form (bar and beat pickers for an in and an out point). No window shows it
// today; it loads, and the bars picked in it change nothing.
//
// GUI thread only. Creates and owns the form from its resource URL.
class TimelineStartEndSelectorController : public QmlController {
  Q_OBJECT

 public:
  TimelineStartEndSelectorController(QQmlEngine* engine, QObject* parent);

 public slots:
  void OnChangeStartBar_(int index);
  void OnChangeEndBar_(int index);
};

}  // namespace ridu::qt
