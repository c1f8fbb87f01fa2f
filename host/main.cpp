// pellix: the runner. Loads the module, evaluates scripts, writes video or pictures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/environment.h"
#include "host/host_error.h"

using namespace PellixHost;

// Reads the arguments in one pass: --plugin and its path may stand before or after the command,
// the last path wins, and further words are ignored. The exit status is 0 after listing the
// functions, 2 with the usage line for any other command or none, and 1 for a HostError.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string plugin = defaultModulePath();
    std::string command;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--plugin" && i + 1 < args.size()) plugin = args[++i];
        else if (command.empty()) command = args[i];
    }
    try {
        Environment env;
        if (command == "functions") {
            loadModule(plugin, env);
            for (const FunctionEntry& f : env.functions()) std::printf("%s\t%s\n", f.name.c_str(), f.params.c_str());
            return 0;
        }
        std::fprintf(stderr, "usage: pellix functions [--plugin PATH]\n");
        return 2;
    } catch (const HostError& e) {
        std::fprintf(stderr, "pellix: %s\n", e.what());
        return 1;
    }
}
