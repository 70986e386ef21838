// The sound-effect catalogue as each of its four readers takes it: any bytes give entries or one of the
// readers' exceptions, never a crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "sfx/sfx_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (ridu::qt::CatalogueReader reader :
       {ridu::qt::CatalogueReader::Manager, ridu::qt::CatalogueReader::InstanceDialog,
        ridu::qt::CatalogueReader::PrimaryTool, ridu::qt::CatalogueReader::AmbientTool}) {
    try {
      (void)ridu::qt::ReadSfxCatalogueBytes(reader, bytes);
    } catch (const std::runtime_error&) {
      // The readers' refusals.
    }
  }
  return 0;
}
