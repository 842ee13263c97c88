// velk command line: the history of interactive sessions, kept in a file
// from one session to the next. Each input is one entry, appended to the
// file as it is entered, so that sessions side by side each keep theirs; the
// file is cut back to its newest `capacity` entries when a session opens
// and closes it. One entry a line: a backslash and a line feed in an entry
// are written "\\" and "\n", so an input spread over lines is one entry.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

inline constexpr std::size_t history_capacity = 1000;
// A history file holds a thousand inputs, not gigabytes: a larger one is
// not velk's, or not one to hold in memory, and is neither read nor
// touched (the session keeps no history, and says so).
inline constexpr std::size_t history_file_limit = std::size_t{64} << 20;

struct history_place {
    std::string path;
    // Whether the directories on the way are made when missing (mode 0700):
    // for the default place, not for a path the user gave.
    bool make_directories = false;
};

// Where the history goes, from the environment (`variable` reads one, as
// getenv does): VELK_HISTORY set and empty keeps none; any other value of it
// is the file's path; else $XDG_STATE_HOME/velk/history (an absolute
// XDG_STATE_HOME only), else $HOME/.local/state/velk/history; none without
// a HOME either.
std::optional<history_place> find_history_place(const std::function<const char*(const char*)>& variable);

// One entry as a line of the file, without its line feed, and back.
std::string encode_history_entry(std::string_view entry);
std::string decode_history_entry(std::string_view line);

class history_file {
public:
    // Opens the file, creating it with mode 0600 (and its directories, when
    // the place says so), and reads its entries when it is a regular file.
    // On failure, problem() says why (too_large(): the file is larger than
    // history_file_limit, or than memory can hold), and nothing is kept.
    explicit history_file(const history_place& place, std::size_t capacity = history_capacity);
    // Cuts the file back to its newest entries (close()).
    ~history_file();
    history_file(const history_file&) = delete;
    history_file& operator=(const history_file&) = delete;

    bool is_open() const { return usable_; }
    // The system's reason the file could not be opened (empty when open).
    const std::string& problem() const { return problem_; }
    bool too_large() const { return too_large_; }
    // The newest `capacity` entries the file held when opened, oldest first.
    const std::vector<std::string>& entries() const { return entries_; }
    // Appends one entry to the file.
    void add(std::string_view entry);
    // Cuts the file back to its newest `capacity` entries, if it holds more;
    // nothing is added after it.
    void close();

private:
    // Rewrites the file with its newest entries when it holds more than
    // `capacity` (through a new file renamed over it: never half written).
    void trim();
    void trim_now();

    std::string path_;
    std::size_t capacity_;
    bool usable_ = false;
    bool regular_ = false;
    bool too_large_ = false;
    std::string problem_;
    std::vector<std::string> entries_;
};

}  // namespace velk
