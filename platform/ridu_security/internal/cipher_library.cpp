#include "ridu_security/internal/cipher_library.h"

#include <gcrypt.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace ridu_sec::internal {

void EnsureCipherLibrary() {
    static std::once_flag once;
    // A throw leaves the flag unset, so a later call tries again and throws again.
    std::call_once(once, [] {
        if (!gcry_check_version(GCRYPT_VERSION)) {
            throw std::runtime_error(std::string("The installed libgcrypt is older than version ") +
                                     GCRYPT_VERSION + ", which this program needs.");
        }
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            return;  // the host program has initialised the library itself
        }
        // The keys are not secret from the user who runs the program; secure memory would only add a small
        // locked pool that many threads could exhaust.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

}  // namespace ridu_sec::internal
