#pragma once

namespace ridu::osc {

// Registers the OSC list models (pointer form, so that they travel in a QVariant to QML properties) and
// OscSettings for queued and text-signature connections. Idempotent; GUI thread, before the first use.
void RegisterOscMetaTypes();

}  // namespace ridu::osc
