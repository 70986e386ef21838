#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <string>

#include "ridu_core/ridu_event.h"

namespace ridu::qt {

// One row of the event list, and the payload of its row signal: the event's start and end ticks, its code, its
// value text (edit_texts.h) and whether it is a span. Equal when all five fields are equal. Signatures written
// as text name it bare ("EventInfoItem"); it is registered under that name (RegisterEditingMetaTypes).
struct EventInfoItem {
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t code = 0;
  QString count;
  bool paired = false;

  static EventInfoItem FromEvent(const cmn::RiduEvent& event);
  friend bool operator==(const EventInfoItem&, const EventInfoItem&) = default;
};

// One row of the marker list, and the payload of its row signal: the marker's text, the bar label of its tick,
// and the tick. Registered as "MarkerInfoItem".
struct MarkerInfoItem {
  std::string name;
  std::string location;
  uint32_t tick = 0;
  friend bool operator==(const MarkerInfoItem&, const MarkerInfoItem&) = default;
};

// Registers the two item types and the data model's types (RegisterMetaTypes) under the names that signatures
// written as text use. Idempotent; GUI thread, before connecting.
void RegisterEditingMetaTypes();

}  // namespace ridu::qt
