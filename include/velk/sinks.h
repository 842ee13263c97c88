// velk: text sinks for embedding hosts.
#pragma once

#include <cstdio>
#include <ostream>
#include <string_view>

#include "velk/export.h"

namespace velk {

// Takes text in pieces through write, with flush to push out what a sink buffers; the two sinks
// below forward both to a stream they neither own nor close, so it must outlive them.
class VELK_EXPORT text_sink {
public:
    virtual ~text_sink() = default;
    virtual void write(std::string_view text) = 0;
    // Does nothing unless overridden, so an unbuffered sink need only supply write.
    virtual void flush() {}
};

class VELK_EXPORT stdio_sink final : public text_sink {
public:
    explicit stdio_sink(std::FILE* stream) : stream_(stream) {}
    // Passes the length explicitly because a string_view need not end in a zero byte.
    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }
    void flush() override { std::fflush(stream_); }

private:
    std::FILE* stream_;
};

class VELK_EXPORT ostream_sink final : public text_sink {
public:
    explicit ostream_sink(std::ostream& stream) : stream_(stream) {}
    void write(std::string_view text) override {
        // The cast is needed because streamsize is signed and size() is not.
        stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    void flush() override { stream_.flush(); }

private:
    std::ostream& stream_;
};

}  // namespace velk
