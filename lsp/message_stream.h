// velk language server: the JSON-RPC framing of the protocol, one message per
// "Content-Length: N" header block and N bytes of body. The reader hands out
// every message the input already holds at once, so that a $/cancelRequest
// written right behind its request is seen before that request is answered;
// the writer serialises the messages of the dispatcher and of the worker.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velk::lsp {

// One framed item of the input: a message's body, or what was wrong with the
// framing (the bytes concerned are dropped).
struct frame {
    std::string body;
    std::string framing_error;  // empty for a message
};

class message_reader {
public:
    // Messages longer than `largest_body` are dropped as they arrive, never
    // held in memory.
    explicit message_reader(int fd, std::size_t largest_body);

    // Waits for at least one item, then returns it with every other item the
    // input already holds. Nothing at the end of the input.
    std::optional<std::vector<frame>> read_batch();

private:
    // Takes the complete items at the front of the buffer.
    void take_complete(std::vector<frame>& into);
    bool fill();  // one read; false at the end of the input

    int fd_;
    std::size_t largest_body_;
    std::string buffer_;
    std::size_t body_wanted_ = 0;   // bytes of the body announced by the last header
    bool in_body_ = false;          // a header was read, its body is awaited
    std::size_t discard_left_ = 0;  // bytes of an oversized body still to drop
    bool at_end_ = false;
};

class message_writer {
public:
    explicit message_writer(int fd) : fd_(fd) {}
    // Writes one message with its header. Safe from any thread. A write that
    // fails (the client has gone) is dropped.
    void send(const std::string& body);

private:
    int fd_;
    std::mutex mutex_;
};

}  // namespace velk::lsp
