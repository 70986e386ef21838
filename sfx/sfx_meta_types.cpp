/*
 * Registers with Qt, by text name, the types the sound-effect windows exchange; the dialog
 * controller gets two names, so it is found with or without its namespace.
 */
#include <QtCore/QMetaType>

#include "ridu_core/cl_records.h"
#include "sfx/output_paths_model.h"
#include "sfx/standalone_sfx_tool_controller.h"

namespace ridu::qt {

void RegisterSfxMetaTypes() {
  qRegisterMetaType<CL::OutputPath>("CL::OutputPath");
  qRegisterMetaType<ridu::qt::OutputPathsModel*>("ridu::qt::OutputPathsModel*");
  qRegisterMetaType<ridu::qt::StandaloneSFXToolController*>("StandaloneSFXToolController*");
  qRegisterMetaType<ridu::qt::StandaloneSFXToolController*>("ridu::qt::StandaloneSFXToolController*");
}

}  // namespace ridu::qt
