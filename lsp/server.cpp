// velk language server: the dispatcher. Messages are handled in order on
// the calling thread; checks and runs happen on the worker. The protocol's
// lifecycle: requests before "initialize" get ServerNotInitialized, requests
// after "shutdown" get InvalidRequest, and "exit" ends the server with 0
// after a shutdown, 1 without one.
#include "lsp/server.h"

#include <cstdio>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "lsp/diagnostic_worker.h"
#include "lsp/documents.h"
#include "lsp/format_edits.h"
#include "lsp/language_features.h"
#include "lsp/message_json.h"
#include "lsp/message_stream.h"
#include "lsp/published_diagnostics.h"

namespace velk::lsp {
namespace {

using json = nlohmann::json;

// JSON-RPC and LSP error codes.
constexpr int parse_error = -32700;
// Sent for a message that is no request, an unusable id, a body nested too deeply, and requests
// after "shutdown".
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
constexpr int server_not_initialized = -32002;
constexpr int request_cancelled = -32800;

// MessageType.
constexpr int message_error = 1;
constexpr int message_info = 3;

// A request whose parameters are not what the method takes.
struct bad_params {
    // Put after "velk: " in the error response to a request, or after the method's name in the log
    // for a notification.
    std::string why;
};

// The member `name` of `object`, or null when it has none; `object` must be
// an object (as for nlohmann's value()). A reference: a request's JSON is
// never copied, as copying recurses once a level.
const json& member(const json& object, const char* name) {
    // Static because a reference to it is returned. Callers cannot tell a missing member from one
    // that is explicitly null: both arrive as null.
    static const json none;
    if (!object.is_object()) throw bad_params{std::string("no object around \"") + name + "\""};
    const auto found = object.find(name);
    return found == object.end() ? none : *found;
}

// The protocol's integer and uinteger members, refused when they are
// numbers of another kind or out of range: nlohmann converts those with
// undefined behaviour.
long long integer_member(const json& object, const char* name, long long otherwise) {
    // An absent or null member gives `otherwise`. nlohmann stores parsed non-negative integers as
    // unsigned, so those need the range test: 9223372036854775808 is refused, -5 passes as a
    // signed integer, and 3.0 is refused as a float.
    const json& value = member(object, name);
    if (value.is_null()) return otherwise;
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<long long>::max()}
                          : value.is_number_integer();
    if (!fits) throw bad_params{std::string(name) + " must be an integer"};
    return value.get<long long>();
}
// Has no default: a missing member is null, which is not unsigned, and is refused like -1 or 2.5.
// The range test comes before the conversion, which would otherwise turn 4294967296 into 0.
std::uint32_t uinteger_member(const json& object, const char* name) {
    const json& value = member(object, name);
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        throw bad_params{std::string(name) + " must be an unsigned integer of 32 bits"};
    return value.get<std::uint32_t>();
}

// Documents, settings and lifecycle flags are changed only on the thread inside serve(), so they
// carry no lock. The writer is what both threads use, and it locks for itself.
class server {
public:
    // Members are initialised in the order they are declared, so the worker, declared last, gets
    // its callback once everything that callback reaches through `this` exists.
    server(int input, int output, const server_settings& settings)
        : settings_(settings), reader_(input, settings.largest_message), writer_(output),
          worker_([this](const document_job& job, const job_results& results) { publish(job, results); },
                  settings.pause) {}

    int serve() {
        // Ends when the reader has no more batches. The client may have closed its end without
        // "exit", so the status then depends on whether a "shutdown" came first.
        while (std::optional<std::vector<frame>> batch = reader_.read_batch()) {
            // Each batch takes two passes: the first parses all bodies and collects cancellations,
            // the second handles the messages in order. With a hover of id 7 followed by a
            // $/cancelRequest for 7 in one batch, the set holds "7" before the hover is handled,
            // which is then answered with -32800. Handling while parsing would answer the hover
            // first.
            std::vector<json> messages;
            // Lives for one batch only. By the time a later batch is read, every request of this
            // one has been answered, so a late cancellation has nothing left to stop.
            std::set<std::string> cancelled;
            for (frame& item : *batch) {
                if (!item.framing_error.empty()) {
                    log_error("malformed framing: " + item.framing_error);
                    continue;
                }
                try {
                    take_message(std::move(item.body), messages, cancelled);
                } catch (const std::exception& e) {  // bad_alloc, in practice
                    log_error(std::string("reading a message failed: ") + e.what());
                    // The id is null because the failure came before the message could be handled.
                    // The loop goes on, so one failed message does not lose the rest of the batch.
                    respond_error(nullptr, internal_error, std::string("velk: ") + e.what());
                }
            }
            for (const json& message : messages) {
                handle(message, cancelled);
                // Only "exit" sets the status; whatever follows it in the batch is left unhandled.
                if (exit_status_) return *exit_status_;
            }
        }
        return shut_down_ ? 0 : 1;
    }

private:
    // Parses a message's body into `messages`, noting a cancellation in
    // `cancelled`; a body that is not JSON, or nests too deeply, is
    // answered here.
    void take_message(std::string body, std::vector<json>& messages, std::set<std::string>& cancelled) {
        message_body read = read_message_body(body);
        // Taken before the swap below empties the body, as the log lines still need it.
        const std::size_t size = body.size();
        std::string().swap(body);  // the JSON holds it now
        if (read.what == message_body::kind::not_json) {
            log_error("a message that is not JSON (" + std::to_string(size) + " bytes)");
            respond_error(nullptr, parse_error, "velk: the message is not JSON");
            return;
        }
        if (read.what == message_body::kind::too_deep) {
            const std::string levels = std::to_string(deepest_message_nesting);
            log_error("a message nesting arrays and objects more than " + levels + " levels deep (" +
                      std::to_string(size) + " bytes); it was dropped");
            // A notification never gets a response, even a refused one. For anything else the id
            // may still be null, when no usable one was found.
            if (!read.notification)
                respond_error(read.id, invalid_request, "velk: a message may nest at most " + levels + " levels");
            return;
        }
        // Must come before the move, which leaves read.message empty. The cancellation itself is
        // queued as well and later ignored with the other "$/" notifications.
        if (std::optional<std::string> id = cancelled_id(read.message)) cancelled.insert(std::move(*id));
        messages.push_back(std::move(read.message));
    }

    // Every outgoing message passes here. The dump is compact, and bytes that are not valid UTF-8
    // become the replacement character; with nlohmann's default handler they would throw, and the
    // message would not be sent.
    void send(const json& message) { writer_.send(message.dump(-1, ' ', false, json::error_handler_t::replace)); }
    // nlohmann turns a braced list into an object when each element is a pair starting with a
    // string, which is how these nested braces become JSON objects.
    void respond(const json& id, json result) { send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }
    void respond_error(const json& id, int code, const std::string& text) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
    }
    void notify(const std::string& method, json params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }
    void log(int type, const std::string& text) { notify("window/logMessage", {{"type", type}, {"message", text}}); }
    // Goes both to stderr and to the client, so a problem can be seen even where the client hides
    // its log messages.
    void log_error(const std::string& text) {
        std::fprintf(stderr, "velk --lsp: %s\n", text.c_str());
        std::fflush(stderr);
        log(message_error, "velk: " + text);
    }

    // The order of the tests matters: shape of the message, its id, "exit", cancellation, then the
    // lifecycle. After them, what answer() and take_notification() throw is turned into an error
    // response or a log line here, so a bad message does not end the server.
    void handle(const json& message, const std::set<std::string>& cancelled) {
        // On a const value, nlohmann's operator[] is undefined for a missing key, so each lookup
        // here follows a contains().
        if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
            // A response from the client (to nothing we asked) is dropped.
            if (message.is_object() && message.contains("id") &&
                (message.contains("result") || message.contains("error")))
                return;
            log_error("a message that is neither a request nor a notification");
            const json id = message.is_object() && message.contains("id") && valid_id(message["id"]) ? message["id"]
                                                                                                     : json(nullptr);
            respond_error(id, invalid_request, "velk: not a request or a notification");
            return;
        }
        const std::string method = message["method"];
        // The presence of "id" alone makes a request. An explicit null id therefore counts as one
        // and is refused just below, rather than being taken for a notification.
        const bool is_request = message.contains("id");
        if (is_request && !valid_id(message["id"])) {
            log_error("a request whose id is neither a number nor a string");
            respond_error(nullptr, invalid_request, "velk: the id must be a number or a string");
            return;
        }
        const json id = is_request ? message["id"] : json(nullptr);
        // Stands in when "params" is absent, so that a method needing a member fails with a
        // missing key, reported as invalid parameters. Static, as `params` is a reference to it.
        static const json no_params = json::object();
        const auto given = message.find("params");
        const json& params = given == message.end() ? no_params : *given;
        // Tested before the lifecycle checks, so it ends the server in any state, even before
        // "initialize".
        if (method == "exit") {
            exit_status_ = shut_down_ ? 0 : 1;
            return;
        }
        // The key is the dumped JSON, so the number 7 (key 7) and the string "7" (key with its
        // quotes) are different requests.
        if (is_request && cancelled.contains(id.dump())) {
            respond_error(id, request_cancelled, "velk: cancelled");
            return;
        }
        // Here and after a shutdown, notifications are dropped silently, since they cannot be
        // answered.
        if (!initialized_ && method != "initialize") {
            if (is_request) respond_error(id, server_not_initialized, "velk: initialize first");
            return;
        }
        if (shut_down_) {
            if (is_request) respond_error(id, invalid_request, "velk: the server is shut down");
            return;
        }
        // The order of the handlers matters: json::exception and bad_alloc both derive from
        // std::exception and must precede it, while bad_params does not and needs its own. A line
        // of -1 arrives as bad_params, a missing "position" as json::exception; a request gets
        // -32602 for both.
        try {
            if (is_request)
                answer(id, method, params);
            else
                take_notification(method, params);
        } catch (const bad_params& bad) {
            if (is_request)
                respond_error(id, invalid_params, "velk: " + bad.why);
            else
                log_error(method + ": " + bad.why);
        } catch (const json::exception& e) {
            if (is_request)
                respond_error(id, invalid_params, std::string("velk: invalid parameters: ") + e.what());
            else
                log_error(method + ": invalid parameters: " + e.what());
        } catch (const std::bad_alloc&) {
            if (is_request) respond_error(id, internal_error, "velk: out of memory");
            log_error(method + ": out of memory");
        } catch (const std::exception& e) {
            if (is_request) respond_error(id, internal_error, std::string("velk: ") + e.what());
            log_error(method + ": " + e.what());
        }
    }

    // Null, booleans and fractions such as 1.5 are refused; signed and unsigned integers both
    // pass.
    static bool valid_id(const json& id) { return id.is_number_integer() || id.is_string(); }

    // The id a $/cancelRequest names (as the key of the cancelled set), when
    // the message is one. Any member may be of any type.
    static std::optional<std::string> cancelled_id(const json& message) {
        // Checks every step instead of using at() or member(), because it runs in the first pass,
        // outside the handlers that report bad parameters. A malformed cancellation is simply not
        // one.
        if (!message.is_object()) return std::nullopt;
        const auto method = message.find("method");
        if (method == message.end() || *method != "$/cancelRequest") return std::nullopt;
        const auto params = message.find("params");
        if (params == message.end() || !params->is_object()) return std::nullopt;
        const auto id = params->find("id");
        if (id == params->end() || !valid_id(*id)) return std::nullopt;
        return id->dump();
    }

    // In each branch the result is worked out before respond() sends it, so when that throws,
    // nothing has gone out yet and the error sent by handle() is the only response.
    void answer(const json& id, const std::string& method, const json& params) {
        if (method == "initialize") return respond(id, initialize(params));
        if (method == "shutdown") {
            // From here on handle() refuses further requests and ignores notifications; only
            // "exit" still has an effect.
            shut_down_ = true;
            return respond(id, nullptr);
        }
        // A document past the bound gets a null result, not an error. Formatting is exempt from
        // the bound. too_large() looks the document up, so one that is not open is already refused
        // here.
        if (method.starts_with("textDocument/") && method != "textDocument/formatting" && too_large(params))
            return respond(id, nullptr);
        if (method == "textDocument/hover") {
            // `doc` names the stored document itself, not a copy, because the pair holds a
            // reference.
            auto [doc, offset] = place_of(params);
            return respond(id, hover(doc, offset, encoding_));
        }
        if (method == "textDocument/definition") {
            auto [doc, offset] = place_of(params);
            return respond(id, definition(doc, uri_of(params), offset, encoding_));
        }
        if (method == "textDocument/documentSymbol")
            return respond(id, document_symbols(open_document(params), encoding_));
        if (method == "textDocument/completion") {
            auto [doc, offset] = place_of(params);
            return respond(id, completion(doc, offset));
        }
        if (method == "textDocument/formatting") return respond(id, format(open_document(params)));
        respond_error(id, method_not_found, "velk: no method " + method);
    }

    // Nothing here can be answered: what is thrown ends up as a log line in handle().
    void take_notification(const std::string& method, const json& params) {
        if (method == "initialized" || method.starts_with("$/")) return;
        if (method == "textDocument/didOpen") {
            const json& item = params.at("textDocument");
            const std::string uri = item.at("uri");
            // Opening a document that is already open replaces its text and version instead of
            // being refused.
            auto [it, fresh] = documents_.insert_or_assign(
                uri, document(item.at("text").get<std::string>(), integer_member(item, "version", 0)));
            (void)fresh;
            check(uri, it->second);
            return;
        }
        if (method == "textDocument/didChange") {
            const std::string uri = uri_of(params);
            const auto found = documents_.find(uri);
            if (found == documents_.end()) throw bad_params{"no open document " + uri};
            const json& changes = params.at("contentChanges");
            if (!changes.is_array() || changes.empty()) throw bad_params{"no contentChanges"};
            // Full sync: the last change holds the whole text.
            const json& last = changes.back();
            // The text of a ranged change is only a fragment; stored as it is, it would replace
            // the whole document.
            if (last.contains("range")) throw bad_params{"a change of a range; this server takes whole texts"};
            // Without a version the previous one is counted up, so 4 becomes 5. At the largest
            // value it stays put, as adding one would overflow a signed integer.
            const long long before = found->second.version();
            const long long version =
                integer_member(params.at("textDocument"), "version",
                               before == std::numeric_limits<long long>::max() ? before : before + 1);
            // The new document is built before it is assigned, so a missing or non-string "text"
            // throws and leaves the old one in place.
            found->second = document(last.at("text").get<std::string>(), version);
            check(uri, found->second);
            return;
        }
        if (method == "textDocument/didClose") {
            const std::string uri = uri_of(params);
            if (documents_.erase(uri) == 0) throw bad_params{"no open document " + uri};
            worker_.forget(uri);
            // Published diagnostics replace those the client shows for the uri, so an empty list
            // clears them.
            notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
            return;
        }
        if (method == "textDocument/didSave") return;
        if (method == "workspace/didChangeConfiguration") {
            const json& settings = member(params, "settings");
            // Open documents are checked again only when a setting was accepted, since a job
            // carries the settings in force when it was scheduled.
            if (settings.is_object() && settings.contains("velk") && take_run_settings(settings["velk"]))
                for (auto& [uri, doc] : documents_) check(uri, doc);
            return;
        }
        // Unknown notifications are only logged, while an unknown request gets an error.
        log(message_info, "velk: notification " + method + " ignored");
    }

    json initialize(const json& params) {
        // Absent or null capabilities are read as an empty object, because member() throws on
        // anything that is not one.
        static const json no_capabilities = json::object();
        const json& given = member(params, "capabilities");
        const json& capabilities = given.is_null() ? no_capabilities : given;
        auto offers_utf8 = [](const json& list) {
            if (!list.is_array()) return false;
            for (const json& name : list)
                if (name == "utf-8") return true;
            return false;
        };
        // Remembers that UTF-8 was agreed through "offsetEncoding", so that the reply names it
        // there too. The protocol's own "positionEncodings" is looked at first and wins when both
        // offer it.
        bool clangd_style = false;
        const json& general = member(capabilities, "general");
        if (general.is_object() && offers_utf8(member(general, "positionEncodings")))
            encoding_ = position_encoding::utf8;
        else if (offers_utf8(member(capabilities, "offsetEncoding"))) {
            encoding_ = position_encoding::utf8;
            clangd_style = true;
        }
        // The return value is not needed: before the first "initialize" no document can be open,
        // so there is nothing to check again.
        take_run_settings(member(params, "initializationOptions"));
        const std::string encoding_name = encoding_ == position_encoding::utf8 ? "utf-8" : "utf-16";
        // The 1 under "change" asks for whole texts at each change, which didChange relies on.
        json result = {{"capabilities",
                        {{"positionEncoding", encoding_name},
                         {"textDocumentSync", {{"openClose", true}, {"change", 1}}},
                         {"hoverProvider", true},
                         {"definitionProvider", true},
                         {"documentSymbolProvider", true},
                         {"completionProvider", json::object()},
                         {"documentFormattingProvider", true}}},
                       {"serverInfo", {{"name", "velk"}, {"version", settings_.version}}}};
        // Clients that name it as clangd's extension (Neovim before 0.9).
        if (clangd_style) result["offsetEncoding"] = encoding_name;
        initialized_ = true;  // only once the parameters were read
        return result;
    }

    // The settings of the initialization options and of the configuration:
    // "run" (false: check only) and "timeLimit" (seconds a run may take,
    // more than 0 and at most 60). Returns whether any was given.
    bool take_run_settings(const json& settings) {
        // Each setting is taken by itself: one that is missing or of the wrong type keeps its
        // current value and does not stop the other.
        if (!settings.is_object()) return false;
        bool given = false;
        if (settings.contains("run") && settings["run"].is_boolean()) {
            run_enabled_ = settings["run"];
            given = true;
        }
        if (settings.contains("timeLimit") && settings["timeLimit"].is_number()) {
            const double seconds = settings["timeLimit"];
            // A limit of 0 or 61 is logged and the previous one kept. Whole numbers are accepted
            // as well as fractions.
            if (seconds > 0 && seconds <= 60) {
                limits_.seconds = seconds;
                given = true;
            } else {
                log_error("timeLimit must be more than 0 and at most 60 seconds");
            }
        }
        return given;
    }

    static std::string uri_of(const json& params) {
        if (!params.is_object() || !params.contains("textDocument")) throw bad_params{"no textDocument"};
        return params["textDocument"].at("uri").get<std::string>();
    }
    // Returns a reference into the store, so the caller works on the stored document; it must not
    // be kept past a didClose of that uri.
    document& open_document(const json& params) {
        const std::string uri = uri_of(params);
        const auto found = documents_.find(uri);
        if (found == documents_.end()) throw bad_params{"no open document " + uri};
        return found->second;
    }
    std::pair<document&, std::size_t> place_of(const json& params) {
        document& doc = open_document(params);
        const json& position = params.at("position");
        // The character counts units of the negotiated encoding: right after an "é" at the start
        // of a line it is 1 in UTF-16 but 2 in UTF-8. Hence encoding_ goes along to offset_of().
        const protocol_position at{uinteger_member(position, "line"), uinteger_member(position, "character")};
        return {doc, doc.lines().offset_of(at, encoding_)};
    }

    // The names of a document past this size are not read: its outline would
    // take hundreds of megabytes and seconds.
    bool too_large(const json& params) {
        const document& doc = open_document(params);
        if (doc.text()->size() <= settings_.largest_outlined) return false;
        // The shift turns bytes into whole MiB, rounded down: 5767168 bytes (5.5 MiB) show as 5.
        log(message_info, "velk: " + uri_of(params) + " has " + std::to_string(doc.text()->size() >> 20) +
                              " MiB; hover, definition, symbols and completion take documents up to " +
                              std::to_string(settings_.largest_outlined >> 20) + " MiB");
        return true;
    }

    void check(const std::string& uri, document& doc) {
        // The job takes along the version, settings and encoding of this moment, so that the
        // worker need not read members the dispatcher may change meanwhile.
        worker_.schedule({uri, doc.text(), doc.version(), run_enabled_, limits_, encoding_});
    }

    // Runs on the worker's thread; uses nothing of the dispatcher's but the
    // writer (the job carries the rest).
    void publish(const document_job& job, const job_results& results) {
        // The version tells the client which text the findings belong to, as the document may have
        // changed during the check. The encoding is the job's, not encoding_, which belongs to the
        // other thread.
        notify(
            "textDocument/publishDiagnostics",
            {{"uri", job.uri}, {"version", job.version}, {"diagnostics", diagnostics_of(job, results, job.encoding)}});
        // Without a run there is no summary, only the diagnostics.
        if (results.run) log(message_info, "velk run of " + job.uri + ": " + run_summary(*results.run, job.limits));
    }

    // A script with syntax errors is left alone (its errors are already
    // shown): null, and a log line, not an error that a format-on-save
    // would pop up at every save.
    json format(document& doc) {
        std::optional<json> edits = format_edits(doc, encoding_);
        if (edits) return std::move(*edits);
        log(message_info, "velk: not formatted: the script has syntax errors");
        return nullptr;
    }

    // Must stay ahead of limits_, whose initial value is read from it.
    server_settings settings_;
    message_reader reader_;
    message_writer writer_;
    document_store documents_;
    // UTF-16 is the protocol's default and stays unless the client offers UTF-8 in "initialize".
    position_encoding encoding_ = position_encoding::utf16;
    bool run_enabled_ = true;
    run_limits limits_ = settings_.limits;  // the client may lengthen the run's time
    bool initialized_ = false;
    bool shut_down_ = false;
    // Empty until "exit" is handled; a value makes serve() return it.
    std::optional<int> exit_status_;
    // Last: its thread stops before the rest goes.
    diagnostic_worker worker_;
};

}  // namespace

int serve(int input, int output, const server_settings& settings) {
    server one(input, output, settings);
    return one.serve();
}

}  // namespace velk::lsp
