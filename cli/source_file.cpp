// velk command line: reading a script file whole.
#include "cli/source_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace velk {
namespace {

// Reads an open stream to its end; `text` may already hold a reservation.
std::optional<std::string> read_to_end(std::FILE* stream, std::string text = {}) {
    char chunk[65536];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        text.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(stream)) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> read_source_file(const char* path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return std::nullopt;
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;

    std::string text;
    if (S_ISREG(status.st_mode) && status.st_size > 0) text.reserve(static_cast<std::size_t>(status.st_size));
    return read_to_end(file.get(), std::move(text));
}

std::optional<std::string> read_standard_input() { return read_to_end(stdin); }

}  // namespace velk
