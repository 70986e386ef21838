// Writes small seed corpora for the fuzz targets, each file made from the demo show:
//   ridu_fuzz_seeds <folder>
// makes <folder>/<corpus>/ for: show_manifest, smf, score_archive, score_pages, changelog_file, changelog_body,
// mixer, show_records, key_file, midi_commands, output_path_devices. Enciphered seeds use the fixed fuzz keys (fuzz_keys.h).

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "demo_show/demo_show.h"
#include "fuzz_keys.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/internal/cl_json.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_midi/user_controls.h"
#include "ridu_midi_app_core/mixer_settings_file.h"
#include "ridu_midi_app_core/song_mixer.h"
#include "ridu_player_core/score_archive.h"
#include "ridu_player_core/show_data.h"
#include "ridu_player_core/show_manifest.h"
#include "ridu_security/show_key_file.h"
#include "ridu_security/cipher_stream.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const void* data, size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) { WriteBytes(path, bytes.data(), bytes.size()); }
void WriteText(const fs::path& path, const std::string& text) { WriteBytes(path, text.data(), text.size()); }

// A gzip-compressed ustar archive of the pages, through libarchive's writer.
std::vector<uint8_t> GzipTar(const std::vector<ridu_engine::ScorePage>& pages) {
    std::vector<uint8_t> buffer(1 << 20);
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_add_filter_gzip(a);
    if (archive_write_open_memory(a, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
        archive_write_free(a);
        throw std::runtime_error("cannot open the gzip writer");
    }
    for (const ridu_engine::ScorePage& page : pages) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, page.memberName.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(page.png.size()));
        archive_write_header(a, entry);
        archive_write_data(a, page.png.data(), page.png.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    buffer.resize(used);
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ridu_fuzz_seeds <folder>\n";
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path work = fs::temp_directory_path() / ("ridu_fuzz_seeds_" + std::to_string(::getpid()));
    try {
        fs::remove_all(work);
        const ShowRecord record = ridu_demo::CreateDemoShow(work.string());
        const fs::path show = record.GetShowFolder();

        // The manifest, as written and with one song only.
        ridu_engine::ShowManifest manifest = ridu_demo::DemoManifest();
        WriteText(out / "show_manifest" / "demo.json", ridu_engine::WriteShowManifest(manifest));
        ridu_engine::ShowManifest one = manifest;
        one.songs.resize(1);
        WriteText(out / "show_manifest" / "one_song.json", ridu_engine::WriteShowManifest(one));

        // MIDI files: the shortest demo song, and a small file the writer makes from the first bars of song 1.
        WriteBytes(out / "smf" / "song-4.mid", ReadBytes(show / "song-4.mid"));
        ridu_midi::SmfFile smf = ridu_midi::ReadSmfFile(show / "song-1.mid");
        for (ridu_midi::SmfTrack& track : smf.tracks) {
            if (track.events.size() > 24) track.events.resize(24);
            track.endTick = 0;
        }
        WriteBytes(out / "smf" / "song-1-start.mid", ridu_midi::WriteSmf(smf));
        // System exclusive messages: whole, in two packets, one with a status byte inside, an escape alone.
        smf.tracks[0].events.insert(
            smf.tracks[0].events.begin(),
            {ridu_midi::SmfEvent::SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}),
             ridu_midi::SmfEvent::SysEx(0, {0x41, 0x10, 0x42}),
             ridu_midi::SmfEvent::SysEx(0, {0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, true),
             ridu_midi::SmfEvent::SysEx(0, {0x43, 0x90, 0xF7}), ridu_midi::SmfEvent::SysEx(0, {0xF8}, true)});
        WriteBytes(out / "smf" / "song-1-sysex.mid", ridu_midi::WriteSmf(smf));

        // Score archive, plain: header and tar of two small pages.
        std::vector<ridu_engine::ScorePage> pages = {{"page1.png", std::vector<uint8_t>(40, 0x89)},
                                                     {"page2.png", std::vector<uint8_t>(24, 0x50)}};
        std::vector<uint8_t> plain(ridu_engine::kScoreHeaderSize, 0);
        std::memcpy(plain.data(), ridu_engine::kScoreMagic, sizeof ridu_engine::kScoreMagic);
        plain[8] = static_cast<uint8_t>(ridu_engine::kScoreFormat);
        plain[10] = 2;
        const std::vector<uint8_t> tar = ridu_engine::BuildScoreTar(pages);
        plain.insert(plain.end(), tar.begin(), tar.end());
        WriteBytes(out / "score_archive" / "two_pages.plain", plain);

        // Score pages as the view reads them (the tar after the 16 skipped bytes): the demo's seven pages,
        // names out of numeric order with one without digits and one that is not a page, and the same gzipped.
        {
            const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record.GetKeyFilePath());
            ridu_sec::TwoFishCipherStream stream((show / ridu_demo::kDemoScoreArchiveName).string(), keys.first,
                                                 keys.second);
            std::istream& in = stream.GetStream();
            in.ignore(16);
            WriteBytes(out / "score_pages" / "demo.tar",
                       std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        const std::vector<ridu_engine::ScorePage> named = {{"p2.png", std::vector<uint8_t>(30, 0x89)},
                                                           {"p10.png", std::vector<uint8_t>(20, 0x50)},
                                                           {"intro.png", std::vector<uint8_t>(10, 0x4E)},
                                                           {"page.PNG", std::vector<uint8_t>(10, 0x47)},
                                                           {"p1.png", std::vector<uint8_t>(12, 0x0D)}};
        WriteBytes(out / "score_pages" / "named.tar", ridu_engine::BuildScoreTar(named));
        WriteBytes(out / "score_pages" / "named.tar.gz", GzipTar(named));

        // The demo changelog: its body, and the whole file enciphered under the fuzz keys.
        const CL::ChangeLog log((show / ridu_demo::kDemoChangelogFileName).string(), record.GetKeyFilePath());
        WriteText(out / "changelog_body" / "demo.json", CL::internal::EncodeChangeLogBody(log));
        WriteBytes(out / "changelog_file" / "demo.logdata",
                   log.SaveToVector(ridu_fuzz::FirstKey(), ridu_fuzz::ThirdKey()));

        // Mixer settings of the demo songs' tracks.
        SongMixerMap mixers;
        for (const ridu_engine::ManifestSong& song : manifest.songs) {
            utilo::ptr_map<uint16_t, ridu_midi::VoiceTrack> tracks;
            for (const ridu_engine::ManifestTrack& t : song.tracks) tracks.emplace(t.id, t.id, t.name, t.program);
            mixers.emplace(song.number, SongMixer(song.number, tracks));
        }
        std::ostringstream mixerFile(std::ios::binary);
        WriteMixerSettings(mixerFile, mixers);
        WriteText(out / "mixer" / "mixersettings", mixerFile.str());

        // The record store and the key file as the demo wrote them.
        WriteBytes(out / "show_records" / "show_records.json", ReadBytes(fs::path(work) / "show_records.json"));
        WriteBytes(out / "key_file" / "show.key", ReadBytes(record.GetKeyFilePath()));

        // Learned MIDI commands.
        ridu_midi::UserControls controls;
        controls.SetMidiCommand(0, 0x90, 0, 60);
        controls.SetMidiCommand(2, 0xB0, 15, 7);
        controls.SetMidiCommand(5, 0xC0, 3, 127);
        fs::create_directories(out / "midi_commands");
        controls.SaveLearnedCommands(out / "midi_commands" / "commands");

        // The show folder's device file of output paths, as the demo writes it.
        WriteBytes(out / "output_path_devices" / "demo.json", ReadBytes(show / "outputpathdevices.json"));
    } catch (const std::exception& e) {
        std::cerr << "ridu_fuzz_seeds: " << e.what() << '\n';
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
