/*
 * Condenses an event into the plain value that the event list shows and compares, and registers
 * the row types so that Qt can find them by name.
 */
#include "editing/info_items.h"

#include <QtCore/QMetaType>

#include "editing/edit_texts.h"
#include "ridu_core/qt_metatypes.h"

namespace ridu::qt {

EventInfoItem EventInfoItem::FromEvent(const cmn::RiduEvent& event) {
  return EventInfoItem{event.start(), event.end(), event.code(), QString::fromStdString(EventCountText(event)),
                       event.IsPairedEvent()};
}

void RegisterEditingMetaTypes() {
  RegisterMetaTypes();
  qRegisterMetaType<EventInfoItem>("EventInfoItem");
  qRegisterMetaType<MarkerInfoItem>("MarkerInfoItem");
}

}  // namespace ridu::qt
