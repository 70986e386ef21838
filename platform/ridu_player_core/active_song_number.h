#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The number of the song the player has loaded, shared by the player, its show control, the mixer and the
// GUI updater.
//
// Get and Set are safe from any thread. A caller that needs the number to stay the same over a longer stretch
// (the show control while it switches streams) holds the reader side, which meets the Lockable requirements,
// so it can be taken together with another mutex by std::lock. Readers re-enter: a thread that holds the
// reader side may take it again (and may call Get), even while a writer waits. A waiting writer keeps new
// readers out, so it cannot starve. Set on a thread that holds the reader side would wait for itself and
// throws std::logic_error instead.
class ActiveSongNumber {
public:
    class Reader {
    public:
        void lock();
        bool try_lock();
        void unlock();

    private:
        friend class ActiveSongNumber;
        explicit Reader(ActiveSongNumber& owner) : owner_(owner) {}
        ActiveSongNumber& owner_;
    };

    ActiveSongNumber();
    explicit ActiveSongNumber(std::string song);
    ActiveSongNumber(const ActiveSongNumber&) = delete;
    ActiveSongNumber& operator=(const ActiveSongNumber&) = delete;
    ~ActiveSongNumber();

    std::string Get() const;
    void Set(const std::string& song);
    Reader& GetReader() { return reader_; }

private:
    int* HeldCount_();  // this thread's reader count, or null; under mutex_

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string song_;
    int writersWaiting_ = 0;
    std::vector<std::pair<std::thread::id, int>> readers_;
    Reader reader_{*this};
};
