// Test support: the rules of the compiled-in list read at run time, and a
// reference lookup that follows the list's published algorithm literally
// (every matching rule is found; an exception prevails, else the rule with
// the most labels, else the top label alone).
#pragma once

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kuv::psl::testing {

// The cast matters where char is signed: a byte such as 0xd1 would be negative there and pass as
// less than 0x80.
inline bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// GLib allocates the result, so g_free has to release it. A name it cannot convert yields null,
// which becomes an empty string here.
inline std::string ascii_form(const std::string& name) {
    std::unique_ptr<char, decltype(&g_free)> ascii(g_hostname_to_ascii(name.c_str()), &g_free);
    return ascii ? std::string(ascii.get()) : std::string();
}

// Rules sorted by kind with their marks removed. The vectors keep list order for iteration, and
// plain_set holds the same names as plain for quick membership tests, so both must be filled
// together, as add() does.
struct RuleSet {
    std::vector<std::string> plain;
    std::vector<std::string> wildcard_nodes;  // N of "*.N"
    std::vector<std::string> exceptions;      // e.N of "!e.N"
    std::set<std::string> plain_set;

    void add(const std::string& rule) {
        if (rule.starts_with("!")) {
            exceptions.push_back(rule.substr(1));
        } else if (rule.starts_with("*.")) {
            wildcard_nodes.push_back(rule.substr(2));
        } else {
            plain.push_back(rule);
            plain_set.insert(rule);
        }
    }
};

// Every rule of the list, internationalised ones in both forms.
inline RuleSet read_rules() {
    RuleSet rules;
    std::ifstream in(KUV_PUBLIC_SUFFIX_LIST);
    std::string line;
    while (std::getline(in, line)) {
        // The rule ends at the first blank, tab or carriage return, so CRLF files read the same.
        // Without one, find_first_of gives npos and substr keeps the whole line.
        const auto end = line.find_first_of(" \t\r");
        const std::string rule = line.substr(0, end);
        if (rule.empty() || rule.starts_with("//")) continue;
        rules.add(rule);
        if (!is_ascii(rule)) {
            // The "!" is no part of the host name, so it is taken off before the conversion and
            // put back for add() to sort by.
            const bool exception = rule.starts_with("!");
            rules.add((exception ? "!" : "") + ascii_form(exception ? rule.substr(1) : rule));
        }
    }
    return rules;
}

// Empty labels are kept: "a..b" gives "a", "", "b", and an empty name gives one empty label, so
// the result is never empty. The views point into the caller's characters, which must outlive
// them.
inline std::vector<std::string_view> split_labels(std::string_view name) {
    std::vector<std::string_view> labels;
    for (;;) {
        const auto dot = name.find('.');
        labels.push_back(name.substr(0, dot));
        if (dot == std::string_view::npos) return labels;
        name.remove_prefix(dot + 1);
    }
}

class ReferenceSuffixes {
public:
    explicit ReferenceSuffixes(const RuleSet& rules) {
        for (const auto& rule : rules.plain) node(rule).rule = true;
        for (const auto& rule : rules.wildcard_nodes) node(rule).wildcard = true;
        for (const auto& rule : rules.exceptions) {
            const auto dot = rule.find('.');
            node(rule.substr(dot + 1)).exceptions.insert(rule.substr(0, dot));
        }
    }

    // Before step k, the node stands for the k - 1 rightmost labels. For "city.kawasaki.jp" the
    // wildcard at "kawasaki.jp" matches three labels, but the exception "city" found in the same
    // step sets the count to two, which gives 8 + 2 bytes and one dot, 11 in all.
    std::size_t length(std::string_view host) const {
        const auto labels = split_labels(host);
        std::size_t longest = 1;  // the implicit rule "*"
        std::size_t exception = 0;
        const Node* at = &m_root;
        for (std::size_t k = 1; k <= labels.size() && at != nullptr; ++k) {
            const auto label = labels[labels.size() - k];
            // Checked before the step down, because a wildcard also covers labels that have no
            // node of their own.
            if (at->wildcard) longest = std::max(longest, k);
            if (at->exceptions.contains(std::string(label))) exception = k - 1;
            const auto child = at->children.find(std::string(label));
            at = child == at->children.end() ? nullptr : &child->second;
            if (at != nullptr && at->rule) longest = std::max(longest, k);
        }
        // An exception wins even over a longer match. Neither count exceeds the number of labels,
        // so the subtraction below cannot wrap.
        const auto count = exception > 0 ? exception : longest;
        std::size_t bytes = count - 1;  // the dots between the labels
        for (std::size_t i = labels.size() - count; i < labels.size(); ++i) bytes += labels[i].size();
        return bytes;
    }

private:
    struct Node {
        std::map<std::string, Node> children;
        std::set<std::string> exceptions;
        bool rule = false;
        bool wildcard = false;
    };

    // Creates the missing nodes on the way with both flags false, so an inner node does not count
    // as a rule until its own name is added.
    Node& node(std::string_view name) {
        const auto labels = split_labels(name);
        Node* at = &m_root;
        for (auto label = labels.rbegin(); label != labels.rend(); ++label) at = &at->children[std::string(*label)];
        return *at;
    }

    Node m_root;
};

}  // namespace kuv::psl::testing
