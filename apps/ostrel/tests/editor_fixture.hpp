// The details pane mounted on the headless tree over a scene on a real
// planner database: controls are found by their element identifiers and
// driven with the events a toolkit would send.
#pragma once

#include "scene_fixture.hpp"

#include <ostrel/views/details_pane.hpp>

#include <kuv/core/core_state.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/core/event.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <functional>

namespace ostrel::fixtures {

using kuv::testing::HeadlessTree;

class EditorTest : public SceneTest {
protected:
    std::shared_ptr<HeadlessTree::Record> record = std::make_shared<HeadlessTree::Record>();
    HeadlessTree* headless = nullptr;
    kuv::NodeId root;

    void SetUp() override {
        auto tree = std::make_unique<HeadlessTree>(record);
        headless = tree.get();
        kuv::install_tree(std::move(tree));
        root = kuv::with_tree([](kuv::Tree& tree) { return static_cast<HeadlessTree&>(tree).add_root_window(); });
        SceneTest::SetUp();
    }

    void TearDown() override {
        SceneTest::TearDown();
        kuv::install_tree(nullptr);
    }

    void mount_pane() {
        kuv::with_owner(owner, [&] { std::move(*details_pane(*scene)).mount(root); });
        kuv::drain_effects();
    }

    // Selects the item and lets the pane build its editor.
    void open(const std::string& id) {
        scene->selection.set(id);
        kuv::drain_effects();
    }

    static std::optional<kuv::NodeId> find(std::string_view element_id) {
        return kuv::tree::find_by_element_id(element_id);
    }

    // Whether the node is on screen: neither it nor a node above it hidden.
    bool shown(kuv::NodeId id) const {
        for (const HeadlessTree::Node* node = headless->node(id); node;
             node = node->parent ? headless->node(*node->parent) : nullptr) {
            if (!node->visible) return false;
        }
        return true;
    }
    bool shown(std::string_view element_id) const {
        const auto found = find(element_id);
        return found && shown(*found);
    }

    static kuv::NodeId control(std::string_view element_id) {
        const auto found = find(element_id);
        if (!found) ADD_FAILURE() << "no control " << element_id;
        return found.value_or(kuv::NodeId());
    }

    static void send(std::string_view element_id, kuv::Event event) {
        HeadlessTree::inject(control(element_id), std::move(event));
        kuv::drain_effects();
    }

    template <class Props>
    const Props& props(std::string_view element_id) const {
        return *headless->node(control(element_id))->props.template get<Props>();
    }

    // The last modifier of that kind sent to the node, if any.
    template <class Update, class Kind>
    std::optional<Kind> last_sent(kuv::NodeId node) const {
        for (auto entry = record->modifiers.rbegin(); entry != record->modifiers.rend(); ++entry) {
            if (entry->first != node) continue;
            if (const auto* update = entry->second.get<Update>())
                if (const auto* wanted = std::get_if<Kind>(update)) return *wanted;
        }
        return std::nullopt;
    }

    // What a text field shows: the last text sent to it, else its text at mount.
    std::string field_text(std::string_view element_id) const {
        const auto sent = last_sent<kuv::TextFieldUpdate, kuv::text_field_update::Contents>(control(element_id));
        return sent ? sent->text : props<kuv::TextFieldProps>(element_id).text;
    }

    // Whether a switch shows on: the last state sent to it, else its state at mount.
    bool toggle_on(std::string_view element_id) const {
        const auto sent = last_sent<kuv::ToggleUpdate, kuv::toggle_update::Checked>(control(element_id));
        return sent ? sent->on : props<kuv::ToggleProps>(element_id).value;
    }

    // The texts the program put into a text field since the last call (echoes
    // of the user's typing left out).
    std::vector<std::string> take_sent_texts(std::string_view element_id) {
        const kuv::NodeId node = control(element_id);
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < record->modifiers.size();) {
            const auto* update = record->modifiers[i].second.get<kuv::TextFieldUpdate>();
            const auto* contents = update ? std::get_if<kuv::text_field_update::Contents>(update) : nullptr;
            if (record->modifiers[i].first != node || !contents) {
                ++i;
                continue;
            }
            if (!contents->echo) texts.push_back(contents->text);
            record->modifiers.erase(record->modifiers.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < record->modifier_layouts.size())
                record->modifier_layouts.erase(record->modifier_layouts.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return texts;
    }

    // The nodes of the window, depth first, that `wanted` accepts.
    std::vector<kuv::NodeId> nodes_where(std::function<bool(const HeadlessTree::Node&)> wanted) const {
        return nodes_under(root, std::move(wanted));
    }

    std::vector<kuv::NodeId> nodes_under(kuv::NodeId top, std::function<bool(const HeadlessTree::Node&)> wanted) const {
        std::vector<kuv::NodeId> found;
        std::function<void(kuv::NodeId)> walk = [&](kuv::NodeId id) {
            const HeadlessTree::Node* node = headless->node(id);
            if (!node) return;
            if (wanted(*node)) found.push_back(id);
            for (const kuv::NodeId child : node->children) walk(child);
        };
        walk(top);
        return found;
    }

    // The buttons shown with that title, in tree order: the last title sent
    // to each, else its title at mount.
    std::vector<kuv::NodeId> buttons_titled(const std::string& title) const {
        std::vector<kuv::NodeId> found;
        for (const kuv::NodeId id :
             nodes_where([](const HeadlessTree::Node& node) { return node.props.get<kuv::ButtonProps>() != nullptr; })) {
            const auto sent = last_sent<kuv::ButtonUpdate, kuv::button_update::Title>(id);
            if ((sent ? sent->title : headless->node(id)->props.get<kuv::ButtonProps>()->title) == title && shown(id))
                found.push_back(id);
        }
        return found;
    }

    // The text of the label just before `node` among its siblings.
    std::string label_before(kuv::NodeId node) const {
        const auto& siblings = headless->node(*headless->node(node)->parent)->children;
        const auto at = std::find(siblings.begin(), siblings.end(), node);
        if (at == siblings.begin()) return "<none>";
        const auto* label = headless->node(*(at - 1))->props.get<kuv::LabelProps>();
        return label ? label->text : "<not a label>";
    }

    std::string stored(const std::string& id, std::string_view field) const {
        const Documents documents = stored_documents();
        const auto found = documents.find(id);
        return found == documents.end() ? "<missing>" : found->second.get(field);
    }
};

} // namespace ostrel::fixtures
