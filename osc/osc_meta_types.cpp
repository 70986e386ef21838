/*
 * Enters the types in Qt's process-wide registry, with OscSettings under the fully qualified name
 * that the oscSettingsUpdated signature spells.
 */
#include "osc/osc_meta_types.h"

#include <QtCore/QMetaType>

#include "osc/dual_roled_list_model.h"
#include "osc/network_list_model.h"
#include "osc/osc_settings.h"

namespace ridu::osc {

void RegisterOscMetaTypes() {
  qRegisterMetaType<DualRoledListModel*>();
  qRegisterMetaType<ridu::NetworkListModel*>();
  qRegisterMetaType<OscSettings>("ridu::osc::OscSettings");
}

}  // namespace ridu::osc
