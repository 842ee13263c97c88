// velk interpreter: velk::value, a script value as a host sees it. It holds
// the core's one-word value (a string is a shared token_string node, like a
// string literal of a script), so passing it to a script and back costs a
// reference count, not a copy.
#include <stdexcept>
#include <string>
#include <utility>

#include "interpreter/value_access.h"
#include "nodes/leaf_tokens.h"
#include "nodes/value_text.h"
#include "runtime/messages.h"

namespace velk {
namespace {

core::value_word shared_word(const value& item) noexcept {
    const borrowed_value held(item);
    return value_access::share(*held).release_word();
}

}  // namespace

core::value value_access::to_core(const value& item, core::scope_link& scope) {
    const borrowed_value held(item);
    return held->is_function() ? core::copy_function(*held->as_function(), scope) : share(*held);
}

value::value(std::int32_t number) noexcept : word_(core::value::integer(number).release_word()) {}

value::value(std::string_view text)
    : word_(core::value::of_node(core::make_node<core::token_string>(std::string(text)).get()).release_word()) {}

value::value(const value& other) noexcept
    : word_(shared_word(other)), message_(other.message_), interpreter_(other.interpreter_) {}

value& value::operator=(const value& other) noexcept {
    // Shares first, drops after: `other` may be this value, or held by it.
    value copy(other);
    return *this = std::move(copy);
}

value::value(value&& other) noexcept
    : word_(std::exchange(other.word_, 0)), message_(std::move(other.message_)),
      interpreter_(std::exchange(other.interpreter_, 0)) {}

value& value::operator=(value&& other) noexcept {
    const core::value_word old = std::exchange(word_, std::exchange(other.word_, 0));
    message_ = std::move(other.message_);
    interpreter_ = std::exchange(other.interpreter_, 0);
    (void)core::value::adopt_word(old);
    return *this;
}

value::~value() { (void)core::value::adopt_word(word_); }

value value::error(std::string_view message) {
    value made;
    made.word_ = core::value::error().release_word();
    made.message_ = std::make_shared<const std::string>(message);
    return made;
}

value::kind value::what() const noexcept {
    const borrowed_value held(*this);
    switch (held->kind()) {
    case core::value_kind::nothing: return kind::nothing;
    case core::value_kind::integer: return kind::integer;
    case core::value_kind::error: return kind::error;
    case core::value_kind::node:
        if (held->as_node()->kind_code == core::KIND_STRING) return kind::string;
        return kind::other;
    case core::value_kind::builtin:
    case core::value_kind::function: return kind::other;
    }
    return kind::other;
}

std::int32_t value::as_integer() const {
    const borrowed_value held(*this);
    if (!held->is_integer()) throw std::invalid_argument(std::string(messages::not_an_integer));
    return held->as_integer();
}

std::string_view value::as_string() const {
    if (!is_string()) throw std::invalid_argument(std::string(messages::not_a_string));
    const borrowed_value held(*this);
    return static_cast<const core::token_string*>(held->as_node())->text;
}

std::string value::text() const {
    const borrowed_value held(*this);
    return core::text_form(*held);
}

}  // namespace velk
