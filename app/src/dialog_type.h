#pragma once

#include <QtCore/QString>

namespace ridu::qt {

// The kind of a message or question. Callers may pass any int: values outside the three show as
// information.
enum class DialogType : int { Error = 0, Warning = 1, Info = 2 };

// "error", "warning" or "info"; "info" for any other value.
QString DialogTypeText(DialogType type);

}  // namespace ridu::qt
