// velk: the command-line program. `velk script.vlk` runs the script, prints
// what it prints and then the text form of its last statement's value;
// `velk -i [script.vlk]` runs an interactive session.
#include <cstdio>
#include <cstring>

#include "interpreter/interactive.h"
#include "interpreter/source_file.h"
#include "velk/velk.h"

int main(int argc, char** argv) {
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "-i") == 0) {
        velk::interactive_settings settings;
        if (argc == 3) settings.script_path = argv[2];
        velk::interpreter interpreter;
        return velk::run_interactive(interpreter, settings);
    }
    if (argc != 2) {
        std::printf("Usage: %s file.vlk\n", argc > 0 && argv[0] ? argv[0] : "velk");
        return 1;
    }
    std::optional<std::string> source = velk::read_source_file(argv[1]);
    if (!source) {
        std::printf("Fatal error opening file \"%s\".", argv[1]);
        return 1;
    }

    velk::run_result result;
    {
        velk::interpreter interpreter;
        result = interpreter.run(*source);
    }
    // The interpreter has written the fatal line.
    if (result.stopped != velk::stop_reason::none) return 1;
    std::puts(result.value_text.c_str());
    return 0;
}
