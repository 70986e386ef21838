/*
 * Steps from one song of a show to its neighbour by searching the changelog's ordered song logs,
 * passing over skipped songs and throwing at either end.
 */
#include "ridu_player_core/song_order.h"

#include "ridu_core/cl_changelog.h"
#include "ridu_player_core/engine_errors.h"

namespace ridu_ext {

namespace {
bool Skipped(const CL::SongLog& log) { return log.GetAttacca() == std::optional<uint8_t>(2); }
}  // namespace

std::string get_song_after(const CL::ChangeLog& changeLog, const std::string& song) {
    const auto& songs = changeLog.GetSongLogs();
    for (auto it = songs.upper_bound(song); it != songs.end(); ++it) {
        if (!Skipped(it->second)) {
            return it->first;
        }
    }
    throw EndOfShow();
}

std::string get_song_before(const CL::ChangeLog& changeLog, const std::string& song) {
    const auto& songs = changeLog.GetSongLogs();
    // Lands on the song itself or, if it is absent, where it would sort, so stepping back first
    // never returns the song given.
    auto it = songs.lower_bound(song);
    while (it != songs.begin()) {
        --it;
        if (!Skipped(it->second)) {
            return it->first;
        }
    }
    throw StartOfShow();
}

}  // namespace ridu_ext
