// The engine's reading of the effect library's manifest: any bytes give a manifest (maybe empty), never a
// crash; every file it resolves lies inside the library folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "effekto/sfx_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ridu::sfx::SfxManifest manifest =
      ridu::sfx::SfxManifest::FromJson(std::string_view(reinterpret_cast<const char*>(data), size), "/library/sfx");
  for (const auto& entry : manifest.entries()) {
    const auto path = manifest.path(entry.id);
    if (path && path->rfind("/library/sfx/", 0) != 0) std::abort();
    (void)manifest.displayName(entry.id);
    (void)manifest.type(entry.id);
  }
  return 0;
}
