#pragma once

// What the sound-effect window tests share: an engine that finds the compiled-in QML modules.

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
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

}  // namespace sfx_test
