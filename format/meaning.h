// velk formatter: a fingerprint of what a parsed script means (every node's
// kind, names, literal values, parameter lists and order, not its places),
// to check that a layout reads back as the script it came from.
#pragma once

#include <cstdint>

#include "nodes/token_body.h"

namespace velk::format {

// The same for two trees that mean the same, and, but for a collision of
// 64-bit hashes, different for two that do not.
std::uint64_t meaning_fingerprint(const core::token_body& script);

}  // namespace velk::format
