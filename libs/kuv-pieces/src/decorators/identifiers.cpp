#include <kuv/pieces/identifiers.hpp>

#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>

#include "inner_node.hpp"

namespace kuv {

namespace {

bool is_unreserved(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

class KeyedIdModifier final : public NodeModifier {
public:
    KeyedIdModifier(std::string name, Signal<std::string> key) : m_name(std::move(name)), m_key(key) {}
    void apply(NodeId node) && override {
        property_effect<std::string>([name = std::move(m_name), key = m_key] { return keyed_element_id(name, key.get()); },
                                     std::nullopt,
                                     [node](const std::string& element_id) { tree::set_element_id(node, element_id); });
    }

private:
    std::string m_name;
    Signal<std::string> m_key;
};

// A record that sets only the label: the merge keeps every other member.
Accessibility label_only(std::string label) {
    Accessibility record;
    record.label = std::move(label);
    return record;
}

} // namespace

std::string keyed_element_id(std::string_view name, std::string_view key) {
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out(name);
    out += ':';
    for (const char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

std::string keyed_element_id(std::string_view name, std::uint64_t key) {
    return keyed_element_id(name, std::to_string(key));
}

std::unique_ptr<NodeModifier> keyed_id(std::string name, Signal<std::string> key) {
    return std::make_unique<KeyedIdModifier>(std::move(name), key);
}

std::unique_ptr<Wrapper> id_string(std::string element_id) {
    return on_inner_node([element_id = std::move(element_id)](NodeId node) {
        tree::set_node_element_id(node, element_id);
        tree::mark_tweaked(node);
    });
}

std::unique_ptr<Wrapper> accessibility_label(Text label) {
    return on_inner_node([label = std::move(label)](NodeId node) {
        std::string shown = label.get_untracked();
        tree::set_accessibility(node, label_only(shown));
        if (!label.is_reactive()) return;
        property_effect<std::string>([label] { return label.get(); }, std::move(shown), [node](const std::string& text) {
            tree::set_accessibility(node, label_only(text));
        });
    });
}

} // namespace kuv
