/*
 * Loads the selector form and ties its two bar-index signals to slots that leave everything as it
 * was.
 */
#include "editing/timeline_start_end_selector_controller.h"

namespace ridu::qt {

TimelineStartEndSelectorController::TimelineStartEndSelectorController(QQmlEngine* engine, QObject* parent)
    : QmlController(engine, QUrl("qrc:/qt/qml/com/tallyvane/musical_ui/qml/TimeLineStartEndSelector.qml"), parent, true,
                    {}) {
  if (QObject* form = GetQmlObject()) {
    // Signals and slots are matched by text at run time: after a rename on either side this still
    // compiles but no longer connects.
    connect(form, SIGNAL(changedStartBarIndex(int)), this, SLOT(OnChangeStartBar_(int)));
    connect(form, SIGNAL(changedEndBarIndex(int)), this, SLOT(OnChangeEndBar_(int)));
  }
}

// The selector shows in no window: a pick changes nothing.
void TimelineStartEndSelectorController::OnChangeStartBar_(int /*index*/) {}

void TimelineStartEndSelectorController::OnChangeEndBar_(int /*index*/) {}

}  // namespace ridu::qt
