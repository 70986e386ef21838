// Writes small seed corpora for the fuzz targets, each file made from the demo show:
//   ridu_fuzz_seeds <folder>
// makes <folder>/<corpus>/ for: show_manifest, smf, score_archive, score_pages, changelog_file, changelog_body,
// mixer, show_records, key_file, midi_commands, output_path_devices, effect_file. Enciphered seeds use the fixed fuzz keys (fuzz_keys.h).

#include <FLAC/stream_encoder.h>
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
#include "demo_show/sfx_library.h"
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

void Append(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
void Le16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(std::vector<uint8_t>& out, uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
void Be16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void Be32(std::vector<uint8_t>& out, uint32_t v) {
    Be16(out, v >> 16);
    Be16(out, v & 0xFFFF);
}

// A WAV of the samples (16-bit PCM, or 32-bit float when asFloat), with the data size given (0: the true one).
std::vector<uint8_t> EffectWav(const std::vector<int16_t>& samples, int rate, bool asFloat, uint32_t dataSize = 0) {
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * (asFloat ? 4 : 2));
    std::vector<uint8_t> out;
    Append(out, "RIFF");
    Le32(out, 36 + bytes);
    Append(out, "WAVEfmt ");
    Le32(out, 16);
    Le16(out, asFloat ? 3 : 1);
    Le16(out, 1);
    Le32(out, static_cast<uint32_t>(rate));
    Le32(out, static_cast<uint32_t>(rate) * (asFloat ? 4 : 2));
    Le16(out, asFloat ? 4 : 2);
    Le16(out, asFloat ? 32 : 16);
    Append(out, "data");
    Le32(out, dataSize != 0 ? dataSize : bytes);
    for (int16_t sample : samples) {
        if (asFloat) {
            const float value = static_cast<float>(sample) / 32768.0f;
            uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            Le32(out, bits);
        } else {
            Le16(out, static_cast<uint16_t>(sample));
        }
    }
    return out;
}

// An AIFF of the samples (16-bit big-endian, 48 kHz).
std::vector<uint8_t> EffectAiff(const std::vector<int16_t>& samples) {
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    Append(out, "FORM");
    Be32(out, 4 + 26 + 16 + bytes);
    Append(out, "AIFFCOMM");
    Be32(out, 18);
    Be16(out, 1);
    Be32(out, static_cast<uint32_t>(samples.size()));
    Be16(out, 16);
    out.insert(out.end(), {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0});  // 48,000
    Append(out, "SSND");
    Be32(out, 8 + bytes);
    Be32(out, 0);
    Be32(out, 0);
    for (int16_t sample : samples) Be16(out, static_cast<uint16_t>(sample));
    return out;
}

// A FLAC of the samples through libFLAC's encoder; without seeking back, its length stays unknown unless given.
std::vector<uint8_t> EffectFlac(const std::vector<int16_t>& samples, bool knownLength) {
    std::vector<uint8_t> out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 1);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, 48000);
    FLAC__stream_encoder_set_blocksize(encoder, 1152);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, knownLength ? samples.size() : 0);
    const auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                          void* data) {
        auto* target = static_cast<std::vector<uint8_t>*>(data);
        target->insert(target->end(), buffer, buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out);
    const std::vector<FLAC__int32> wide(samples.begin(), samples.end());
    FLAC__stream_encoder_process_interleaved(encoder, wide.data(), static_cast<unsigned>(wide.size()));
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    return out;
}

// The first page of an Ogg stream holding one header packet.
std::vector<uint8_t> OggPage(const std::vector<uint8_t>& packet) {
    std::vector<uint8_t> out;
    Append(out, "OggS");
    out.push_back(0);
    out.push_back(2);
    out.insert(out.end(), 20, 0);
    out.push_back(1);
    out.push_back(static_cast<uint8_t>(packet.size()));
    out.insert(out.end(), packet.begin(), packet.end());
    return out;
}

// The effect file corpus: the demo's door knock, short, in each format the loader reads (a header of each
// kind with some sound after it), and the headers of the stream formats.
void WriteEffectSeeds(const fs::path& folder) {
    const std::vector<uint8_t> knock = ridu_demo::MakeDemoEffectWav(ridu_demo::kDemoKnockEffectId);
    std::vector<int16_t> samples;
    for (size_t at = 44; at + 1 < knock.size() && samples.size() < 1500; at += 2) {
        samples.push_back(static_cast<int16_t>(knock[at] | knock[at + 1] << 8));
    }
    WriteBytes(folder / "knock.wav", EffectWav(samples, 48000, false));
    WriteBytes(folder / "knock_float.wav", EffectWav(samples, 48000, true));
    WriteBytes(folder / "knock_streamed.wav", EffectWav(samples, 48000, false, 0xFFFFFFFF));
    WriteBytes(folder / "knock.aiff", EffectAiff(samples));
    WriteBytes(folder / "knock.flac", EffectFlac(samples, true));
    WriteBytes(folder / "knock_unknown_length.flac", EffectFlac(samples, false));
    std::vector<uint8_t> vorbis;
    Append(vorbis, "\x01vorbis");
    Le32(vorbis, 0);
    vorbis.push_back(2);
    Le32(vorbis, 44100);
    vorbis.insert(vorbis.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB8, 1});
    WriteBytes(folder / "header.ogg", OggPage(vorbis));
    std::vector<uint8_t> opus;
    Append(opus, "OpusHead");
    opus.insert(opus.end(), {1, 2, 0x38, 1, 0x80, 0xBB, 0, 0, 0, 0, 0});
    WriteBytes(folder / "header.opus", OggPage(opus));
    std::vector<uint8_t> mp3 = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0};
    mp3.insert(mp3.end(), {0xFF, 0xFB, 0x90, 0x64});
    mp3.resize(mp3.size() + 413, 0);
    WriteBytes(folder / "frame.mp3", mp3);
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

        // Effect files made from the demo's door knock.
        WriteEffectSeeds(out / "effect_file");
    } catch (const std::exception& e) {
        std::cerr << "ridu_fuzz_seeds: " << e.what() << '\n';
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
