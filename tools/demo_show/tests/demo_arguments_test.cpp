/*
 * Checks how ParseDemoArguments turns a list of arguments into a DemoCommand. A table of command
 * lines covers the choice between help, writing and refusal, and a separate test follows option
 * values into the command. The arguments are passed without a program name, and nothing is written
 * to disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_show/demo_arguments.h"

namespace {

using ridu_demo::DemoCommand;
using Action = DemoCommand::Action;

// One command line and its expected outcome. The last two fields are compared just for the action
// they belong to and stay empty otherwise.
struct ArgumentCase {
    std::string name;
    std::vector<std::string> arguments;
    Action action;
    std::string dataFolder;    // for Write
    std::string errorPart;     // for Refuse: a part of the error
};

TEST(DemoArgumentsTest, HelpWritesNothingAndUnknownOptionsAreRefused) {
    // Help wins even over a bad option before it, while after "--" the same word is a folder name.
    // The value 65544 is a multiple of 24 (24 * 2731) but too large for the 16-bit field, where it
    // would wrap to 8, so it tests the range and not the divisibility.
    const std::vector<ArgumentCase> cases = {
        {"help alone", {"--help"}, Action::Help, "", ""},
        {"short help", {"-h"}, Action::Help, "", ""},
        {"help after a folder", {"data", "--sfx-library", "sfx", "--help"}, Action::Help, "", ""},
        {"help even after a bad option", {"--bogus", "--help"}, Action::Help, "", ""},
        {"folder only", {"data"}, Action::Write, "data", ""},
        {"folder after options", {"--no-changelog", "data"}, Action::Write, "data", ""},
        {"folder named like an option after --", {"--", "--help"}, Action::Write, "--help", ""},
        {"unknown option", {"data", "--bogus"}, Action::Refuse, "", "unknown option \"--bogus\""},
        {"unknown short option", {"-x", "data"}, Action::Refuse, "", "unknown option \"-x\""},
        {"no folder", {}, Action::Refuse, "", "the data folder is missing"},
        {"options but no folder", {"--no-changelog"}, Action::Refuse, "", "the data folder is missing"},
        {"two folders", {"data", "more"}, Action::Refuse, "", "one data folder only"},
        {"library without its folder", {"data", "--sfx-library"}, Action::Refuse, "", "--sfx-library needs"},
        {"ticks without a number", {"data", "--ticks-per-quarter"}, Action::Refuse, "", "needs a number"},
        {"ticks not a number", {"data", "--ticks-per-quarter", "many"}, Action::Refuse, "", "multiple of 24"},
        {"ticks not a multiple of 24", {"data", "--ticks-per-quarter", "100"}, Action::Refuse, "", "multiple of 24"},
        {"ticks past the largest", {"data", "--ticks-per-quarter", "65544"}, Action::Refuse, "", "multiple of 24"},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DemoCommand command = ridu_demo::ParseDemoArguments(c.arguments);
        EXPECT_EQ(command.action, c.action);
        if (c.action == Action::Write) EXPECT_EQ(command.dataFolder, c.dataFolder);
        // Looks for a part of the message, so the wording around it may change; the full error is
        // printed on failure.
        if (c.action == Action::Refuse) EXPECT_NE(command.error.find(c.errorPart), std::string::npos) << command.error;
    }
}

TEST(DemoArgumentsTest, OptionsReachTheDemo) {
    const DemoCommand command = ridu_demo::ParseDemoArguments(
        {"data", "--sfx-library", "effects", "--ticks-per-quarter", "96", "--no-changelog", "--song3-between-beats"});
    // Stops here on a wrong action, since the fields below mean something only for Write.
    ASSERT_EQ(command.action, Action::Write);
    EXPECT_EQ(command.dataFolder, "data");
    EXPECT_EQ(command.sfxRoot, "effects");
    // The values differ from the defaults in DemoOptions (480, true, false), so an option that was
    // ignored would show.
    EXPECT_EQ(command.options.ticksPerQuarter, 96);
    EXPECT_FALSE(command.options.withChangelog);
    EXPECT_TRUE(command.options.song3StartsBetweenBeats);
}

}  // namespace
