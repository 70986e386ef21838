// Learned MIDI commands file: any file loads or is refused (utilo::IoError, MidiError) leaving the table as it
// was; a loaded table saved and loaded again is the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ridu_midi/midi_error.h"
#include "ridu_midi/user_controls.h"
#include "utilo/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ridu_fuzz_commands_" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ridu_midi::UserControls controls;
    controls.SetMidiCommand(1, 0x90, 2, 64);
    const auto before = controls.GetLearnedCommands();
    try {
        controls.LoadLearnedCommands(path);
    } catch (const ridu_midi::MidiError&) {
        if (controls.GetLearnedCommands() != before) std::abort();
        return 0;
    } catch (const utilo::IoError&) {
        if (controls.GetLearnedCommands() != before) std::abort();
        return 0;
    }
    controls.SaveLearnedCommands(path);
    ridu_midi::UserControls again;
    again.LoadLearnedCommands(path);
    if (again.GetLearnedCommands() != controls.GetLearnedCommands()) std::abort();
    return 0;
}
