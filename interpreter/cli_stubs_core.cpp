// velk interpreter: temporary stand-in for the embedding interface, the side
// that holds the interpreter core: runs as the interface did before names,
// places and interrupts, and counts the diagnostic lines a run writes.
#include "interpreter/cli_stubs_core.h"

#include <utility>

#include "interpreter/console.h"
#include "interpreter/interpreter.h"
#include "nodes/value_text.h"
#include "runtime/large_stack.h"
#include "runtime/stack_guard.h"

namespace velk::stand_in {
namespace {

// Passes text on to another sink, counting the line feeds.
class counting_sink final : public text_sink {
public:
    explicit counting_sink(text_sink& target) : target_(&target) {}
    void write(std::string_view text) override {
        for (char c : text) lines_ += c == '\n';
        target_->write(text);
    }
    void flush() override { target_->flush(); }
    void retarget(text_sink& target) { target_ = &target; }
    std::size_t take_lines() { return std::exchange(lines_, 0); }

private:
    text_sink* target_;
    std::size_t lines_ = 0;
};

}  // namespace

struct engine {
    console standard_streams;
    counting_sink diagnostics{standard_streams.diagnostics()};
    CVelkInterpreter core{standard_streams.output(), diagnostics};
};

engine* create_engine() { return new engine; }
void destroy_engine(engine* e) { delete e; }
void set_output(engine& e, text_sink& sink) { e.core.set_output(sink); }
void set_diagnostics(engine& e, text_sink& sink) { e.diagnostics.retarget(sink); }

outcome run(engine& e, std::string_view source, std::size_t stack_reserve) {
    outcome result;
    e.diagnostics.take_lines();
    run_on_large_stack(
        [&] {
            value last = e.core.execute_source(source);
            result.value_text = text_form(last);
            last = value();
            if (stack_guard::tripped()) {
                result.value_text.clear();
                result.stack_overflow = true;
            }
        },
        stack_reserve);
    e.core.output().flush();
    e.core.diagnostics().flush();
    result.diagnostic_lines = e.diagnostics.take_lines();
    return result;
}

}  // namespace velk::stand_in
