/*
 * Guards one string with a re-entrant reader-writer lock built from a mutex and a condition
 * variable. Readers are listed by thread with a count; Set waits until that list is empty, and a
 * nonzero writersWaiting_ holds back threads not yet listed. Get takes only the mutex, so it does
 * not wait for readers to finish.
 */
#include "ridu_player_core/active_song_number.h"

#include <algorithm>
#include <stdexcept>

ActiveSongNumber::ActiveSongNumber() = default;
ActiveSongNumber::ActiveSongNumber(std::string song) : song_(std::move(song)) {}
ActiveSongNumber::~ActiveSongNumber() = default;

int* ActiveSongNumber::HeldCount_() {
    const auto self = std::this_thread::get_id();
    for (auto& [id, count] : readers_) {
        if (id == self) {
            return &count;
        }
    }
    return nullptr;
}

std::string ActiveSongNumber::Get() const {
    std::lock_guard lock(mutex_);
    return song_;
}

void ActiveSongNumber::Set(const std::string& song) {
    std::unique_lock lock(mutex_);
    // The wait below needs this thread's own entry to go, so it would never end.
    if (HeldCount_()) {
        throw std::logic_error("The song number cannot change while this thread reads it.");
    }
    // Counted before the wait releases the mutex, so that new readers queue behind this writer.
    ++writersWaiting_;
    changed_.wait(lock, [this] { return readers_.empty(); });
    --writersWaiting_;
    song_ = song;
    changed_.notify_all();
}

void ActiveSongNumber::Reader::lock() {
    std::unique_lock lock(owner_.mutex_);
    // A listed thread must skip the wait, as the writer is itself waiting for that thread.
    if (int* held = owner_.HeldCount_()) {
        ++*held;
        return;
    }
    owner_.changed_.wait(lock, [this] { return owner_.writersWaiting_ == 0; });
    owner_.readers_.emplace_back(std::this_thread::get_id(), 1);
}

bool ActiveSongNumber::Reader::try_lock() {
    std::lock_guard lock(owner_.mutex_);
    if (int* held = owner_.HeldCount_()) {
        ++*held;
        return true;
    }
    if (owner_.writersWaiting_ > 0) {
        return false;
    }
    owner_.readers_.emplace_back(std::this_thread::get_id(), 1);
    return true;
}

void ActiveSongNumber::Reader::unlock() {
    std::lock_guard lock(owner_.mutex_);
    int* held = owner_.HeldCount_();
    if (!held) {
        throw std::logic_error("The song number's reader side is not held by this thread.");
    }
    if (--*held == 0) {
        const auto self = std::this_thread::get_id();
        auto& readers = owner_.readers_;
        readers.erase(std::remove_if(readers.begin(), readers.end(), [self](const auto& r) { return r.first == self; }),
                      readers.end());
        if (readers.empty()) {
            owner_.changed_.notify_all();
        }
    }
}
