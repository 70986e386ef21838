#pragma once

#include <QtCore/QMetaType>

namespace ridu::qt {

// What the user may do with the open show: edit it (admin) and use sound effects. Two bytes, admin first. The
// owner keeps one instance at a fixed address and writes it in place: the edit controller keeps a reference and
// reads admin on every use; the timeline controller keeps its own editable flag, which the owner rewrites
// (TimelineController::SetEditable) whenever it sets the admin permission.
struct Permissions {
  bool admin = false;
  bool sfx = false;
  friend bool operator==(const Permissions&, const Permissions&) = default;
};
static_assert(sizeof(Permissions) == 2, "two permission bytes, admin then sound effects");

}  // namespace ridu::qt

Q_DECLARE_METATYPE(ridu::qt::Permissions)
