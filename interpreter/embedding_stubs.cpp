// velk interpreter: stand-in definitions of the embedding calls whose real
// ones are being written beside this work (placed diagnostics, parse-only
// checks, interrupts), so that hosts and tests link meanwhile. Each does
// nothing.
#include "velk/velk.h"

namespace velk {

void interpreter::set_locations(bool) {}

std::size_t interpreter::check(std::string_view, std::string_view, std::uint32_t) { return 0; }

void interpreter::interrupt() noexcept {}

}  // namespace velk
