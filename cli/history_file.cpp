// velk command line: the history file of interactive sessions.
#include "cli/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "cli/source_file.h"

namespace velk {
namespace {

// Makes every missing directory on the way to the file at `path`.
void make_directories_for(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);  // an existing one is fine; a failure shows at open
}

// The whole of a regular file, through the one bounded reader; nothing
// when it cannot be read, and `too_large` when it is past the bound (or
// memory ran out holding it).
std::optional<std::string> read_whole(int descriptor, bool& too_large) {
    std::string text;
    switch (read_regular_file(descriptor, history_file_limit, text)) {
    case source_read::done: return text;
    case source_read::out_of_memory: too_large = true; return std::nullopt;
    case source_read::unreadable:
    case source_read::out_of_time:
    case source_read::interrupted: return std::nullopt;
    }
    return std::nullopt;
}

// The newest `capacity` entries of the file's text, oldest first (a line of
// blanks is none), and whether it holds more. Read from the end, so that a
// file of millions of lines costs only the entries kept.
struct newest_entries {
    std::vector<std::string> entries;
    bool more = false;
};
newest_entries entries_of(std::string_view text, std::size_t capacity) {
    newest_entries found;
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t feed = text.rfind('\n', end - 1);
        const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
        const std::string_view line = text.substr(start, end - start);
        if (line.find_first_not_of(" \t\r") != std::string_view::npos) {
            if (found.entries.size() == capacity) {
                found.more = true;
                break;
            }
            found.entries.push_back(decode_history_entry(line));
        }
        if (feed == std::string_view::npos) break;
        end = feed;
    }
    std::reverse(found.entries.begin(), found.entries.end());
    return found;
}

// Not blocked by a FIFO no one reads, at the open nor when an entry is more
// than its buffer holds (the rest of the entry is dropped); a device such as
// /dev/null takes the entries and gives none.
int open_for_appending(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat status {};
    if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)))
        ::fcntl(descriptor, F_SETFL, O_APPEND);
    return descriptor;
}

bool write_all(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(descriptor, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace

std::optional<history_place> find_history_place(const std::function<const char*(const char*)>& variable) {
    if (const char* path = variable("VELK_HISTORY")) {
        if (*path == '\0') return std::nullopt;
        return history_place{path, false};
    }
    const char* state = variable("XDG_STATE_HOME");
    if (state && state[0] == '/') return history_place{std::string(state) + "/velk/history", true};
    const char* home = variable("HOME");
    if (home && *home != '\0') return history_place{std::string(home) + "/.local/state/velk/history", true};
    return std::nullopt;
}

std::string encode_history_entry(std::string_view entry) {
    std::string line;
    line.reserve(entry.size());
    for (const char c : entry) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

std::string decode_history_entry(std::string_view line) {
    std::string entry;
    entry.reserve(line.size());
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char next = at + 1 < line.size() ? line[at + 1] : '\0';
        if (line[at] == '\\' && (next == '\\' || next == 'n')) {
            entry += next == 'n' ? '\n' : '\\';
            ++at;
        } else {
            entry += line[at];
        }
    }
    return entry;
}

history_file::history_file(const history_place& place, std::size_t capacity) : path_(place.path), capacity_(capacity) {
    if (place.make_directories) make_directories_for(path_);
    const int descriptor = open_for_appending(path_);
    if (descriptor < 0) {
        problem_ = std::strerror(errno);
        return;
    }
    usable_ = true;
    struct stat status {};
    regular_ = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    std::optional<std::string> text;
    if (regular_) text = read_whole(descriptor, too_large_);
    ::close(descriptor);
    if (too_large_) {
        usable_ = false;
        return;
    }
    if (!text) return;
    bool more = false;
    try {
        newest_entries found = entries_of(*text, capacity_);
        text.reset();
        entries_ = std::move(found.entries);
        more = found.more;
    } catch (const std::bad_alloc&) {  // as a file past the bound
        too_large_ = true;
        usable_ = false;
        return;
    }
    if (more) trim();
}

history_file::~history_file() { close(); }

void history_file::add(std::string_view entry) {
    if (!usable_) return;
    // Opened for each entry, since another session may have renamed a new
    // file over the one this session opened; and one write, so that the
    // entries of sessions side by side never mix.
    const int descriptor = open_for_appending(path_);
    if (descriptor < 0) return;
    write_all(descriptor, encode_history_entry(entry) + '\n');
    ::close(descriptor);
}

void history_file::close() {
    if (usable_ && regular_) trim();
    usable_ = false;
}

void history_file::trim() {
    // Called when the session closes the file too: memory running out
    // leaves the file as it is, and never leaves the destructor.
    try {
        trim_now();
    } catch (const std::bad_alloc&) {}
}

void history_file::trim_now() {
    // The file as it is now: another session may have added to it, or cut
    // it back and renamed a new one over it.
    const int current = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (current < 0) return;
    struct stat status {};
    std::optional<std::string> text;
    bool too_large = false;  // grown past the bound since: left as it is
    if (::fstat(current, &status) == 0 && S_ISREG(status.st_mode)) text = read_whole(current, too_large);
    ::close(current);
    if (!text) return;
    const newest_entries found = entries_of(*text, capacity_);
    if (!found.more) return;
    text.reset();
    std::string kept;
    for (const std::string& entry : found.entries) kept += encode_history_entry(entry) + '\n';
    // A symbolic link stays one: the file it names is the one replaced.
    std::string target = path_;
    if (char* real = ::realpath(path_.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    std::string temporary = target + ".XXXXXX";
    const int replacement = ::mkstemp(temporary.data());  // mode 0600
    if (replacement < 0) return;
    const bool written = write_all(replacement, kept);
    if (::close(replacement) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0)
        ::unlink(temporary.c_str());
}

}  // namespace velk
