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
    // held in memory; so are headers longer than a few kilobytes.
    explicit message_reader(int fd, std::size_t largest_body);

    // Waits for at least one item, then returns it with the other items the
    // input already holds, up to a bound of items and bytes. Nothing at the
    // end of the input, nor after a megabyte of input without a message.
    std::optional<std::vector<frame>> read_batch();

private:
    // Takes the complete items at the front of the buffer, until the batch
    // is full.
    void take_complete(std::vector<frame>& into);
    bool full(const std::vector<frame>& batch) const;
    // Counts bytes that are no message, reporting the first of a stretch,
    // and ends the input when the stretch is too long.
    void drop_unframed(std::size_t bytes, std::string why, std::vector<frame>& into);
    bool fill();  // one read; false at the end of the input

    int fd_;
    std::size_t largest_body_;
    std::string buffer_;
    std::size_t body_wanted_ = 0;   // bytes of the body announced by the last header
    bool in_body_ = false;          // a header was read, its body is awaited
    std::size_t discard_left_ = 0;  // bytes of an oversized body still to drop
    std::size_t unframed_ = 0;      // bytes dropped since the last header with a length
    std::size_t batch_bytes_ = 0;   // of the bodies in the batch being made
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
