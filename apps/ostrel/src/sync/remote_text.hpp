// Names and texts of the planner's files on a server.
#pragma once

#include <kuv/sync/remote_store.hpp>

#include <string>
#include <string_view>

namespace ostrel {

inline std::string document_file_name(std::string_view id) { return std::string(id) + ".json"; }

// The bytes as characters; the document reader checks that they are UTF-8.
inline std::string_view text_of(const kuv::sync::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace ostrel
