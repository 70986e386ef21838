/*
 * Maps a dialog kind to the lowercase word that the dialog controllers set as their window's
 * "type" property.
 */
#include "dialog_type.h"

namespace ridu::qt {

QString DialogTypeText(DialogType type) {
  switch (type) {
    case DialogType::Error:
      return "error";
    case DialogType::Warning:
      return "warning";
    case DialogType::Info:
    default:
      return "info";
  }
}

}  // namespace ridu::qt
