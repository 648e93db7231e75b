#include <kuv/base/json_string.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/base/utf8_lossy.hpp>

namespace kuv {

namespace {

// Characters that need no escape are copied in runs.
void write_escaped(std::string_view text, std::string& out) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run_start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char ch = text[at];
        const auto byte = static_cast<unsigned char>(ch);
        if (ch != '"' && ch != '\\' && byte >= 0x20) continue;
        out.append(text.substr(run_start, at - run_start));
        run_start = at + 1;
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xf]);
        }
    }
    out.append(text.substr(run_start));
    out.push_back('"');
}

}  // namespace

void write_json_string(std::string_view text, std::string& out) {
    // JSON text is UTF-8; a reader would refuse the whole document over one
    // broken sequence from outside.
    if (utf8::is_valid(text)) write_escaped(text, out);
    else write_escaped(utf8::lossy(text), out);
}

}  // namespace kuv
