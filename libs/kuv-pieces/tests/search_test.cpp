/*
 * Checks where a search field is placed and how its text travels between the user, the query
 * binding and the toolbar item or sidebar. Mounting registers the search, toolbar::rebuild
 * publishes the items, and the tests then read the item back or send values to its action as a
 * user would. Text typed by the user goes into the binding and is not sent back, while text set by
 * the application is sent out once effects are drained. An item in hand is a copy, so it has to be
 * fetched again after a rebuild to see the new state.
 */
#include <kuv/tree/testing/recording_tree.hpp>

#include <kuv/core/tree_ops.hpp>
#include <kuv/pieces/search.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/signal.hpp>

#include <gmock/gmock.h>

namespace kuv::testing {
namespace {

void set_support(Cap cap, SupportLevel level) {
    // The cast relies on the current tree being a HeadlessTree, so this must be called inside one
    // of the tree helpers that the tests run in.
    with_tree([&](Tree& tree) { static_cast<HeadlessTree&>(tree).record().capabilities[static_cast<std::size_t>(cap)] = level; });
}

// Returns a copy of the first item with the search id, or nothing if the last rebuild published
// none.
std::optional<ToolbarItemSpec> search_item() {
    for (auto& item : toolbar::published_items()) {
        if (item.id == "kuv::search") return item;
    }
    return std::nullopt;
}

// The reference points into the item passed in, so for a temporary it is good until the end of the
// full expression. An item of another kind makes std::get throw.
const toolbar_kind::SearchField& field_of(const ToolbarItemSpec& item) {
    return std::get<toolbar_kind::SearchField>(item.kind);
}

// A binding over a signal that also notes every write.
Binding<std::string> noted(Signal<std::string> signal, std::vector<std::string>& writes) {
    Binding<std::string> binding = Binding<std::string>::of(signal);
    // Replaces just the write side; reads still go to the signal. The list is held by reference
    // and must outlive the binding. The text is noted before it is moved into the signal.
    binding.write = [signal, &writes](std::string text) {
        writes.push_back(text);
        signal.set(std::move(text));
    };
    return binding;
}

TEST(SearchPlacementRule, AutomaticNeedsToolbarsAndToolbarSearch) {
    struct Case {
        SearchPlacement placement;
        SupportLevel toolbar;
        SupportLevel toolbar_search;
        bool in_toolbar;
    };
    const auto native = SupportLevel::Native;
    const auto none = SupportLevel::Unsupported;
    // Automatic needs both levels, ToolbarWhenPossible looks at toolbar search alone and so
    // accepts a missing toolbar, and Inline stays out of the toolbar even with both.
    const Case cases[] = {
        {SearchPlacement::Automatic, native, native, true},
        {SearchPlacement::Automatic, none, native, false},
        {SearchPlacement::Automatic, native, none, false},
        {SearchPlacement::ToolbarWhenPossible, none, native, true},
        {SearchPlacement::ToolbarWhenPossible, native, none, false},
        {SearchPlacement::Inline, native, native, false},
    };
    with_menu_tree([&](RecordingTree::Menus&, Owner) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(static_cast<int>(c.placement)) + " " +
                         ::testing::PrintToString(static_cast<int>(c.toolbar)) + " " +
                         ::testing::PrintToString(static_cast<int>(c.toolbar_search)));
            set_support(Cap::Toolbar, c.toolbar);
            set_support(Cap::ToolbarSearch, c.toolbar_search);
            EXPECT_EQ(search_in_toolbar(c.placement), c.in_toolbar);
        }
    });
}

TEST(PageSearch, TypingWritesTheBindingAndOnlyTheApplicationsTextIsSentBack) {
    with_recording_tree([](RecordingTree::Menus& menus, Owner owner, NodeId window) {
        auto query = create_signal(owner, std::string("milk"));
        std::vector<std::string> writes;
        std::vector<std::string> submitted;
        PageSearch search(noted(query, writes), Text("Search"));
        search.submit = std::make_shared<const std::function<void(const std::string&)>>(
            [&](const std::string& text) { submitted.push_back(text); });
        // The scope has to be open while the search mounts, and the rebuild comes after it is
        // closed again.
        toolbar::push_scope(window, 6, window, nullptr);
        with_owner(owner, [&] { mount_page_search(search); });
        toolbar::pop_scope();
        toolbar::rebuild();

        auto item = search_item();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title, "Search");
        EXPECT_EQ(field_of(*item), (toolbar_kind::SearchField{"milk", "Search", {}}));
        EXPECT_EQ(item->placement, ToolbarPlace::Last);

        set_toolbar_item_value(item->action, toolbar_value::Text{"b"});
        set_toolbar_item_value(item->action, toolbar_value::Text{"br"});
        drain_effects();
        EXPECT_THAT(writes, ::testing::ElementsAre("b", "br"));
        // The binding took "br", but no change carrying it went to the menus; sending it back
        // would overwrite the field the user is typing in.
        EXPECT_THAT(menus.changes, ::testing::Not(::testing::Contains(ToolbarItemChange{"kuv::search", toolbar_change::Text{"br"}})));

        set_toolbar_item_value(item->action, toolbar_value::Submit{"bread"});
        EXPECT_THAT(submitted, ::testing::ElementsAre("bread"));

        // Set on the signal directly, this counts as the application's text. Empty text is sent
        // like any other, which clears the field.
        query.set("");
        drain_effects();
        EXPECT_EQ(menus.changes.back(), (ToolbarItemChange{"kuv::search", toolbar_change::Text{""}}));
    });
}

// The query and prompt change while the item is hidden, so the item shown again must be built from
// current values: "coffee", "Look up" and the suggestion "coffees", not the "tea" it was first
// made with.
TEST(PageSearch, HidingRemovesTheItemAndShowingBringsBackTheCurrentText) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId) {
        auto query = create_signal(owner, std::string("tea"));
        auto visible = create_signal(owner, true);
        auto prompt = create_signal(owner, std::string("Find"));
        PageSearch search(Binding<std::string>::of(query), Text([prompt] { return prompt.get(); }));
        search.visible = [visible] { return visible.get(); };
        search.suggestions = std::make_shared<const std::function<std::vector<std::string>(const std::string&)>>(
            [](const std::string& text) { return std::vector{text + "s"}; });
        with_owner(owner, [&] { mount_page_search(search); });
        toolbar::rebuild();
        ASSERT_TRUE(search_item());
        EXPECT_EQ(field_of(*search_item()).suggestions, std::vector<std::string>{"teas"});

        visible.set(false);
        drain_effects();
        // Draining runs the effects that follow visible; the published list is read after a
        // further rebuild.
        toolbar::rebuild();
        EXPECT_FALSE(search_item());

        query.set("coffee");
        prompt.set("Look up");
        visible.set(true);
        drain_effects();
        toolbar::rebuild();
        ASSERT_TRUE(search_item());
        EXPECT_EQ(field_of(*search_item()), (toolbar_kind::SearchField{"coffee", "Look up", {"coffees"}}));

        // The item's handler is the fresh one.
        set_toolbar_item_value(search_item()->action, toolbar_value::Text{"c"});
        EXPECT_EQ(query.get_untracked(), "c");
    });
}

// No toolbar support is set here, so no item is published and the window node itself receives the
// search events and updates.
TEST(SidebarSearch, WithoutToolbarSearchTheFieldIsInlineInTheSidebar) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId window) {
        auto query = create_signal(owner, std::string());
        auto count = create_signal(owner, std::uint64_t{3});
        SidebarSearch search(Binding<std::string>::of(query), Text("Search"));
        search.number = std::make_shared<const std::function<std::uint64_t()>>([count] { return count.get(); });
        with_owner(owner, [&] { mount_sidebar_search(search, window); });
        toolbar::rebuild();
        EXPECT_FALSE(search_item());

        HeadlessTree::inject(window, Event(ev::SearchChanged{"ap"}));
        EXPECT_EQ(query.get_untracked(), "ap");

        const auto sent = [&] {
            std::vector<SearchFieldUpdate> updates;
            with_tree([&](Tree& tree) {
                for (const auto& [node, modifier] : static_cast<HeadlessTree&>(tree).record().modifiers) {
                    // Other nodes may have modifiers in the same record, so they are filtered by
                    // node as well as by type.
                    if (const auto* update = modifier.get<SearchFieldUpdate>(); update && node == window) updates.push_back(*update);
                }
            });
            return updates;
        };
        // The initial number 3 is not among the updates either; after the writes below, just the
        // new text and the new number 1 are sent, in that order.
        EXPECT_TRUE(sent().empty()) << "the user's text is not sent back";
        query.set("apples");
        count.set(1);
        drain_effects();
        EXPECT_THAT(sent(), ::testing::ElementsAre(SearchFieldUpdate(search_field_update::Text{"apples"}),
                                                   SearchFieldUpdate(search_field_update::Number{1})));
    });
}

TEST(SidebarSearch, InTheToolbarADynamicPromptRebuildsTheItemWithTheQuery) {
    with_recording_tree([](RecordingTree::Menus&, Owner owner, NodeId window) {
        // The test before sets neither level and gets an inline field; with both native before
        // mounting, the same kind of search becomes a toolbar item.
        set_support(Cap::Toolbar, SupportLevel::Native);
        set_support(Cap::ToolbarSearch, SupportLevel::Native);
        auto query = create_signal(owner, std::string());
        auto prompt = create_signal(owner, std::string("Search"));
        SidebarSearch search(Binding<std::string>::of(query), Text([prompt] { return prompt.get(); }));
        search.fixed_suggestions = {"today"};
        with_owner(owner, [&] { mount_sidebar_search(search, window); });
        toolbar::rebuild();
        ASSERT_TRUE(search_item());

        // The typed text reaches the query before the prompt changes. The rebuilt item must carry
        // "to" along with the new prompt, or a change of prompt would wipe what the user typed.
        set_toolbar_item_value(search_item()->action, toolbar_value::Text{"to"});
        prompt.set("Suchen");
        drain_effects();
        toolbar::rebuild();
        ASSERT_TRUE(search_item());
        EXPECT_EQ(search_item()->title, "Suchen");
        EXPECT_EQ(field_of(*search_item()), (toolbar_kind::SearchField{"to", "Suchen", {"today"}}));
        EXPECT_EQ(query.get_untracked(), "to");
    });
}

} // namespace
} // namespace kuv::testing
