#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace ridu::qt {

// What QML does not say about where an object sits: `ObjectTree.enclosingItem(object)` is the item a
// non-visual object (a QtObject, a popup holder) is declared in. GUI thread; owns nothing.
class ObjectTree : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // The nearest item among the parents of `object`; null when `object` is null or no parent is an item.
  Q_INVOKABLE QQuickItem* enclosingItem(QObject* object) const;
};

}  // namespace ridu::qt
