/*
 * Climbs the QObject parent chain from above the given object, so an item never finds itself.
 */
#include "object_tree.h"

namespace ridu::qt {

QQuickItem* ObjectTree::enclosingItem(QObject* object) const {
  for (QObject* up = object != nullptr ? object->parent() : nullptr; up != nullptr; up = up->parent()) {
    if (auto* item = qobject_cast<QQuickItem*>(up)) return item;
  }
  return nullptr;
}

}  // namespace ridu::qt
