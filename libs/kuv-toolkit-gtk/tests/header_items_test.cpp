// Header-bar toolbar items of a real application window.
#include "../src/shell/header_items_private.hpp"
#include "app_fixture.hpp"
#include "menu_test_support.hpp"
#include "svg_assets.hpp"
#include "images/button_content.hpp"

#include <kuv/core/node_id.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/spec/symbol.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/toolkit-gtk/signal.hpp>
#include <kuv/toolkit-gtk/window_shell.hpp>

#include <string>
#include <vector>

namespace {

using kuv::ToolbarInsert;
using kuv::ToolbarItemSpec;
using kuv::ToolbarRemove;
using kuv::gtk::testing::AppTest;
using kuv::gtk::testing::EventRecorder;
namespace kind = kuv::toolbar_kind;
namespace change = kuv::toolbar_change;

// Packs toolbar steps into the header bar of a real application window and checks the widgets that
// appear, the events they send and the records kept for them. The fixture mounts a root node in
// the window's content host, and the tests name the window by that node. Items land in a leading
// or a trailing box, found by walking the header bar's widgets, and a test then reaches an item by
// its position in its box. Later changes go by item id through set_toolbar and are checked on the
// widget or on the stored record. Items made here use their id as their title too.
ToolbarItemSpec spec(std::string id, kuv::ToolbarItemKind item_kind, std::uint64_t action,
                     kuv::ToolbarPlace placement = kuv::ToolbarPlace::End) {
    ToolbarItemSpec item;
    // Copied before the next line moves the id away; in the other order the title would be read
    // from a moved-from string.
    item.title = id;
    item.id = std::move(id);
    item.kind = std::move(item_kind);
    item.action = action;
    item.placement = placement;
    return item;
}

// Names each child by the first thing that fits: a label's text, then the tooltip, then the GTK
// type name. A button titled New reads as "New" through its tooltip, while a search entry without
// a tooltip reads as "GtkSearchEntry".
std::vector<std::string> texts_of(GtkWidget* box) {
    std::vector<std::string> texts;
    for (GtkWidget* child = gtk_widget_get_first_child(box); child; child = gtk_widget_get_next_sibling(child)) {
        const char* tooltip = gtk_widget_get_tooltip_text(child);
        texts.emplace_back(GTK_IS_LABEL(child) ? gtk_label_get_text(GTK_LABEL(child)) : tooltip ? tooltip : G_OBJECT_TYPE_NAME(child));
    }
    return texts;
}

// One application window with a mounted root node for each test. TearDown destroys the window
// while the tree still exists, since members go only with the fixture itself. A test that opens a
// second window has to destroy it itself.
class HeaderItems : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        kuv::AppConfig config;
        config.title = "Toolbar";
        config.default_size = {700, 300};
        built = kuv::gtk::build_window(application, config, std::nullopt);
        owner = kuv::create_owner();
        root = tree.mount_root(built.content_host, 700, 300);
    }
    void TearDown() override {
        kuv::dispose_owner(owner);
        gtk_window_destroy(built.window);
    }
    // The group boxes packed in the header bar.
    std::vector<GtkWidget*> group_boxes() {
        std::vector<GtkWidget*> boxes;
        // A stack instead of recursion: the last child pushed is looked at first, so the boxes
        // come out in no useful bar order, and groups() has to sort them.
        std::vector<GtkWidget*> pending{built.header_bar};
        while (!pending.empty()) {
            GtkWidget* widget = pending.back();
            pending.pop_back();
            // The group boxes are known only by their look: a GtkBox, centred vertically, with a
            // spacing of 6. If the shell changes either setting, or another box in the bar gets
            // both, the tests find the wrong number of groups.
            if (GTK_IS_BOX(widget) && gtk_widget_get_valign(widget) == GTK_ALIGN_CENTER &&
                gtk_box_get_spacing(GTK_BOX(widget)) == 6)
                boxes.push_back(widget);
            for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
                pending.push_back(child);
        }
        return boxes;
    }
    // The two group boxes packed at the start and end of the header bar.
    std::pair<GtkWidget*, GtkWidget*> groups() {
        std::vector<GtkWidget*> boxes = group_boxes();
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // The null pair below takes its place, and callers must check a group before they use it.
        EXPECT_EQ(boxes.size(), 2u);
        GtkWidget* center = kuv::gtk::testing::find_of_type(built.header_bar, "GtkCenterBox");
        if (boxes.size() != 2 || !center) return {nullptr, nullptr};
        // The leading group lies in the header bar's start side.
        GtkWidget* start = gtk_center_box_get_start_widget(GTK_CENTER_BOX(center));
        // If the second box found lies in the start side, it is the leading one, so the two change
        // places; the pair is always leading first.
        if (gtk_widget_is_ancestor(boxes[1], start)) std::swap(boxes[0], boxes[1]);
        return {boxes[0], boxes[1]};
    }
    // Counts from zero along the siblings and gives null when the box has too few children. Index
    // 2 takes two steps from the first child.
    GtkWidget* item(GtkWidget* box, std::size_t index) {
        GtkWidget* child = gtk_widget_get_first_child(box);
        for (std::size_t i = 0; child && i < index; ++i) child = gtk_widget_get_next_sibling(child);
        return child;
    }

    kuv::gtk::BuiltWindow built;
    kuv::gtk::NativeTree tree;
    kuv::Owner owner;
    kuv::NodeId root;
};

TEST_F(HeaderItems, StepsFillTheLeadingAndTrailingGroupsInBarOrder) {
    // Positions count over the whole bar, not within a group. New, Search and Sort go in at 0, 1
    // and 2; Sidebar at 1 then pushes Search back, which makes New, Sidebar, Search, Sort. Split
    // by place, that gives Sidebar and Search at the start, New and Sort at the end.
    ASSERT_TRUE(tree.pack_header_items(
        root, {ToolbarInsert{0, spec("New", kind::Button{}, 1)},
               ToolbarInsert{1, spec("Search", kind::SearchField{}, 2, kuv::ToolbarPlace::Start)},
               ToolbarInsert{2, spec("Sort", kind::Label{}, 0)},
               ToolbarInsert{1, spec("Sidebar", kind::Toggle{}, 3, kuv::ToolbarPlace::AfterStart)}}));
    const auto [leading, trailing] = groups();
    ASSERT_TRUE(leading && trailing);
    // The two start places start the bar, the others end it.
    EXPECT_EQ(texts_of(leading), (std::vector<std::string>{"Sidebar", "GtkSearchEntry"}));
    EXPECT_EQ(texts_of(trailing), (std::vector<std::string>{"New", "Sort"}));

    // Steps run in order, and removing an id that isn't there neither fails the call nor stops the
    // later steps. With New gone, Filter at position 0 comes before Sort; as a separator without a
    // tooltip it shows up by its type name.
    ASSERT_TRUE(tree.pack_header_items(root, {ToolbarRemove{"New"}, ToolbarRemove{"missing"},
                                              ToolbarInsert{0, spec("Filter", kind::Separator{}, 0)}}));
    EXPECT_EQ(texts_of(trailing), (std::vector<std::string>{"GtkSeparator", "Sort"}));
    // A node without a widget, or a stale one, packs nothing.
    EXPECT_FALSE(tree.pack_header_items(kuv::NodeId{}, {}));
}

TEST_F(HeaderItems, TheItemsOfAWindowGoWithItsLastItemAndWithTheWindow) {
    ASSERT_TRUE(tree.pack_header_items(root, {ToolbarInsert{0, spec("New", kind::Button{}, 1)}}));
    EXPECT_EQ(kuv::gtk::detail::windows_with_header_items(), 1u);
    ASSERT_TRUE(tree.pack_header_items(root, {ToolbarRemove{"New"}}));
    // Removing the last item takes both group boxes out of the bar, not only the item. The next
    // insert makes them again, so box pointers from before must not be used after this.
    EXPECT_TRUE(group_boxes().empty());
    EXPECT_EQ(kuv::gtk::detail::windows_with_header_items(), 0u);

    ASSERT_TRUE(tree.pack_header_items(root, {ToolbarInsert{0, spec("New", kind::Button{}, 1)}}));
    const auto [leading, trailing] = groups();
    ASSERT_TRUE(trailing);
    EXPECT_EQ(texts_of(trailing), (std::vector<std::string>{"New"}));

    // A second window's items go when that window is finalised.
    kuv::AppConfig config;
    config.title = "Second";
    const kuv::gtk::BuiltWindow second = kuv::gtk::build_window(application, config, std::nullopt);
    kuv::gtk::NativeTree second_tree;
    const kuv::NodeId second_root = second_tree.mount_root(second.content_host, 400, 300);
    ASSERT_TRUE(second_tree.pack_header_items(second_root, {ToolbarInsert{0, spec("Open", kind::Button{}, 2)}}));
    // The count covers windows of different trees: the first still holds New.
    EXPECT_EQ(kuv::gtk::detail::windows_with_header_items(), 2u);
    GObject* second_window = G_OBJECT(second.window);
    // GLib sets second_window to null when the window goes, so the variable must stay in place
    // until then.
    g_object_add_weak_pointer(second_window, reinterpret_cast<gpointer*>(&second_window));
    gtk_window_destroy(second.window);
    ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return second_window == nullptr; })) << "the window was not finalised";
    // Only the second window's entry is gone; the first window's items are untouched by it.
    EXPECT_EQ(kuv::gtk::detail::windows_with_header_items(), 1u);
}

TEST_F(HeaderItems, ItemsReportTheUsersChangesButNotTheProgramsOwn) {
    kuv::toolbar_kind::Segmented views;
    views.options = {{"List", {}}, {"Board", {}}, {"Calendar", {}}};
    ASSERT_TRUE(tree.pack_header_items(
        root, {ToolbarInsert{0, spec("add", kind::Button{}, 11)}, ToolbarInsert{1, spec("pin", kind::Toggle{}, 12)},
               ToolbarInsert{2, spec("find", kind::SearchField{}, 13)}, ToolbarInsert{3, spec("views", views, 14)},
               ToolbarInsert{4, spec("quiet", kind::Toggle{}, 0)}}));
    const auto [leading, trailing] = groups();
    ASSERT_NE(trailing, nullptr);
    // The leading box exists even with nothing in it, as long as the bar has an item somewhere.
    EXPECT_EQ(gtk_widget_get_first_child(leading), nullptr);
    GtkWidget* add = item(trailing, 0);
    GtkWidget* pin = item(trailing, 1);
    GtkWidget* find = item(trailing, 2);
    GtkWidget* segments = item(trailing, 3);
    GtkWidget* quiet = item(trailing, 4);

    EventRecorder recorder;
    g_signal_emit_by_name(add, "clicked");
    // Changing the widget directly stands in for the user: GTK emits the same signals as for a
    // real click or typed text. The second half goes through set_toolbar instead, and there the
    // same widgets must stay silent.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pin), TRUE);
    gtk_editable_set_text(GTK_EDITABLE(find), "milk");
    g_signal_emit_by_name(find, "activate");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(item(segments, 2)), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(quiet), TRUE);  // no action: nothing

    namespace value = kuv::toolbar_value;
    const auto values = recorder.of<kuv::ev::ToolbarItem>();
    // Six acts give four values. The click on add arrives as an Action instead, and quiet has
    // action 0, so it reports nothing. Typing and pressing Enter in find are two separate events,
    // Text and then Submit, and the segment is reported by its index from zero: 2 for Calendar.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].second, (kuv::ev::ToolbarItem{12, value::Flag{true}}));
    EXPECT_EQ(values[1].second, (kuv::ev::ToolbarItem{13, value::Text{"milk"}}));
    EXPECT_EQ(values[2].second, (kuv::ev::ToolbarItem{13, value::Submit{"milk"}}));
    EXPECT_EQ(values[3].second, (kuv::ev::ToolbarItem{14, value::Selection{2}}));
    ASSERT_EQ(recorder.of<kuv::ev::Action>().size(), 1u);
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[0].second.id, 11u);

    // Drops the user's events so that the check for silence below sees only what the program's
    // changes cause.
    recorder.events.clear();
    EXPECT_TRUE(tree.set_toolbar(root, {"pin", change::Flag{false}}));
    EXPECT_TRUE(tree.set_toolbar(root, {"find", change::Text{"eggs"}}));
    EXPECT_TRUE(tree.set_toolbar(root, {"views", change::Selection{0}}));
    EXPECT_TRUE(tree.set_toolbar(root, {"add", change::Enabled{false}}));
    // An unknown id still returns true: the result does not tell whether the item was found.
    EXPECT_TRUE(tree.set_toolbar(root, {"unknown", change::Enabled{false}}));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(pin)));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(find)), "eggs");
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(item(segments, 0))));
    EXPECT_FALSE(gtk_widget_get_sensitive(add));
}

// Whether the widget's accessible label is `expected`, or what differs.
::testing::AssertionResult has_accessible_label(GtkWidget* widget, const char* expected) {
    if (!gtk_test_accessible_has_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL))
        return ::testing::AssertionFailure() << "no accessible label";
    // GTK returns null when the label matches, otherwise a newly allocated text that says what
    // differs. It is copied into the failure before it is freed.
    char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, expected);
    if (!mismatch) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << mismatch;
    g_free(mismatch);
    return failure;
}

TEST_F(HeaderItems, ChangesKeepTheStoredRecordAndTitlesNameTheButton) {
    ToolbarItemSpec sort = spec("sort", kind::Button{}, 21);
    sort.icon = kuv::ToolbarIconName{"no-such-image"};
    ASSERT_TRUE(tree.pack_header_items(
        root, {ToolbarInsert{0, sort}, ToolbarInsert{1, spec("pin", kind::Toggle{}, 22)},
               ToolbarInsert{2, spec("find", kind::SearchField{}, 23)}, ToolbarInsert{3, spec("More", kind::Menu{}, 0)}}));
    const auto [leading, trailing] = groups();
    ASSERT_NE(trailing, nullptr);
    GtkWidget* sort_button = item(trailing, 0);
    GtkWidget* menu_button = item(trailing, 3);

    // A title change carries the title and, if wanted, a tooltip. The title becomes the accessible
    // label, and the tooltip given here is shown in place of the title.
    EXPECT_TRUE(tree.set_toolbar(root, {"sort", change::Title{"Sort by Date", "Change the order"}}));
    EXPECT_TRUE(tree.set_toolbar(root, {"More", change::Title{"Less", std::nullopt}}));
    EXPECT_TRUE(tree.set_toolbar(root, {"pin", change::Flag{true}}));
    EXPECT_TRUE(tree.set_toolbar(root, {"pin", change::Enabled{false}}));
    // Text and placeholder change one after the other on the same field. Both must be in the
    // record afterwards, so the second change may not write back an older copy of the field.
    EXPECT_TRUE(tree.set_toolbar(root, {"find", change::Text{"eggs"}}));
    EXPECT_TRUE(tree.set_toolbar(root, {"find", change::Placeholder{"Search tasks"}}));

    EXPECT_TRUE(has_accessible_label(sort_button, "Sort by Date"));
    EXPECT_TRUE(has_accessible_label(menu_button, "Less"));
    EXPECT_STREQ(gtk_widget_get_tooltip_text(sort_button), "Change the order");

    const auto stored = [&](const char* id) {
        auto found = kuv::gtk::detail::shown_header_item(built.content_host, id);
        EXPECT_TRUE(found.has_value()) << id;
        // An item that isn't found gives an empty spec, so the test reports the failed lookup and
        // goes on without reading an empty optional.
        return found.value_or(ToolbarItemSpec{});
    };
    EXPECT_EQ(stored("sort").title, "Sort by Date");
    EXPECT_EQ(stored("sort").tooltip, "Change the order");
    EXPECT_EQ(stored("More").title, "Less");
    // Compares the whole kind: the switch to true must survive the later change that disabled the
    // item.
    EXPECT_EQ(stored("pin").kind, kuv::ToolbarItemKind{kind::Toggle{true}});
    EXPECT_FALSE(stored("pin").enabled);
    // Kept in a variable because get_if below returns a pointer into it; a pointer into the
    // temporary result would dangle.
    const auto find = stored("find");
    const auto* field = std::get_if<kind::SearchField>(&find.kind);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text, "eggs");
    EXPECT_EQ(field->placeholder, "Search tasks");
    EXPECT_FALSE(kuv::gtk::detail::shown_header_item(built.content_host, "unknown"));
}

TEST_F(HeaderItems, AMenuItemShowsItsRowsAndFiresTheirActions) {
    // The menu item itself has action 0; what it reports comes from its rows.
    ASSERT_TRUE(tree.pack_header_items(
        root, {ToolbarInsert{0, spec("More", kind::Menu{{kuv::gtk::testing::menu_row("Export", 31)}}, 0)}}));
    const auto [leading, trailing] = groups();
    ASSERT_NE(trailing, nullptr);
    GtkWidget* button = item(trailing, 0);
    ASSERT_TRUE(GTK_IS_MENU_BUTTON(button));
    EXPECT_STREQ(gtk_menu_button_get_label(GTK_MENU_BUTTON(button)), "More");
    EventRecorder recorder;
    // The row's action is named after its number, so 31 becomes a31 in the group kuvmenu.
    // Activating it through the button tests the row without opening the popover, and the call
    // returns FALSE if no such action can be reached from there.
    ASSERT_TRUE(gtk_widget_activate_action(button, "kuvmenu.a31", nullptr));
    ASSERT_EQ(recorder.of<kuv::ev::Action>().size(), 1u);
    EXPECT_EQ(recorder.of<kuv::ev::Action>()[0].second.id, 31u);
}

// A menu item shows a symbol by its theme icon, a program's own drawing as
// a picture, and its title when it has neither.
TEST_F(HeaderItems, AMenuItemShowsItsIconLikeTheOtherButtons) {
    const auto add = kuv::gtk::images::themed_symbol_icon(kuv::Symbol::Add);
    // Needs an icon theme that has this icon; without one the first case could not be told from
    // the title fallback.
    ASSERT_TRUE(add.has_value()) << "the icon theme has no icon for Add";
    const kuv::gtk::testing::SvgAssets assets;
    assets.add_square("stamp", 16);
    const auto code = [](kuv::Symbol symbol) { return kuv::IconSymbol{static_cast<std::uint8_t>(symbol)}; };
    // What a menu button should show for an icon: a theme icon name, a picture, or, when icon_name
    // is empty and picture is false, its title.
    struct Case {
        const char* title;
        kuv::ToolbarIcon icon;
        std::optional<std::string> icon_name;
        bool picture;
    };
    const Case cases[] = {
        {"Add", code(kuv::Symbol::Add), add, false},
        {"Stamp", kuv::ToolbarIconName{"stamp"}, std::nullopt, true},
        {"Dot", code(kuv::Symbol::CircleFilled), std::nullopt, false},  // no theme icon: the title
        {"Missing", kuv::ToolbarIconName{"no-such-drawing"}, std::nullopt, false},
    };
    std::vector<kuv::ToolbarOp> inserts;
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        ToolbarItemSpec item = spec(cases[at].title, kind::Menu{{kuv::gtk::testing::menu_row("Export", 31)}}, 0);
        item.icon = cases[at].icon;
        // The case's index is also its place in the bar. All cases use the default End placement,
        // so item(trailing, at) below finds the button of the same case.
        inserts.push_back(ToolbarInsert{at, std::move(item)});
    }
    ASSERT_TRUE(tree.pack_header_items(root, inserts));
    const auto [leading, trailing] = groups();
    ASSERT_NE(trailing, nullptr);
    for (std::size_t at = 0; at < std::size(cases); ++at) {
        const Case& c = cases[at];
        SCOPED_TRACE(c.title);
        GtkMenuButton* button = GTK_MENU_BUTTON(item(trailing, at));
        ASSERT_TRUE(GTK_IS_MENU_BUTTON(button));
        const char* icon_name = gtk_menu_button_get_icon_name(button);
        EXPECT_EQ(icon_name ? std::optional<std::string>(icon_name) : std::nullopt, c.icon_name);
        GtkWidget* child = gtk_menu_button_get_child(button);
        EXPECT_EQ(child && GTK_IS_IMAGE(child), c.picture);
        const char* label = gtk_menu_button_get_label(button);
        // Both sides are yes or no: the label must be the title exactly when there is neither icon
        // nor picture. For Dot both are true; for Add and Stamp both must be false, so a title
        // shown beside the icon would fail.
        EXPECT_EQ(label != nullptr && std::string(label) == c.title, !c.icon_name && !c.picture);
    }
}

// At the window's least width the search field still shows a word of its
// placeholder, not only an ellipsis.
TEST_F(HeaderItems, ASearchFieldAtItsLeastWidthShowsAWordOfItsPlaceholder) {
    kind::SearchField field;
    field.placeholder = "Search this view";
    ASSERT_TRUE(tree.pack_header_items(root, {ToolbarInsert{0, spec("find", field, 13)}}));
    const auto [leading, trailing] = groups();
    ASSERT_NE(trailing, nullptr);
    // The GtkText inside the entry is measured, not the entry, whose width also includes its icon
    // and padding.
    GtkWidget* text = kuv::gtk::testing::find_of_type(item(trailing, 0), "GtkText");
    ASSERT_NE(text, nullptr);
    GtkWidget* word = gtk_label_new("Search");
    // The label goes into the same box as the field so that it is measured where it takes on the
    // header bar's styling.
    gtk_box_append(GTK_BOX(trailing), word);
    int least_text = 0;
    int word_width = 0;
    // Takes the field text's minimum width but the word's natural width; -1 means that no height
    // is given.
    gtk_widget_measure(text, GTK_ORIENTATION_HORIZONTAL, -1, &least_text, nullptr, nullptr, nullptr);
    gtk_widget_measure(word, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &word_width, nullptr, nullptr);
    EXPECT_GE(least_text, word_width) << "the field's text gets " << least_text << " px at least, the word needs " << word_width;
}

// A toolbar button whose own click removes it: the button stays alive to
// the end of its click and goes on an idle after.
TEST_F(HeaderItems, AnItemRemovedByItsOwnClickLivesToTheEndOfTheClick) {
    ASSERT_TRUE(tree.pack_header_items(root, {ToolbarInsert{0, spec("Done", kind::Button{}, 7)}}));
    const auto [leading, trailing] = groups();
    ASSERT_NE(trailing, nullptr);
    GtkWidget* button = item(trailing, 0);
    ASSERT_TRUE(GTK_IS_BUTTON(button));
    kuv::gtk::WeakRef<GtkWidget> weak(button);
    bool alive_after_removal = false;
    // Connected after the item's own handler, so it runs later in the same emission.
    kuv::gtk::connect<void(GtkButton*)>(button, "clicked", [&](GtkButton*) {
        // A failed ASSERT leaves only this lambda; the flag then stays false and the check after
        // the click fails as well.
        ASSERT_TRUE(tree.pack_header_items(root, {ToolbarRemove{"Done"}}));
        alive_after_removal = static_cast<bool>(weak.get());
    });
    g_signal_emit_by_name(button, "clicked");
    EXPECT_TRUE(alive_after_removal);
    // The release waits for the main loop, which run_until turns; the reference must become empty
    // there, or the removed button has leaked.
    EXPECT_TRUE(kuv::gtk::testing::run_until([&] { return !weak.get(); })) << "the removed button was never released";
}

} // namespace
