#pragma once

#include <string>
#include <vector>

#include "demo_show/demo_show.h"

// The command line of ridu_demo_show, read without touching the file system.
namespace ridu_demo {

struct DemoCommand {
    enum class Action { Write, Help, Refuse };
    Action action = Action::Refuse;
    std::string dataFolder;
    std::string sfxRoot;  // empty: no effect library
    DemoOptions options;
    // For Refuse: what is wrong, one sentence.
    std::string error;
};

// The usage text that --help prints, ending in a line feed.
std::string DemoUsage();

// Reads the arguments after the program's name. "-h" or "--help" anywhere asks for the usage; an option that
// is not known, an option without its value, a value out of range, a second folder or no folder refuses the
// command. "--" ends the options (a folder whose name starts with '-').
DemoCommand ParseDemoArguments(const std::vector<std::string>& arguments);

}  // namespace ridu_demo
