#include "launcher.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace ridu::qt {

Launcher::Launcher(QQmlApplicationEngine* engine, std::unique_ptr<ridu::PlayerFactory>&& factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), engine_(engine) {
  // Queued: an exit() before exec() has started is forgotten, and the loop would never end.
  QMetaObject::invokeMethod(this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

Launcher::~Launcher() = default;

}  // namespace ridu::qt
