// ridu_demo_show: writes the demo show and makes it the current show of a data folder; `--help` says how.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "demo_show/demo_arguments.h"
#include "demo_show/demo_show.h"

int main(int argc, char** argv) {
    // Starting at argv + 1 drops the program name, so the parser sees just the arguments.
    const ridu_demo::DemoCommand command = ridu_demo::ParseDemoArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
        case ridu_demo::DemoCommand::Action::Help:
            std::cout << ridu_demo::DemoUsage();
            return 0;
        case ridu_demo::DemoCommand::Action::Refuse:
            std::cerr << "ridu_demo_show: " << command.error << "\n" << ridu_demo::DemoUsage();
            // Status 2 marks a bad command line and 1 a failure while writing.
            return 2;
        case ridu_demo::DemoCommand::Action::Write:
            break;
    }
    try {
        const ShowRecord record = ridu_demo::CreateDemoShow(command.dataFolder, command.options);
        if (!command.sfxRoot.empty()) {
            ridu_demo::WriteDemoSfxLibrary(command.sfxRoot);
        }
        // Printed after the optional sound library is written, so a script that reads standard
        // output gets the folder only when everything asked for succeeded.
        std::cout << record.GetShowFolder() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ridu_demo_show: " << e.what() << "\n";
        return 1;
    }
}
