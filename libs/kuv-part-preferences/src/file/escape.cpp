/*
 * Lets any key or value sit on one "key=value" line of the preferences file and be read back
 * unchanged.
 */
#include <kuv/part-preferences/file_store.hpp>

namespace kuv::preferences {

std::string FileStore::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        // The first bare "=" of a saved line is therefore the separator: key "a=b" is written as
        // "a\eb".
        case '=': out += "\\e"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FileStore::unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Consumes the escaped character too, so two backslashes and "n" give a backslash and "n",
        // not a line feed.
        if (++i == text.size()) break;
        switch (text[i]) {
        case 'e': out += '='; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: out += text[i];  // the backslash itself, or any other character alone
        }
    }
    return out;
}

} // namespace kuv::preferences
