/*
 * Writes launcher entries as the actions part of a desktop entry. Each usable entry is reduced to
 * its shortcut URL, which yields both a unique action name and the escaped argument of the Exec
 * key. The groups are gathered in a separate string while the names are collected, because the
 * Actions line that precedes them needs the full list of names.
 */
#include <kuv/nav/desktop_actions.hpp>
#include <kuv/nav/shortcuts.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace kuv::shortcuts {
namespace {

bool is_action_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Characters that make an Exec argument need double quotes.
bool needs_quotes(std::string_view argument) {
    return argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
}

// Backslash, newline, tab and carriage return as a string value writes them.
std::string escaped_value(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// The shortcut's URL, named by the entry identifier the launcher menu gives it.
std::optional<std::string_view> shortcut_url(const MenuEntry& entry) {
    const MenuItem* item = entry.item();
    if (!item || !item->id || !item->id->starts_with(entry_id_prefix)) return std::nullopt;
    const std::string_view url = std::string_view(*item->id).substr(entry_id_prefix.size());
    if (url.empty()) return std::nullopt;
    return url;
}

} // namespace

std::string desktop_action_name(std::string_view url) {
    const auto scheme_end = url.find("://");
    std::string_view rest = scheme_end == std::string_view::npos ? url : url.substr(scheme_end + 3);
    std::string name;
    for (const char c : rest) name += is_action_name_char(c) ? c : '-';
    return name.empty() ? std::string("open") : name;
}

// Two layers, in this order: quoting for the command line, then escaping for the key's string
// value. The argument a$b is first written as "a\$b" and then stored as "a\\$b", so a reader that
// undoes the string escape gets the quoted form back. A "%" is doubled even without quotes.
std::string desktop_exec_argument(std::string_view argument) {
    const bool quoted = needs_quotes(argument);
    std::string written = quoted ? "\"" : "";
    for (const char c : argument) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) written += '\\';
        // A lone "%" would start a field code.
        if (c == '%') written += '%';
        written += c;
    }
    if (quoted) written += '"';
    return escaped_value(written);
}

std::string desktop_actions(const MenuModel& entries, std::string_view program) {
    std::vector<std::string> names;
    std::string groups;
    for (const auto& entry : entries) {
        const auto url = shortcut_url(entry);
        if (!url) continue;
        std::string name = desktop_action_name(*url);
        // Two URLs that read alike keep one action each.
        const std::string base = name;
        // With "a-b" taken, a second URL that maps to it becomes "a-b-2", the next "a-b-3"; the
        // search covers the earlier names in full, including those that end in a number by
        // themselves.
        for (int n = 2; std::ranges::find(names, name) != names.end(); ++n) name = fmt::format("{}-{}", base, n);
        groups += fmt::format("\n[Desktop Action {}]\nName={}\nExec={} --kuv-open-url {}\n", name,
                              escaped_value(entry.item()->title), desktop_exec_argument(program),
                              desktop_exec_argument(*url));
        names.push_back(std::move(name));
    }
    if (names.empty()) return {};
    return fmt::format("Actions={};\n{}", fmt::join(names, ";"), groups);
}

} // namespace kuv::shortcuts
