/*
 * Builds or wraps one QML object and gives subclasses a narrow way to read and write it. Both
 * creating constructors end in Create_, which runs QML's two-step creation; the wrapping one only
 * stores its pointers. The object is then reached through a QPointer, so one deleted elsewhere
 * reads as null. Release goes through Closing_, whether the destructor or a connected signal calls
 * it.
 */
#include "qml_controller.h"

#include <QtCore/QMetaMethod>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <iostream>
#include <stdexcept>

namespace ridu::qt {

QmlController::QmlController(QQmlEngine* engine, const QUrl& url, QObject* parent, bool ownsObject,
                             const QVariantMap& initialProperties)
    : QObject(nullptr), engine_(engine), ownsObject_(true) {
  // A local component is enough, as it is used only until Create_ returns. By default a qrc or
  // file URL loads synchronously, so the component is ready or in error by the next line.
  QQmlComponent component(engine, url, parent);
  Create_(component, parent, ownsObject, initialProperties);
}

// The null test in the initializer list is needed because the engine is read from the component
// before the body can check it.
QmlController::QmlController(QQmlComponent* component, QObject* parent, bool ownsObject,
                             const QVariantMap& initialProperties)
    : QObject(nullptr), engine_(component != nullptr ? component->engine() : nullptr), ownsObject_(true) {
  if (component == nullptr) {
    std::cerr << "No QML component to create from.\n";
    return;
  }
  Create_(*component, parent, ownsObject, initialProperties);
}

void QmlController::Create_(QQmlComponent& component, QObject* parent, bool ownsObject,
                            const QVariantMap& initialProperties) {
  if (component.isError()) {
    std::cerr << component.errorString().toStdString() << '\n';
    return;
  }
  // Builds the object but holds its bindings back until completeCreate, which leaves room for the
  // steps between.
  QObject* object = component.beginCreate(engine_->rootContext());
  if (object == nullptr) {
    std::cerr << "Failed to create " << component.url().toString().toStdString() << '\n';
    for (const QQmlError& e : component.errors()) std::cerr << e.toString().toStdString() << '\n';
    ownsObject_ = false;
    return;
  }
  component.setInitialProperties(object, initialProperties);
  qmlObject_ = object;
  ownsObject_ = ownsObject;

  if (parent != nullptr) {
    // This parent governs lifetime only; the visual parent is set separately below, and an item
    // without one is not drawn.
    object->setParent(parent);
    auto* parentWindow = qobject_cast<QQuickWindow*>(parent);
    auto* parentItem = qobject_cast<QQuickItem*>(parent);
    if (!object->isWindowType()) {
      if (auto* item = qobject_cast<QQuickItem*>(object)) {
        // An item cannot hang under a window itself, only under its content item.
        item->setParentItem(parentWindow != nullptr ? parentWindow->contentItem() : parentItem);
      }
    } else {
      // The property is a QWindow*: an item in its place would be ignored without a word.
      QWindow* transient = parentWindow != nullptr ? parentWindow
                           : parentItem != nullptr ? parentItem->window()
                                                   : nullptr;
      if (transient != nullptr) object->setProperty("transientParent", QVariant::fromValue(transient));
    }
  }
  // Runs the bindings and Component.onCompleted last, so they already see the initial properties
  // and the parents set above.
  component.completeCreate();
}

QmlController::QmlController(QObject* qmlObject, QQmlEngine* engine)
    : QObject(nullptr), engine_(engine), qmlObject_(qmlObject), ownsObject_(false) {}

QmlController::~QmlController() { Closing_(nullptr); }

QObject* QmlController::GetQmlObject() const { return qmlObject_.data(); }

void QmlController::SetVisible(bool visible) {
  if (qmlObject_.isNull()) throw std::runtime_error("Cannot Set QML Object visible. Qml Object is null.");
  qmlObject_->setProperty("visible", visible);
}

int QmlController::GetX() const { return qmlObject_ ? qmlObject_->property("x").toInt() : 0; }

int QmlController::GetRightEdge() const {
  if (!qmlObject_) return 0;
  // Each part becomes an int before the sum: x 10.4 with width 20.4 gives 30, not 31.
  return qmlObject_->property("x").toInt() + qmlObject_->property("width").toInt();
}

void QmlController::SetZ(int z) {
  if (auto* item = qobject_cast<QQuickItem*>(qmlObject_.data())) item->setZ(double(z));
}

void QmlController::Closing_(QQuickCloseEvent*) {
  if (qmlObject_ && ownsObject_) {
    // Deferred because the call may come from the object's own closing signal, and a sender must
    // not be deleted while it emits.
    qmlObject_->deleteLater();
    // Makes a second call, such as the destructor's after a close, do nothing.
    qmlObject_ = nullptr;
  }
}

void QmlController::ReportError_(const std::string& message, const std::string& title) {
  try {
    // Without this test, a message emitted with no receiver would vanish.
    if (isSignalConnected(QMetaMethod::fromSignal(&QmlController::error))) {
      emit error(message, title);
      return;
    }
  } catch (...) {
    // A failing receiver must not send the failure back into QML; standard error gets the message.
  }
  std::cerr << title << ": " << message << '\n';
}

}  // namespace ridu::qt
