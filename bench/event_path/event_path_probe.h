#pragma once

#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace event_path {

// Nanoseconds on the steady clock.
inline int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Watches one property of the window on the GUI thread: at each change it reads the property's text and
// hands it, with the time it was seen, to the observer. The change signal is the property's own notify
// signal, emitted inside the write, so the time is the time the property took its new value.
class PropertyProbe : public QObject {
  Q_OBJECT

 public:
  using Observer = std::function<void(const QString& value, int64_t seenNs)>;

  PropertyProbe(QObject* window, const char* property, Observer observer)
      : window_(window), property_(property), observer_(std::move(observer)) {
    const QMetaObject* meta = window->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0) throw std::runtime_error(std::string("The window has no property ") + property + ".");
    const QMetaProperty watched = meta->property(index);
    if (!watched.hasNotifySignal()) throw std::runtime_error(std::string(property) + " has no change signal.");
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("OnChanged()"));
    if (!connect(window, watched.notifySignal(), this, slot)) {
      throw std::runtime_error(std::string("Watching ") + property + " failed.");
    }
  }

 public slots:
  void OnChanged() { observer_(window_->property(property_).toString(), NowNs()); }

 private:
  QObject* window_;
  const char* property_;
  Observer observer_;
};

}  // namespace event_path
