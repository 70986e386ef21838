/*
 * Gives the exceptions their what() text: the navigation errors have a fixed default message or
 * take the caller's own.
 */
#include "ridu_player_core/engine_errors.h"

EndOfShow::EndOfShow() : std::runtime_error("There is no song after this one.") {}
EndOfShow::EndOfShow(const std::string& message) : std::runtime_error(message) {}
EndOfShow::~EndOfShow() = default;

StartOfShow::StartOfShow() : std::runtime_error("There is no song before this one.") {}
StartOfShow::StartOfShow(const std::string& message) : std::runtime_error(message) {}
StartOfShow::~StartOfShow() = default;

NoNextMarker::NoNextMarker() : std::runtime_error("There is no marker in that direction.") {}
NoNextMarker::NoNextMarker(const std::string& message) : std::runtime_error(message) {}
NoNextMarker::~NoNextMarker() = default;

namespace ridu_engine {

// There is no default message here, so the thrower has to say what went wrong.
ShowLoadError::ShowLoadError(const std::string& message) : std::runtime_error(message) {}
ShowLoadError::~ShowLoadError() = default;

}  // namespace ridu_engine
