#pragma once

#include <stdexcept>
#include <string>

namespace utilo {

// A file or stream could not be opened, read or written, or its content is unusable. The message says which
// file and why; it is meant for the user.
class IoError : public std::runtime_error {
public:
    explicit IoError(const std::string& message);
    explicit IoError(const char* message);
    IoError(const IoError&) = default;
    IoError(IoError&&) = default;
    IoError& operator=(const IoError&) = default;
    IoError& operator=(IoError&&) = default;
    ~IoError() override;
};

// An operation that this build does not provide was called: a programming error, not a user's.
class NotImplementedError : public std::logic_error {
public:
    explicit NotImplementedError(const std::string& message);
    explicit NotImplementedError(const char* message);
    NotImplementedError(const NotImplementedError&) = default;
    NotImplementedError(NotImplementedError&&) = default;
    NotImplementedError& operator=(const NotImplementedError&) = default;
    NotImplementedError& operator=(NotImplementedError&&) = default;
    ~NotImplementedError() override;
};

}  // namespace utilo
