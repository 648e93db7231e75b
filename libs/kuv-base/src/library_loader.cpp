/*
 * Loads shared libraries through dlopen and dlsym; RTLD_NOW makes unresolved symbols fail the load
 * itself.
 */
#include <kuv/base/library_loader.hpp>

#include <dlfcn.h>

namespace kuv {

LibraryLoader LibraryLoader::dynamic() {
    return {[](const char* file_name) { return dlopen(file_name, RTLD_NOW); },
            [](void* library, const char* symbol) { return dlsym(library, symbol); }};
}

} // namespace kuv
