// The real run-time library loader, with some files or symbols made to look
// absent: how a test reaches the paths taken on a system that lacks them.
#pragma once

#include <kuv/base/library_loader.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace kuv::testing {

inline LibraryLoader hiding(std::vector<std::string> files, std::vector<std::string> symbols) {
    const auto real = LibraryLoader::dynamic();
    return {[=](const char* file) -> void* {
                return std::ranges::find(files, file) != files.end() ? nullptr : real.open(file);
            },
            [=](void* library, const char* symbol) -> void* {
                return std::ranges::find(symbols, symbol) != symbols.end() ? nullptr : real.resolve(library, symbol);
            }};
}

} // namespace kuv::testing
