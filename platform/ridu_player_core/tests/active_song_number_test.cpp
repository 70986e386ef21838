#include "ridu_player_core/active_song_number.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

TEST(ActiveSongNumber, ReaderSideReentersAndGoesWithAnotherMutexIntoStdLock) {
    ActiveSongNumber song("1");
    std::recursive_mutex showControlLock;
    {
        std::unique_lock a(showControlLock, std::defer_lock);
        std::unique_lock b(song.GetReader(), std::defer_lock);
        std::lock(a, b);
        // Re-entry and Get while the reader side is held.
        std::lock_guard again(song.GetReader());
        EXPECT_TRUE(song.GetReader().try_lock());
        song.GetReader().unlock();
        EXPECT_EQ(song.Get(), "1");
        // A writer on this thread would wait for itself.
        EXPECT_THROW(song.Set("2"), std::logic_error);
    }
    song.Set("2");
    EXPECT_EQ(song.Get(), "2");
    EXPECT_THROW(song.GetReader().unlock(), std::logic_error);
}

TEST(ActiveSongNumber, WriterWaitsForTheReadersOfOtherThreads) {
    ActiveSongNumber song("1");
    song.GetReader().lock();
    std::thread writer([&] { song.Set("2"); });
    // The writer cannot finish while this thread reads; the value stays until the reader side is released.
    EXPECT_EQ(song.Get(), "1");
    song.GetReader().unlock();
    writer.join();
    EXPECT_EQ(song.Get(), "2");
}
