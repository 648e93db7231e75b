// How a library opened at run time (libcurl, libsecret) is found: the file is
// opened and its functions looked up through this record, never linked, so a
// system without the library still runs and reports the feature unavailable.
//
//   const auto loader = kuv::LibraryLoader::dynamic();
//   void* library = loader.open("libcurl.so.4");
//   decltype(&curl_easy_init) easy_init = nullptr;
//   if (!library || !loader.resolve_into(library, "curl_easy_init", easy_init)) return std::nullopt;
//
// Both steps are replaceable, so a test can make a file or a single function
// look absent while everything else still comes from the real library.
#pragma once

#include <functional>

namespace kuv {

struct LibraryLoader {
    // Null when the file cannot be opened.
    std::function<void*(const char* file_name)> open;
    // Null when the library has no such symbol.
    std::function<void*(void* library, const char* symbol)> resolve;

    // dlopen, binding every symbol at once (a library that cannot be bound
    // fails here rather than on a later call), and dlsym. Libraries opened this
    // way are never closed: tables of their functions live as long as the process.
    static LibraryLoader dynamic();

    // Looks `symbol` up as a function of `target`'s type; false when missing.
    template <class Function>
    bool resolve_into(void* library, const char* symbol, Function& target) const {
        target = reinterpret_cast<Function>(resolve(library, symbol));
        return target != nullptr;
    }
};

} // namespace kuv
