// The sound-effect catalogue as each of its four readers takes it, and the engine's own reading of the same
// file: any bytes give entries or one of the readers' exceptions, never a crash.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "effekto/sfx_manifest.h"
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
  const ridu::sfx::SfxManifest manifest =
      ridu::sfx::SfxManifest::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), "/library/sfx");
  for (const auto& entry : manifest.entries()) (void)manifest.path(entry.id);
  return 0;
}
