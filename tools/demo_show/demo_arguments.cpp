/*
 * Turns the program's arguments into one DemoCommand that says whether to write the show, print
 * the usage or refuse. A first pass looks only for a help request, so help wins over any mistake
 * elsewhere on the line. A second pass goes from left to right, fills in the options and the
 * folder, and returns at the first mistake with a sentence for the user. An empty dataFolder
 * stands for "not given yet" throughout that pass.
 */
#include "demo_show/demo_arguments.h"

#include <charconv>

namespace ridu_demo {

namespace {

DemoCommand Refused(std::string error) {
    DemoCommand command;
    command.action = DemoCommand::Action::Refuse;
    command.error = std::move(error);
    return command;
}

}  // namespace

std::string DemoUsage() {
    return "usage: ridu_demo_show <data folder> [--sfx-library <folder>] [--ticks-per-quarter N] [--no-changelog]\n"
           "                      [--song3-between-beats]\n"
           "Writes the demo show into the program's data folder (~/.local/share/pallado, or $XDG_DATA_HOME/pallado)\n"
           "and makes it the current show; prints the show folder. A demo show already there is replaced.\n"
           "  --sfx-library <folder>  also writes the sound-effect library into <folder>/ridu_data/sfx; the program\n"
           "                          finds it when <folder> comes first in XDG_DATA_DIRS\n"
           "  --ticks-per-quarter N   ticks per quarter note of every song, a multiple of 24 (default 480)\n"
           "  --no-changelog          no changelog, no output paths (a show as downloaded before anyone edited it)\n"
           "  --song3-between-beats   song 3 starts half a beat into its bar 1\n"
           "  -h, --help              prints this and ends\n";
}

DemoCommand ParseDemoArguments(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // After "--" even "-h" is a folder name, so the search for help ends here.
        if (argument == "--") break;
        if (argument == "-h" || argument == "--help") {
            DemoCommand help;
            help.action = DemoCommand::Action::Help;
            return help;
        }
    }
    DemoCommand command;
    command.action = DemoCommand::Action::Write;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--ticks-per-quarter") {
            if (!hasValue) return Refused("--ticks-per-quarter needs a number.");
            const std::string& text = arguments[++i];
            unsigned value = 0;
            // from_chars takes no leading space or sign and reports overflow as an error;
            // comparing end with the end of the text also refuses "480x". The limit 32760 is 24 *
            // 1365, the largest multiple of 24 that fits in 15 bits, so the cast below loses
            // nothing.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error != std::errc() || end != text.data() + text.size() || value < 24 || value > 32760 ||
                value % 24 != 0) {
                return Refused("--ticks-per-quarter must be a multiple of 24 from 24 to 32760, not \"" + text + "\".");
            }
            command.options.ticksPerQuarter = static_cast<uint16_t>(value);
        } else if (!optionsEnded && argument == "--sfx-library") {
            if (!hasValue || arguments[i + 1].empty()) return Refused("--sfx-library needs a folder.");
            command.sfxRoot = arguments[++i];
        } else if (!optionsEnded && argument == "--no-changelog") {
            command.options.withChangelog = false;
        } else if (!optionsEnded && argument == "--song3-between-beats") {
            command.options.song3StartsBetweenBeats = true;
        } else if (!optionsEnded && !argument.empty() && argument[0] == '-') {
            // A lone "-" lands here too; after "--" such a name is taken as the folder.
            return Refused("unknown option \"" + argument + "\".");
        } else if (argument.empty()) {
            // An accepted empty name would look like no folder at all to the two checks below.
            return Refused("the data folder must not be empty.");
        } else if (!command.dataFolder.empty()) {
            return Refused("one data folder only, not also \"" + argument + "\".");
        } else {
            command.dataFolder = argument;
        }
    }
    if (command.dataFolder.empty()) return Refused("the data folder is missing.");
    return command;
}

}  // namespace ridu_demo
