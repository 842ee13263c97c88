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
    return find(library, "el_init", api.init) && find(library, "el_set", api.set) &&
           find(library, "el_wset", api.wide_set) && find(library, "el_source", api.source) &&
           find(library, "el_wgets", api.wide_gets) && find(library, "el_wline", api.wide_line) &&
           find(library, "el_winsertstr", api.wide_insert) && find(library, "history_winit", api.history_init) &&
           find(library, "history_w", api.history);
}

}  // namespace

const libedit* libedit::load() {
    static libedit api;
    static const bool loaded = load_into(api);
    return loaded ? &api : nullptr;
}

}  // namespace velk
