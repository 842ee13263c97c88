// velk command line: dropping the escape sequences of keys from a line.
#include "cli/key_sequences.h"

#include <cstddef>

namespace velk {
namespace {

constexpr char escape = '\x1b';

// The end of the sequence that starts with the ESC at `start`.
std::size_t sequence_end(const std::string& line, std::size_t start) {
    std::size_t at = start + 1;
    if (at == line.size()) return at;
    const char kind = line[at++];
    if (kind == 'O') return at < line.size() ? at + 1 : at;
    if (kind != '[') return at;
    // Control Sequence: parameter bytes 0x30-0x3F, intermediate bytes
    // 0x20-0x2F, then one final byte 0x40-0x7E.
    while (at < line.size() && line[at] >= 0x30 && line[at] <= 0x3f) ++at;
    while (at < line.size() && line[at] >= 0x20 && line[at] <= 0x2f) ++at;
    if (at < line.size() && line[at] >= 0x40 && line[at] <= 0x7e) ++at;
    return at;
}

}  // namespace

void drop_key_sequences(std::string& line) {
    std::size_t start = line.find(escape);
    if (start == std::string::npos) return;
    std::size_t kept = start;
    while (start < line.size()) {
        if (line[start] != escape) {
            line[kept++] = line[start++];
            continue;
        }
        start = sequence_end(line, start);
    }
    line.resize(kept);
}

}  // namespace velk
