// ridu_demo_show: writes the demo show and makes it the current show of a data folder.
//   ridu_demo_show <data folder> [--ticks-per-quarter N] [--no-changelog] [--song3-between-beats]
// Prints the show folder on standard output.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "demo_show/demo_show.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: ridu_demo_show <data folder> [--ticks-per-quarter N] [--no-changelog] [--song3-between-beats]\n";
        return 2;
    }
    ridu_demo::DemoOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ticks-per-quarter" && i + 1 < argc) {
            options.ticksPerQuarter = static_cast<uint16_t>(std::stoi(argv[++i]));
        } else if (arg == "--no-changelog") {
            options.withChangelog = false;
        } else if (arg == "--song3-between-beats") {
            options.song3StartsBetweenBeats = true;
        } else {
            std::cerr << "ridu_demo_show: unknown argument " << arg << "\n";
            return 2;
        }
    }
    try {
        const ShowRecord record = ridu_demo::CreateDemoShow(argv[1], options);
        std::cout << record.GetShowFolder() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ridu_demo_show: " << e.what() << "\n";
        return 1;
    }
}
