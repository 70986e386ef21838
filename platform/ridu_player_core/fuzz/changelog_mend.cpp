// Mending a loaded changelog for editing: the input is a changelog's JSON body (as the changelog body target
// takes it), read and mended song by song against the demo show. Whatever the log holds, each song's log comes
// out without an event the editor would refuse, and mending it again changes nothing and tells nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo_show_folder.h"
#include "fuzz_keys.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/cl_errors.h"
#include "ridu_core/internal/cl_file_format.h"
#include "ridu_player_core/show_folder.h"
#include "ridu_player_core/song_timing.h"
#include "ridu_security/cipher.h"

namespace {

struct Fixture {
    ridu_engine::LoadedShow show;

    Fixture() {
        const ridu_fuzz::DemoShowFolder folder("ridu_fuzz_changelog_mend");
        show = ridu_engine::LoadShowFolder(folder.folder.string(), folder.keys);
    }
};

const Fixture& TheFixture() {
    static const Fixture fixture;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto key1 = ridu_fuzz::FirstKey();
    static const auto key2 = ridu_fuzz::ThirdKey();
    const Fixture& fixture = TheFixture();
    const std::vector<uint8_t> plain =
        CL::internal::WrapBody(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor,
                               std::string(reinterpret_cast<const char*>(data), size));
    const ridu::core::DataVector file = ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), key1, key2);
    try {
        CL::ChangeLog log(file, key1, key2);
        for (const auto& song : fixture.show.data->GetSongs()) {
            CL::SongLog* songLog = log.FindSongLog(song->GetSongNumber());
            if (!songLog) continue;
            ridu_engine::MendSongLogForEditing(*fixture.show.data, *song, *songLog);
            if (!CL::FindRuleBreaks(*songLog, CL::SongBounds{0, song->GetPlaybackEndTick()}).empty()) std::abort();
            const size_t events = songLog->GetEventCount();
            const ridu_engine::TimingNotices again =
                ridu_engine::MendSongLogForEditing(*fixture.show.data, *song, *songLog);
            if (songLog->GetEventCount() != events || !again.refusedEvents.empty() ||
                !again.invertedLoopEvents.empty() || !again.tempoScaleWarnings.empty()) {
                std::abort();
            }
        }
    } catch (const CL::ChangeLogReadError&) {
    }
    return 0;
}
