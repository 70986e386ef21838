// The effect loader as the program runs it, over any bytes as an effect file: the header check, then SDL's or
// SDL2_mixer's loaders or the FLAC block decoder, on SDL's dummy output. Never a crash; a refused file always
// says why; a loaded one holds sound within the bound (16 MB here, to keep each run small).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "effekto/sdl_mixer_backend.h"

namespace {

constexpr uint64_t kBound = 16'000'000;

struct NullSink : ridu::audio::SfxFinishedSink {
  void ChannelFinished(int /*channel*/) noexcept override {}
  void DevicesChanged() noexcept override {}
};

// The open backend and an in-memory file that each input is written to; the loader opens it by its path, as
// it opens a file of the library.
struct Loader {
  NullSink sink;
  ridu::audio::SdlMixerBackend backend{kBound};
  int fd = -1;
  std::string path;

  Loader() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    backend.Open(sink);
    fd = memfd_create("effect", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    path = "/proc/self/fd/" + std::to_string(fd);
  }
};

Loader& TheLoader() {
  static Loader loader;
  return loader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Loader& loader = TheLoader();
  if (ftruncate(loader.fd, 0) != 0) std::abort();
  size_t written = 0;
  while (written < size) {
    const ssize_t n = pwrite(loader.fd, data + written, size - written, static_cast<off_t>(written));
    if (n <= 0) std::abort();
    written += static_cast<size_t>(n);
  }
  std::string error;
  std::shared_ptr<ridu::audio::SfxSample> sample = loader.backend.Load(loader.path, error);
  if (!sample && error.empty()) std::abort();
  if (sample && (sample->DecodedBytes() == 0 || sample->DecodedBytes() > kBound)) std::abort();
  return 0;
}
