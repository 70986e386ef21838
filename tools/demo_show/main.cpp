// ridu_demo_show: writes the demo show and makes it the current show of a data folder.
//   ridu_demo_show <data folder> [--ticks-per-quarter N] [--no-changelog] [--song3-between-beats]
//                  [--sfx-library <root>]
// Prints the show folder on standard output. --sfx-library also writes the sound-effect library into
// <root>/ridu_data/sfx/ (the program finds it when <root> is the first entry of XDG_DATA_DIRS).
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "demo_show/demo_show.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: ridu_demo_show <data folder> [--ticks-per-quarter N] [--no-changelog] "
                     "[--song3-between-beats] [--sfx-library <root>]\n";
        return 2;
    }
    ridu_demo::DemoOptions options;
    std::string sfxRoot;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--ticks-per-quarter" && i + 1 < argc) {
            options.ticksPerQuarter = static_cast<uint16_t>(std::stoi(argv[++i]));
        } else if (arg == "--no-changelog") {
            options.withChangelog = false;
        } else if (arg == "--song3-between-beats") {
            options.song3StartsBetweenBeats = true;
        } else if (arg == "--sfx-library" && i + 1 < argc) {
            sfxRoot = argv[++i];
        } else {
            std::cerr << "ridu_demo_show: unknown argument " << arg << "\n";
            return 2;
        }
    }
    try {
        const ShowRecord record = ridu_demo::CreateDemoShow(argv[1], options);
        if (!sfxRoot.empty()) {
            ridu_demo::WriteDemoSfxLibrary(sfxRoot);
        }
        std::cout << record.GetShowFolder() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ridu_demo_show: " << e.what() << "\n";
        return 1;
    }
}
