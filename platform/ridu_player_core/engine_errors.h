#pragma once

#include <stdexcept>
#include <string>

// Song navigation past either end of the show (ridu_ext::get_song_after / get_song_before).
class EndOfShow : public std::runtime_error {
public:
    EndOfShow();
    explicit EndOfShow(const std::string& message);
    ~EndOfShow() override;
};

class StartOfShow : public std::runtime_error {
public:
    StartOfShow();
    explicit StartOfShow(const std::string& message);
    ~StartOfShow() override;
};

// A seek to the next or previous marker found none in that direction.
class NoNextMarker : public std::runtime_error {
public:
    NoNextMarker();
    explicit NoNextMarker(const std::string& message);
    ~NoNextMarker() override;
};

namespace ridu_engine {

// A show folder cannot be opened: a file is missing or unreadable, the manifest or a MIDI file is malformed,
// the score archive does not decipher with the show's key. The message names the file and what is wrong, in
// words a user can act on.
class ShowLoadError : public std::runtime_error {
public:
    explicit ShowLoadError(const std::string& message);
    ~ShowLoadError() override;
};

}  // namespace ridu_engine
