// libFuzzer harness: parses and runs arbitrary bytes as a script, with the
// output and diagnostics thrown away. Built with -DVELK_FUZZ=ON (clang).
// It runs on the fuzzer's own thread (guarded by that thread's stack), since
// starting a thread per input is slow under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interpreter/interpreter.h"
#include "nodes/value_text.h"
#include "runtime/stack_guard.h"

namespace {

class null_sink final : public velk::text_sink {
public:
    void write(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    null_sink sink;
    velk::stack_guard::scope guard;
    velk::core::CVelkInterpreter interpreter(sink, sink);
    velk::core::value last = interpreter.execute_source(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)velk::core::text_form(last);
    return 0;
}
