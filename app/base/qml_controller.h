#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

#include <string>

class QQmlComponent;
class QQmlEngine;
class QQuickCloseEvent;

namespace ridu::qt {

// Base of every controller that drives one QML object: either a window it creates from a resource URL (and
// may own), or an item living in another window that it only wraps and never deletes.
//
// GUI thread only: the QML object belongs to the engine's thread. The engine is not owned and must outlive
// the controller. An owned object is deleted later through the event loop, by Closing_ or the destructor.
class QmlController : public QObject {
  Q_OBJECT

 public:
  // Creates the object from `url` in the engine's root context, with `initialProperties` set before its
  // bindings complete. With a parent, the parent becomes the object's QObject parent; an item is placed
  // under the parent item (a window parent gives its content item) and a window gets the parent's window as
  // transient parent. Never throws for a bad URL or a QML error: those go to standard error and leave
  // GetQmlObject() null.
  QmlController(QQmlEngine* engine, const QUrl& url, QObject* parent, bool ownsObject,
                const QVariantMap& initialProperties);

  // The same from a component compiled once and shared by many controllers (timeline items: one component per
  // file, not per item). The component must outlive the call only.
  QmlController(QQmlComponent* component, QObject* parent, bool ownsObject, const QVariantMap& initialProperties);

  // Wraps an existing object without owning it.
  QmlController(QObject* qmlObject, QQmlEngine* engine);

  ~QmlController() override;

  // The driven object; null when creation failed, after Closing_ released it, or when something else
  // (for example its QObject parent) deleted it.
  QObject* GetQmlObject() const;

  // Writes the object's "visible"; throws std::runtime_error when there is no object.
  void SetVisible(bool visible);

  // The object's "x", and "x" + "width", as ints; 0 without an object.
  int GetX() const;
  int GetRightEdge() const;

  // Sets the item's z; does nothing without an object or when the object is not an item.
  void SetZ(int z);

 signals:
  void information(std::string message, std::string title);
  void error(std::string message, std::string title);

 public slots:
  // Deletes an owned object later and forgets it; leaves a wrapped object alone. The event is not used.
  void Closing_(QQuickCloseEvent* event);

 protected:
  QQmlEngine* Engine() const { return engine_; }

  // Reports a failure caught in a slot that QML reached: through `error` when someone listens, else on
  // standard error. Never throws.
  void ReportError_(const std::string& message, const std::string& title);

 private:
  void Create_(QQmlComponent& component, QObject* parent, bool ownsObject, const QVariantMap& initialProperties);

  QQmlEngine* engine_ = nullptr;
  QPointer<QObject> qmlObject_;
  bool ownsObject_ = false;
};

}  // namespace ridu::qt
