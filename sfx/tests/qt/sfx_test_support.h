#pragma once

// What the sound-effect window tests share: an engine that finds the compiled-in QML modules, and a trap for
// QML and connection warnings.

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)

namespace sfx_test {

inline std::unique_ptr<QQmlEngine> MakeEngine() {
  auto engine = std::make_unique<QQmlEngine>();
  engine->addImportPath("qrc:/qt/qml");
  return engine;
}

// Runs the deletions that deleteLater() scheduled.
inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Collects every warning (QML, connections) while it lives; the test checks it is empty.
class WarningTrap {
 public:
  WarningTrap() {
    Instance() = this;
    previous_ = qInstallMessageHandler(&WarningTrap::Handle);
  }
  ~WarningTrap() {
    qInstallMessageHandler(previous_);
    Instance() = nullptr;
  }
  QStringList Warnings() const {
    QMutexLocker lock(&mutex_);
    return warnings_;
  }

 private:
  static WarningTrap*& Instance() {
    static WarningTrap* instance = nullptr;
    return instance;
  }
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (WarningTrap* trap = Instance()) {
      if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&trap->mutex_);
        trap->warnings_ << message;
      }
      if (trap->previous_) trap->previous_(type, context, message);
    }
  }

  mutable QMutex mutex_;
  QStringList warnings_;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace sfx_test
