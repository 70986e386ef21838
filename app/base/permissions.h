#pragma once

#include <QtCore/QMetaType>

namespace ridu::qt {

// What the user may do with the open show: edit it (admin) and use sound effects. Two bytes, admin first:
// controllers of the timeline keep a pointer to them and read them on every use, so the owner keeps one
// instance at a fixed address and writes it in place.
struct Permissions {
  bool admin = false;
  bool sfx = false;
  friend bool operator==(const Permissions&, const Permissions&) = default;
};
static_assert(sizeof(Permissions) == 2, "two permission bytes, admin then sound effects");

}  // namespace ridu::qt

Q_DECLARE_METATYPE(ridu::qt::Permissions)
