#include "utilo/lock.h"

namespace utilo {

LockInterface::~LockInterface() = default;

}  // namespace utilo
