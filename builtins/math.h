// velk built-ins: the arithmetic of "mathadd", "mathsub" and "mathmul" on
// 32-bit integers that wrap around on overflow, written once for any host.
#pragma once

#include <cstdint>
#include <span>

#include "builtins/native.h"
#include "nodes/value.h"
#include "runtime/hot_path.h"
#include "runtime/messages.h"
#include "runtime/source_position.h"

namespace velk::core {
namespace math_detail {

// Two's-complement wrap-around, computed on unsigned values so that overflow
// is defined.
inline std::int32_t wrap(std::uint32_t number) { return static_cast<std::int32_t>(number); }
inline std::uint32_t bits(std::int32_t number) { return static_cast<std::uint32_t>(number); }

template <class Host, class Combine>
value fold_numbers(Host& host, std::span<const value> arguments, source_position where, std::uint32_t start,
                   Combine combine) {
    std::uint32_t accumulator = start;
    for (const value& argument : arguments) {
        if (argument.is_integer())
            accumulator = combine(accumulator, bits(argument.as_integer()));
        else
            host.report_warning(messages::non_numeric_math_operand, where);
    }
    return value::integer(wrap(accumulator));
}

}  // namespace math_detail

template <class Host>
value add_numbers(Host& host, std::span<const value> arguments, source_position where) {
    return math_detail::fold_numbers(host, arguments, where, 0, [](std::uint32_t a, std::uint32_t b) { return a + b; });
}

template <class Host>
value multiply_numbers(Host& host, std::span<const value> arguments, source_position where) {
    return math_detail::fold_numbers(host, arguments, where, 1, [](std::uint32_t a, std::uint32_t b) { return a * b; });
}

template <class Host>
value subtract_numbers(Host& host, std::span<const value> arguments, source_position where) {
    using namespace math_detail;
    if (arguments.size() != 2 || !arguments[0].is_integer() || !arguments[1].is_integer())
        return host.report_error(messages::invalid_mathsub_arguments, where);
    return value::integer(wrap(bits(arguments[0].as_integer()) - bits(arguments[1].as_integer())));
}

// Two integers combined as the built-in with this id does (mathsub,
// mathadd or mathmul): what the routines above give for two integers, with
// no warning or error possible.
VELK_HOT_INLINE inline std::int32_t integer_pair(std::uint32_t id, std::int32_t a, std::int32_t b) {
    using namespace math_detail;
    if (id == BUILTIN_MATHSUB) return wrap(bits(a) - bits(b));
    if (id == BUILTIN_MATHADD) return wrap(bits(a) + bits(b));
    return wrap(bits(a) * bits(b));
}

// The same as a value.
VELK_HOT_INLINE inline value integer_pair_result(std::uint32_t id, std::int32_t a, std::int32_t b) {
    return value::integer(integer_pair(id, a, b));
}

}  // namespace velk::core
