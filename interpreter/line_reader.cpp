// velk command line: the choice of a line reader.
#include "interpreter/line_reader.h"

#include "interpreter/plain_line_reader.h"

namespace velk {

std::unique_ptr<line_reader> make_line_reader(interrupt_signal& signals, bool editing) {
    (void)editing;
    return std::make_unique<plain_line_reader>(signals);
}

}  // namespace velk
