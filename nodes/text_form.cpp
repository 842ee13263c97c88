// velk node model: dispatch of the text form on the kind code.
#include "nodes/text_form.h"

#include "nodes/composite_tokens.h"
#include "nodes/leaf_tokens.h"

namespace velk {

// Picks the writer by kind_code, which must match the node's real class since the static_casts
// check nothing, and hands composite nodes the caller's own buffer.
void append_text_form(const CVelkToken& node, std::string& out) {
    switch (node.kind_code) {
    case KIND_BODY: static_cast<const token_body&>(node).append_text(out); return;
    case KIND_FNDEF: static_cast<const token_fndef&>(node).append_text(out); return;
    case KIND_FNCALL: static_cast<const token_fncall&>(node).append_text(out); return;
    case KIND_ASSIGN: static_cast<const token_assign&>(node).append_text(out); return;
    // The quotes are added around the stored text unchanged, so an empty string still gives two
    // characters.
    case KIND_STRING:
        out += '"';
        out += static_cast<const token_string&>(node).text;
        out += '"';
        return;
    // Every kind not listed above costs a temporary string from the virtual to_string.
    default: out += node.to_string(); return;
    }
}

}  // namespace velk
