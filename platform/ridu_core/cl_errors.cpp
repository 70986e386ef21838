/*
 * Defines the constructors and destructors of the changelog exceptions; each constructor hands its
 * message to std::runtime_error, which keeps its own copy for what().
 */
#include "ridu_core/cl_errors.h"

namespace CL {

EditorError::EditorError(const std::string& message) : std::runtime_error(message) {}
// Defined out of line so that the class's vtable has one home.
EditorError::~EditorError() = default;

EditorHistoryNoActionError::EditorHistoryNoActionError(const std::string& message) : std::runtime_error(message) {}
EditorHistoryNoActionError::~EditorHistoryNoActionError() = default;

ChangeLogVersionError::ChangeLogVersionError(const std::string& message) : std::runtime_error(message) {}
ChangeLogVersionError::~ChangeLogVersionError() = default;

ChangeLogReadError::ChangeLogReadError(const std::string& message) : std::runtime_error(message) {}
ChangeLogReadError::~ChangeLogReadError() = default;

}  // namespace CL
