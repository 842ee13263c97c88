// velk command line: loading libedit with dlopen.
#include "cli/libedit.h"

#include <dlfcn.h>

#include <initializer_list>

namespace velk {
namespace {

template <class T>
bool find(void* library, const char* name, T& slot) {
    slot = reinterpret_cast<T>(dlsym(library, name));
    return slot != nullptr;
}

bool load_into(libedit& api) {
    void* library = nullptr;
    for (const char* name : {VELK_LIBEDIT_SONAME, "libedit.so.2", "libedit.so.0", "libedit.so"}) {
        library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library) break;
    }
    if (!library) return false;
    // Kept loaded for the rest of the process, as a linked library would be.
    return find(library, "rl_initialize", api.initialize) && find(library, "using_history", api.using_history) &&
           find(library, "clear_history", api.clear_history) && find(library, "add_history", api.add_history) &&
           find(library, "rl_bind_key", api.bind_key) && find(library, "rl_insert", api.insert) &&
           find(library, "rl_callback_handler_install", api.callback_handler_install) &&
           find(library, "rl_callback_handler_remove", api.callback_handler_remove) &&
           find(library, "rl_callback_read_char", api.callback_read_char) &&
           find(library, "rl_readline_name", api.readline_name) &&
           find(library, "rl_catch_signals", api.catch_signals) &&
           find(library, "rl_getc_function", api.getc_function) && find(library, "rl_end", api.end);
}

}  // namespace

const libedit* libedit::load() {
    static libedit api;
    static const bool loaded = load_into(api);
    return loaded ? &api : nullptr;
}

}  // namespace velk
