/*
 * Passes the mixer item and the engine to QmlController, nothing more.
 */
#include "mixer_controller.h"

namespace ridu::qt {

MixerController::MixerController(QObject* mixerItem, QQmlEngine* engine) : QmlController(mixerItem, engine) {}

MixerController::~MixerController() = default;

}  // namespace ridu::qt
