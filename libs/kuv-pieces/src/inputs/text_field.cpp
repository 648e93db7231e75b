// The text field's two directions meet in two cells: the echo cell holds
// what the entry last reported, so the value effect recognises its own echo
// and leaves the entry alone; the pending cell holds typed text not yet
// committed by Enter or focus loss, and a program change drops it.
#include <kuv/pieces/inputs.hpp>

#include <kuv/base/secret.hpp>
#include <kuv/core/node_creation.hpp>
#include <kuv/core/node_handler.hpp>
#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/property_effect.hpp>
#include <kuv/pieces/updates.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/poster.hpp>
#include <kuv/spec/render_queries.hpp>

namespace kuv {

namespace {

// Texts that may be an app password: every copy the field keeps is wiped
// before it is dropped.
struct FieldCells {
    // Set by the change handler and taken by the next run of the value effect that finds a new
    // text. An empty optional is unequal to every string, even an empty one, so a program clearing
    // the field is not mistaken for an echo.
    std::optional<std::string> echo;
    std::optional<std::string> pending;
    // The text the value effect handled last. Mount seeds it with the text in the props, so a run
    // that reads that same text sends nothing.
    std::string last_sent;
    // What the entry shows: its last change taken, or the text sent to it.
    std::string shown;

    // Leaves the cell empty before the caller acts on the text, so a text is used at most once.
    static std::optional<std::string> take(std::optional<std::string>& cell) { return std::exchange(cell, std::nullopt); }
    static void wipe(std::optional<std::string>& text) {
        if (text) wipe_string(*text);
        text.reset();
    }
    void wipe_all() {
        wipe(echo);
        wipe(pending);
        wipe_string(last_sent);
        wipe_string(shown);
    }
};

void send_field(NodeId node, TextFieldUpdate update) {
    tree::send(node, std::move(update), kuv::Relayout::No);
}

// The text cut after `count` characters (UTF-8 sequences); the cut bytes
// are cleared first, since the text may be a password.
bool truncate_chars(std::string& text, std::uint32_t count) {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // Only a byte that is not a UTF-8 continuation (10xxxxxx) counts, so a cut falls between
        // characters. With count 2, "aéb" has starts at bytes 0, 1 and 3; the third start finds
        // seen == 2, and the text is cut at byte 3 to "aé". A text that fits runs through the loop
        // and gives false.
        if (starts_char && seen++ == count) {
            wipe_bytes(text.data() + i, text.size() - i);
            text.resize(i);
            return true;
        }
    }
    return false;
}

struct TraitSources {
    std::optional<std::uint32_t> max_length;
    ContentKind content_kind;
    TypingUndo undo;
    Flag secure;
    Flag read_only;

    // For mounting, where no effect should subscribe. The tracked twin must list the same fields,
    // since its result is compared with and replaces this one.
    TextInputTraits untracked_value() const {
        return {max_length, secure.get_untracked(), read_only.get_untracked(), false, content_kind, undo};
    }
    TextInputTraits tracked_value() const { return {max_length, secure.get(), read_only.get(), false, content_kind, undo}; }
};

void replace_shown(FieldCells& cells, const std::string& text) {
    // Cleared before the assignment, which may move to a new buffer and release the old one with
    // the text still in it.
    wipe_string(cells.shown);
    cells.shown = text;
}

void commit_pending(FieldCells& cells, const Binding<std::string>& value) {
    // Enter followed by focus loss commits once: the first call empties the cell and the second
    // returns here. The cell is also empty before the write, which may set off the value effect.
    auto pending = FieldCells::take(cells.pending);
    if (!pending) return;
    value.write(*pending);
    FieldCells::wipe(pending);
}

void create_value_effect(NodeId node, Binding<std::string> value, std::shared_ptr<FieldCells> cells) {
    create_effect(
        [node, value = std::move(value), cells] {
            // The one tracked read, so the effect runs again only for the bound value.
            std::string text = value.read();
            if (text == cells->last_sent) {
                wipe_string(text);
                return;
            }
            untracked([&] {
                auto echoed = FieldCells::take(cells->echo);
                // Typing "ab" leaves "ab" in the echo cell; reading "ab" here is an echo and the
                // pending text stays. If the binding turned it into "AB", or the program sets
                // another text, the comparison fails, the pending text is dropped and the shown
                // text replaced.
                const bool echo = echoed == text;
                FieldCells::wipe(echoed);
                if (!echo) FieldCells::wipe(cells->pending);
                if (!echo) replace_shown(*cells, text);
                send_field(node, text_field_update::Contents{text, echo});
            });
            wipe_string(cells->last_sent);
            // Moved last, after the comparison and the send have used the text.
            cells->last_sent = std::move(text);
        },
        0);
}

void attach_field_handler(NodeId node, const TextFieldSettings& field, std::shared_ptr<FieldCells> cells) {
    attach_node_handler(node, [node, cells, value = field.value, max_length = field.max_length,
                               on_submit = field.on_submit, input_rule = field.input_rule](const Event& event) {
        if (const auto* changed = event.get<ev::TextChanged>()) {
            // The rule gets the text shown before the change and the proposed one; its result is
            // what counts from here on.
            std::string text = input_rule ? (*input_rule)(cells->shown, changed->text) : changed->text;
            const bool refused = text != changed->text;
            // The truncation stands first so that it also runs on a text the rule has rewritten;
            // with `refused` first, the short circuit would skip the limit. With a limit of 3,
            // "abcd" becomes "abc", which goes back to the entry as a program text, and "abc" is
            // also what the cells and the value receive.
            if ((max_length && truncate_chars(text, *max_length)) || refused)
                send_field(node, text_field_update::Contents{text, false});
            replace_shown(*cells, text);
            FieldCells::wipe(cells->echo);
            FieldCells::wipe(cells->pending);
            // Both cells are filled before the write, because the value effect that the write may
            // set off reads them.
            cells->echo = text;
            cells->pending = text;
            value.write(std::move(text));
        } else if (event.get<ev::Submitted>()) {
            // Committed before the callback, so the pending text is written by the time on_submit
            // runs.
            commit_pending(*cells, value);
            if (on_submit) (*on_submit)();
        } else if (const auto* focus = event.get<ev::FocusChanged>(); focus && !focus->focused) {
            commit_pending(*cells, value);
        }
    });
}

void create_selection_effect(NodeId node, SelectRequest request, Binding<std::string> value) {
    create_effect(
        [node, request = std::move(request), value = std::move(value), owner = current_owner(), started = false]() mutable {
            // Tracked outside the untracked block: the trigger alone reruns the effect, while the
            // range and the text are read as they stand at that moment.
            request.trigger.track();
            // The first run only subscribes to the trigger; selecting starts with its next change.
            if (!std::exchange(started, true)) return;
            untracked([&] {
                if (!owner_is_alive(owner)) return;
                const auto [start, end] = request.range();
                const auto [from, to] = clamp_selection(start, end, value.read_untracked());
                // After the text this turn shows; without a main loop (a headless tree), at once.
                auto select = [node, from, to] { send_field(node, text_field_update::Select{from, to}); };
                if (main_poster_installed()) post_to_main(std::move(select));
                else select();
            });
        },
        1);
}

// The field's widget is in its window only once the mount is over.
void focus_after_mount(NodeId node) {
    // The owner is captured now and checked in the later turn, since the field may be unmounted in
    // between.
    post_to_main([node, owner = current_owner()] {
        if (owner_is_alive(owner)) tree::set_focused(node);
    });
}

} // namespace

NodeId TextFieldSettings::mount(NodeId parent) && {
    auto cells = std::make_shared<FieldCells>();
    cells->last_sent = value.read_untracked();
    cells->shown = cells->last_sent;
    const std::string placeholder_text = placeholder ? placeholder->get_untracked() : std::string();
    LayoutTraits layout;
    layout.fill_width = true;
    const NodeId node = create_child(
        parent, "kuv.text_field",
        AnyValue::make<TextFieldProps>(TextFieldProps{cells->last_sent, placeholder_text, enabled.get_untracked()}),
        layout);

    if (enabled.is_reactive()) {
        property_effect<bool>([flag = enabled] { return flag.get(); }, std::nullopt,
                              [node](const bool& on) { send_field(node, text_field_update::Enabled{on}); });
    }
    const TraitSources trait_sources{max_length, content_kind, typing_undo, secure, read_only};
    // Serves twice: as the traits set at mount and as the starting value of the effect below.
    const TextInputTraits traits = trait_sources.untracked_value();
    if (traits.any_set()) tree::set_secure(node, AnyValue::make<TextInputTraits>(traits));
    // One effect covers both flags, because the traits are sent as a whole set.
    if (secure.is_reactive() || read_only.is_reactive()) {
        property_effect<TextInputTraits>(
            [trait_sources] { return trait_sources.tracked_value(); }, traits,
            [node](const TextInputTraits& changed) { tree::set_secure(node, AnyValue::make<TextInputTraits>(changed)); });
    }

    // The value is copied, not moved, since the handler and the selection effect below still need
    // it.
    create_value_effect(node, value, cells);
    // The handler and the effect share the cells, so they are wiped when the owner ends rather
    // than when the last reference goes.
    on_cleanup(current_owner(), [cells] { cells->wipe_all(); });
    attach_field_handler(node, *this, cells);

    if (placeholder) {
        bind_text(std::move(*placeholder), node,
                  [](const std::string& text) -> BuiltinUpdate { return text_field_update::Placeholder{text}; },
                  Relayout::No);
    }
    if (select_request) create_selection_effect(node, std::move(*select_request), value);
    if (focus_on_mount == FocusOnMount::Yes) focus_after_mount(node);
    return node;
}

} // namespace kuv
