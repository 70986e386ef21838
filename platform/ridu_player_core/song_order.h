#pragma once

#include <string>

namespace CL {
class ChangeLog;
}

// Song navigation in show order (the numeric-aware order of song numbers in which a changelog keeps its song
// logs). Songs whose attacca state is 2 (skipped) are passed over. The changelog must hold a log for every
// song of the show (the engine publishes such a changelog).
namespace ridu_ext {

// The next song after song; EndOfShow when there is none. A song number the changelog does not hold counts
// from where it would sort.
std::string get_song_after(const CL::ChangeLog& changeLog, const std::string& song);
// The song before song; StartOfShow when there is none.
std::string get_song_before(const CL::ChangeLog& changeLog, const std::string& song);

}  // namespace ridu_ext
