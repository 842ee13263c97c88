// velk interpreter: temporary stand-in for the embedding interface, the side
// that holds the interpreter core. The public header's value class and the
// core's cannot meet in one source file, so velk::interpreter's stand-in
// (cli_stubs.cpp) reaches the core only through these declarations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "velk/sinks.h"

namespace velk::stand_in {

struct engine;

engine* create_engine();
void destroy_engine(engine* e);
void set_output(engine& e, text_sink& sink);
void set_diagnostics(engine& e, text_sink& sink);

struct outcome {
    std::string value_text;
    bool stack_overflow = false;
    std::size_t diagnostic_lines = 0;
};
outcome run(engine& e, std::string_view source, std::size_t stack_reserve);

}  // namespace velk::stand_in
