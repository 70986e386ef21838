#pragma once

#include <memory>

#include "ridu_core/cl_changelog.h"

// The changelog that playback uses, shared with the engine's threads. The player engine publishes a copy of
// the edited changelog on every load (LoadNewChangeLog); readers on any thread take a snapshot with Get() and
// keep it as long as they need it. The live changelog under edit stays on the GUI thread and is never shared.
// All members are thread-safe (one mutex guards the pointer; the snapshot itself is immutable).
class ActiveChangeLogShared {
public:
    // The current snapshot; an empty changelog when nothing was published. Never null.
    static std::shared_ptr<const CL::ChangeLog> Get();
    // Publishes a snapshot (null publishes an empty changelog).
    static void Set(std::shared_ptr<const CL::ChangeLog> changeLog);
    // Publishes a copy of the changelog.
    static void Publish(const CL::ChangeLog& changeLog);
};
