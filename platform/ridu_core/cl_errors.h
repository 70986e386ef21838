#pragma once

#include <stdexcept>
#include <string>

namespace CL {

// A change that the changelog editor refuses. what() is a whole sentence meant for the user; it reads well
// after "The edit could not be made on this song. ".
class EditorError : public std::runtime_error {
public:
    explicit EditorError(const std::string& message);
    ~EditorError() override;
};

// Undo, redo or the edited codes were asked for with nothing in the history.
class EditorHistoryNoActionError : public std::runtime_error {
public:
    explicit EditorHistoryNoActionError(const std::string& message);
    ~EditorHistoryNoActionError() override;
};

// A changelog that needs a newer version of the application. what() has no final full stop: callers append
// ". " and more text.
class ChangeLogVersionError : public std::runtime_error {
public:
    explicit ChangeLogVersionError(const std::string& message);
    ~ChangeLogVersionError() override;
};

// Changelog bytes that cannot be read: empty, cut short, damaged, not a changelog, or enciphered with other
// keys. what() says which, as far as it can be told.
class ChangeLogReadError : public std::runtime_error {
public:
    explicit ChangeLogReadError(const std::string& message);
    ~ChangeLogReadError() override;
};

}  // namespace CL
