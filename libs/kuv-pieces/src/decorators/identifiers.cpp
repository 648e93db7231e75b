/*
 * Gives nodes element ids, fixed or built from a key, and sets their accessibility texts, selected
 * state and role. Keyed ids pass through keyed_element_id, which percent-encodes the key, and the
 * modifier rebuilds the id when its signal changes. The accessibility wrappers send records with
 * only their own members set, so several can be stacked on one node. Texts and selected state
 * share follow_accessibility, while roles are set once.
 */
#include <kuv/pieces/identifiers.hpp>

#include <kuv/core/tree_access.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>

#include "inner_node.hpp"

namespace kuv {

namespace {

// These are the unreserved characters of URIs, spelled out as ASCII ranges so the result does not
// depend on the locale. Neither '%' nor ':' is among them, so an encoded key has no bare ':' and
// its '%' signs only start escapes.
bool is_unreserved(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

class KeyedIdModifier final : public NodeModifier {
public:
    KeyedIdModifier(std::string name, Signal<std::string> key) : m_name(std::move(name)), m_key(key) {}
    void apply(NodeId node) && override {
        // The key is read inside the effect's source, which makes the id follow the signal. The
        // name moves into the effect, so apply works once.
        property_effect<std::string>([name = std::move(m_name), key = m_key] { return keyed_element_id(name, key.get()); },
                                     std::nullopt,
                                     [node](const std::string& element_id) { tree::set_element_id(node, element_id); });
    }

private:
    std::string m_name;
    Signal<std::string> m_key;
};

// A record that sets only one member: the merge keeps every other one.
Accessibility text_only(AccessibilityText field, std::string text) {
    Accessibility record;
    switch (field) {
    case AccessibilityText::Label: record.label = std::move(text); break;
    case AccessibilityText::Description: record.description = std::move(text); break;
    case AccessibilityText::Value: record.value_text = std::move(text); break;
    }
    return record;
}

Accessibility selected_only(bool selected) {
    Accessibility record;
    // False is written out as a value of its own instead of leaving the member unset.
    record.selected = selected ? Accessibility::selected_true : Accessibility::selected_false;
    return record;
}

std::unique_ptr<Wrapper> role_only(std::uint8_t role, std::uint8_t detail) {
    return on_inner_node([role, detail](NodeId node) {
        Accessibility record;
        record.role = role;
        record.role_detail = detail;
        tree::set_accessibility(node, record);
    });
}

// Sets the record the value makes, then follows a computed value.
template <class T>
std::unique_ptr<Wrapper> follow_accessibility(Reactive<T> source, Accessibility (*record_of)(AccessibilityText, T),
                                              AccessibilityText field) {
    return on_inner_node([source = std::move(source), record_of, field](NodeId node) {
        T shown = source.get_untracked();
        // The first record is set at once. It takes a copy of shown, which is afterwards handed to
        // the effect as the value already applied.
        tree::set_accessibility(node, record_of(field, shown));
        if (!source.is_reactive()) return;
        property_effect<T>([source] { return source.get(); }, std::move(shown),
                           [node, record_of, field](const T& value) { tree::set_accessibility(node, record_of(field, value)); });
    });
}

} // namespace

std::string keyed_element_id(std::string_view name, std::string_view key) {
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out(name);
    out += ':';
    for (const char c : key) {
        // Without the unsigned cast, a byte above 0x7F could be negative and index hex out of
        // range. With the name row, the key a:b gives row:a%3Ab: ':' is 0x3A, so the high half
        // picks 3 and the low half A.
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

std::unique_ptr<Wrapper> accessibility_text(AccessibilityText field, Text text) {
    return follow_accessibility<std::string>(std::move(text), text_only, field);
}

std::unique_ptr<Wrapper> accessibility_label(Text label) {
    return accessibility_text(AccessibilityText::Label, std::move(label));
}

std::unique_ptr<Wrapper> accessibility_selected(Flag selected) {
    // The lambda ignores its field argument, so the Label passed here has no effect.
    return follow_accessibility<bool>(
        std::move(selected), [](AccessibilityText, bool on) { return selected_only(on); }, AccessibilityText::Label);
}

std::unique_ptr<Wrapper> accessibility_heading() {
    return role_only(Accessibility::role_heading, 1);
}

std::unique_ptr<Wrapper> accessibility_button_role() { return role_only(Accessibility::role_button, 0); }

} // namespace kuv
