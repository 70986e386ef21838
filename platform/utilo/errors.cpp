/*
 * Both error types hand their message to the standard base class, which stores it for what(); the
 * destructors are defined here, out of line.
 */
#include "utilo/errors.h"

namespace utilo {

IoError::IoError(const std::string& message) : std::runtime_error(message) {}
IoError::IoError(const char* message) : std::runtime_error(message) {}
IoError::~IoError() = default;

NotImplementedError::NotImplementedError(const std::string& message) : std::logic_error(message) {}
NotImplementedError::NotImplementedError(const char* message) : std::logic_error(message) {}
NotImplementedError::~NotImplementedError() = default;

}  // namespace utilo
