// velk runtime: the core of every reader that takes an input whole (the
// command line's scripts, standard input and history file, and the
// library's run_file). Load-bearing (no input takes memory without a bound,
// and running out of memory is an outcome, never an exception): a text is
// only ever grown through here, which refuses one past its bound and turns
// std::bad_alloc into a refusal. Standard library only, so that the
// interpreter library and the command line share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {

// Grows `text` within `most_bytes`. Each call returns false, leaving `text`
// as it was, when the text would pass the bound or memory ran out.
class bounded_text {
public:
    bounded_text(std::string& text, std::size_t most_bytes) : text_(text), most_bytes_(most_bytes) {}

    // Makes room for a text of `size` bytes, known ahead (a regular file's
    // size): one past the bound is refused unread.
    bool expect(std::uintmax_t size);
    // Appends `count` bytes. The buffer grows by doubling, but never past
    // the bound: a text that reaches it whole is not copied into a buffer
    // twice its size.
    bool append(const char* bytes, std::size_t count);
    // How many more bytes the bound admits.
    std::size_t room() const { return most_bytes_ - text_.size(); }

private:
    std::string& text_;
    std::size_t most_bytes_;
};

}  // namespace velk
