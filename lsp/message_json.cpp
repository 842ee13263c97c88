// velk language server: reading a message's body into JSON, its nesting
// measured first.
#include "lsp/message_json.h"

#include <string>

namespace velk::lsp {
namespace {

using json = nlohmann::json;

// Whether `text` nests arrays and objects no deeper than `limit`.
// Load-bearing: a bracket counts unless it is inside a string, a string
// being what JSON's grammar makes one (from a quote to the next quote not
// escaped by a backslash), so on every text nlohmann accepts this is the
// depth of the value it would build. On other text it may count wrongly,
// which the parse then refuses anyway.
bool nests_within(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            if (c == '\\')
                ++at;  // the escaped character, a quote perhaps
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

// Reads a body through nlohmann's parser (which keeps its own stack, not
// the native one) building nothing, to find the "id" of the top level (into
// `id`, which it does not own, so that destroying it throws nothing).
class id_finder final : public nlohmann::json_sax<json> {
public:
    explicit id_finder(json& id) : id_(id) {}
    bool has_id = false;
    bool has_method = false;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
    bool number_float(number_float_t /*unused*/, const string_t& /*unused*/) override { return scalar(nullptr); }
    bool string(string_t& value) override { return scalar(value); }
    bool binary(binary_t& /*unused*/) override { return scalar(nullptr); }
    bool start_object(std::size_t /*unused*/) override { return open(); }
    bool start_array(std::size_t /*unused*/) override { return open(); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        awaiting_id_ = depth_ == 1 && name == "id";
        has_id = has_id || awaiting_id_;
        has_method = has_method || (depth_ == 1 && name == "method");
        return true;
    }
    bool parse_error(std::size_t /*unused*/, const std::string& /*unused*/,
                     const nlohmann::detail::exception& /*unused*/) override {
        return false;
    }

private:
    bool scalar(json value) {
        if (awaiting_id_) id_ = std::move(value);
        awaiting_id_ = false;
        return true;
    }
    bool open() {
        if (awaiting_id_) id_ = nullptr;  // an id that is an array or object is no id
        awaiting_id_ = false;
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }

    json& id_;
    std::size_t depth_ = 0;
    bool awaiting_id_ = false;
};

}  // namespace

message_body read_message_body(std::string_view body) {
    message_body read;
    if (!nests_within(body, deepest_message_nesting)) {
        read.what = message_body::kind::too_deep;
        json id;
        id_finder finder(id);
        const bool whole = json::sax_parse(body, &finder);
        if (id.is_number_integer() || id.is_string()) read.id = std::move(id);
        read.notification = whole && finder.has_method && !finder.has_id;
        return read;
    }
    read.message = json::parse(body, nullptr, false);
    if (read.message.is_discarded()) read.what = message_body::kind::not_json;
    return read;
}

}  // namespace velk::lsp
