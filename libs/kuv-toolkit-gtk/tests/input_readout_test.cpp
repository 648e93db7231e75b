// The input pieces mounted with values other than their defaults, then
// changed by the program: what their controls show is read back from the
// GTK widgets and from the headless tree, and both trees answer the same.
#include "gtk_fixture.hpp"

#include "../src/shell/uri_launcher.hpp"

#include <kuv/base/log.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/core/pump.hpp>
#include <kuv/core/tree_access.hpp>
#include <kuv/image/readout.hpp>
#include <kuv/pieces/button.hpp>
#include <kuv/pieces/canvas.hpp>
#include <kuv/pieces/inputs.hpp>
#include <kuv/pieces/label.hpp>
#include <kuv/reactive/effect.hpp>
#include <kuv/reactive/owner.hpp>
#include <kuv/reactive/runtime.hpp>
#include <kuv/reactive/signal.hpp>
#include <kuv/toolkit-gtk/native_tree.hpp>
#include <kuv/tree/install.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kuv::NodeId;
using kuv::Owner;

enum class TreeKind { Gtk, Headless };

// One tree installed as the framework's for the length of a case, with a
// window root to mount under.
class TreeOnTrial {
public:
    explicit TreeOnTrial(TreeKind kind) {
        kuv::install_flush_scheduler([] { kuv::drain_effects(); });
        if (kind == TreeKind::Gtk) {
            // In a window, so a shown widget is mapped as the user would see it.
            m_window = gtk_window_new();
            m_host = g_object_ref_sink(gtk_fixed_new());
            gtk_window_set_child(GTK_WINDOW(m_window), m_host);
            gtk_window_present(GTK_WINDOW(m_window));
            auto native = std::make_unique<kuv::gtk::NativeTree>(kuv::gtk::build_renderer_registry());
            kuv::gtk::NativeTree* tree = native.get();
            kuv::install_tree(std::move(native));
            root = kuv::with_tree([&](kuv::Tree&) { return tree->mount_root(m_host, 400, 300); });
        } else {
            auto headless = std::make_unique<kuv::testing::HeadlessTree>();
            root = headless->add_root_window(400, 300);
            kuv::install_tree(std::move(headless));
        }
        owner = kuv::create_owner();
    }
    ~TreeOnTrial() {
        kuv::dispose_owner(owner);
        kuv::install_tree(nullptr);
        kuv::install_flush_scheduler(nullptr);
        if (m_window) gtk_window_destroy(GTK_WINDOW(m_window));
        if (m_host) g_object_unref(m_host);
    }
    TreeOnTrial(const TreeOnTrial&) = delete;
    TreeOnTrial& operator=(const TreeOnTrial&) = delete;

    template <class Piece>
    NodeId mount(Piece piece) {
        return kuv::with_owner(owner, [&] { return kuv::mount_piece(std::move(piece), root); });
    }
    std::optional<kuv::NativeReadout> readout(NodeId node) {
        return kuv::with_tree([&](kuv::Tree& tree) -> std::optional<kuv::NativeReadout> {
            const kuv::AnyValue read = tree.read_native_value(node);
            const auto* readout = read.get<kuv::NativeReadout>();
            return readout ? std::optional(*readout) : std::nullopt;
        });
    }

    NodeId root;
    Owner owner;

    // GTK maps the widgets of a window once the window itself is mapped;
    // from then on showing and hiding map and unmap them at once.
    bool window_shown() const { return !m_host || gtk_widget_get_mapped(m_host); }

private:
    GtkWidget* m_window = nullptr;
    GtkWidget* m_host = nullptr;
};

// What a control shows, as far as both trees can tell.
struct Shown {
    std::optional<bool> checked{};
    std::optional<double> number{};
    std::optional<std::string> text{};
    bool enabled = true;
    bool secure = false;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    out << "{checked " << (shown.checked ? (*shown.checked ? "on" : "off") : "-") << ", number ";
    if (shown.number) out << *shown.number;
    else out << "-";
    return out << ", text " << shown.text.value_or("-") << ", enabled " << shown.enabled << ", secure "
               << shown.secure << "}";
}

Shown shown_by(const kuv::NativeReadout& readout) {
    return {readout.checked, readout.number, readout.text, readout.enabled, readout.secure};
}

// A piece mounted and then changed by the program; answers its node.
struct ReadoutCase {
    const char* name;
    std::function<NodeId(TreeOnTrial&)> run;
    Shown expected;
};

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

const std::vector<ReadoutCase>& readout_cases() {
    static const std::vector<ReadoutCase> cases{
        {"a toggle mounted on shows on",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::toggle(kuv::Binding<bool>::of(kuv::create_signal(trial.owner, true))));
         },
         {.checked = true}},
        {"a fixed disabled toggle is disabled",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::toggle(kuv::Binding<bool>::of(kuv::create_signal(trial.owner, false)), false));
         },
         {.checked = false, .enabled = false}},
        {"a toggle follows its binding off",
         [](TreeOnTrial& trial) {
             auto on = kuv::create_signal(trial.owner, true);
             const NodeId node = trial.mount(kuv::toggle(kuv::Binding<bool>::of(on)));
             on.set(false);
             kuv::drain_effects();
             return node;
         },
         {.checked = false}},
        {"a slider shows its value within its own range",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::slider(kuv::Binding<double>::of(kuv::create_signal(trial.owner, 40.0)), 0, 100, 5));
         },
         {.number = 40}},
        {"a slider follows its binding to the end of its range",
         [](TreeOnTrial& trial) {
             auto volume = kuv::create_signal(trial.owner, 40.0);
             const NodeId node = trial.mount(kuv::slider(kuv::Binding<double>::of(volume), 0, 100));
             volume.set(100.0);
             kuv::drain_effects();
             return node;
         },
         {.number = 100}},
        {"a slider holds a value past its end at the end",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::slider(kuv::Binding<double>::of(kuv::create_signal(trial.owner, 150.0)), 0, 100));
         },
         {.number = 100}},
        {"a slider keeps its place when its binding turns NaN",
         [](TreeOnTrial& trial) {
             auto level = kuv::create_signal(trial.owner, 3.0);
             const NodeId node = trial.mount(kuv::slider(kuv::Binding<double>::of(level), 0, 10));
             level.set(not_a_number);
             kuv::drain_effects();
             return node;
         },
         {.number = 3}},
        {"a fixed disabled slider is disabled",
         [](TreeOnTrial& trial) {
             return trial.mount(
                 kuv::slider(kuv::Binding<double>::of(kuv::create_signal(trial.owner, 0.5)), 0, 1, std::nullopt, false));
         },
         {.number = 0.5, .enabled = false}},
        {"a slider over a NaN bound cannot be moved, even when enabled later",
         [](TreeOnTrial& trial) {
             auto enabled = kuv::create_signal(trial.owner, false);
             const NodeId node = trial.mount(kuv::slider(kuv::Binding<double>::of(kuv::create_signal(trial.owner, 5.0)),
                                                         not_a_number, 10, std::nullopt, [enabled] { return enabled.get(); }));
             enabled.set(true);
             kuv::drain_effects();
             return node;
         },
         {.number = 0, .enabled = false}},
        {"a slider whose bounds are out of order cannot be moved",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::slider(kuv::Binding<double>::of(kuv::create_signal(trial.owner, 5.0)), 10, 0));
         },
         {.number = 0, .enabled = false}},
        {"a slider over no range stays out of reach when its node is enabled",
         [](TreeOnTrial& trial) {
             const NodeId node =
                 trial.mount(kuv::slider(kuv::Binding<double>::of(kuv::create_signal(trial.owner, 5.0)), 10, 0));
             kuv::with_tree([&](kuv::Tree& tree) { tree.set_enabled(node, true); });
             return node;
         },
         {.number = 0, .enabled = false}},
        {"a secure field hides its text",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::TextField::of(kuv::create_signal(trial.owner, std::string("hunter2"))).secure());
         },
         {.secure = true}},
        {"a secure field shown again shows its text",
         [](TreeOnTrial& trial) {
             auto hidden = kuv::create_signal(trial.owner, true);
             const NodeId node = trial.mount(kuv::TextField::of(kuv::create_signal(trial.owner, std::string("hunter2")))
                                                 .secure([hidden] { return hidden.get(); }));
             hidden.set(false);
             kuv::drain_effects();
             return node;
         },
         {.text = "hunter2"}},
        {"a read-only field or one with a limit still shows its text",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::TextField::of(kuv::create_signal(trial.owner, std::string("Inbox")))
                                    .read_only()
                                    .max_length(12)
                                    .content_kind(kuv::ContentKind::Email));
         },
         {.text = "Inbox"}},
        {"a disabled field follows its binding",
         [](TreeOnTrial& trial) {
             auto title = kuv::create_signal(trial.owner, std::string("Buy milk"));
             const NodeId node = trial.mount(kuv::TextField::of(title).enabled(false));
             title.set("Buy oat milk");
             kuv::drain_effects();
             return node;
         },
         {.text = "Buy oat milk", .enabled = false}},
    };
    return cases;
}

class InputReadout : public kuv::gtk::testing::GtkTest {};

TEST_F(InputReadout, EachInputShowsItsMountValuesAndLaterChangesAlikeOnBothTrees) {
    for (const ReadoutCase& input : readout_cases()) {
        SCOPED_TRACE(input.name);
        std::vector<Shown> answers;
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
            TreeOnTrial trial(kind);
            const NodeId node = input.run(trial);
            const auto readout = trial.readout(node);
            ASSERT_TRUE(readout.has_value());
            answers.push_back(shown_by(*readout));
            EXPECT_EQ(answers.back(), input.expected);
        }
        EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
    }
}

// Nodes shown or hidden by the program, and whether the node read back is
// on screen: its widget and every one above it shown, in a window.
struct VisibilityCase {
    const char* name;
    std::function<NodeId(TreeOnTrial&, kuv::Tree&)> run;
    bool visible;
};

NodeId add_node(TreeOnTrial& trial, kuv::Tree& tree, NodeId parent, const char* kind, bool native = true) {
    const NodeId made = tree.create_node(kind, kuv::AnyValue{}, nullptr, {}, native, false, trial.owner);
    tree.append_child(parent, made);
    return made;
}

const std::vector<VisibilityCase>& visibility_cases() {
    static const std::vector<VisibilityCase> cases{
        {"a label in the window is shown",
         [](TreeOnTrial& trial, kuv::Tree& tree) { return add_node(trial, tree, trial.root, "kuv.label"); }, true},
        {"a hidden label is not",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId label = add_node(trial, tree, trial.root, "kuv.label");
             tree.set_visible(label, false);
             return label;
         },
         false},
        {"a label hidden and shown again is shown",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId label = add_node(trial, tree, trial.root, "kuv.label");
             tree.set_visible(label, false);
             tree.set_visible(label, true);
             return label;
         },
         true},
        {"a label in a hidden container is not",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId box = add_node(trial, tree, trial.root, "kuv.container");
             const NodeId label = add_node(trial, tree, box, "kuv.label");
             tree.set_visible(box, false);
             return label;
         },
         false},
        {"hiding a wrapper without a widget hides the node it wraps",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId wrapper = add_node(trial, tree, trial.root, "kuv.container", false);
             const NodeId toggle = add_node(trial, tree, wrapper, "kuv.toggle");
             tree.set_visible(wrapper, false);
             return toggle;
         },
         false},
        {"a field toggled twice is shown",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId field = add_node(trial, tree, trial.root, "kuv.text_field");
             if (tree.toggle_visible(field) || !tree.toggle_visible(field)) ADD_FAILURE() << "toggle_visible's answer";
             return field;
         },
         true},
        {"a label outside any window is not",
         [](TreeOnTrial& trial, kuv::Tree& tree) {
             const NodeId box = tree.create_node("kuv.container", kuv::AnyValue{}, nullptr, {}, true, false, trial.owner);
             return add_node(trial, tree, box, "kuv.label");
         },
         false},
    };
    return cases;
}

TEST_F(InputReadout, EachNodeIsShownOrHiddenAlikeOnBothTrees) {
    for (const VisibilityCase& shown : visibility_cases()) {
        SCOPED_TRACE(shown.name);
        std::vector<std::optional<bool>> answers;
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
            TreeOnTrial trial(kind);
            const NodeId node = kuv::with_tree([&](kuv::Tree& tree) { return shown.run(trial, tree); });
            const auto visible = [&] {
                const auto readout = trial.readout(node);
                return readout ? readout->visible : std::nullopt;
            };
            ASSERT_TRUE(kuv::gtk::testing::run_until([&] { return trial.window_shown(); }));
            answers.push_back(visible());
            EXPECT_EQ(answers.back(), shown.visible);
        }
        EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
    }
}

// A label or button mounted and perhaps changed by the program, and the
// text it then shows.
struct TextCase {
    const char* name;
    std::function<NodeId(TreeOnTrial&)> run;
    std::string expected;
};

// Mounts the piece over a text signal starting at `first`, then sets `then`.
template <class Build>
NodeId mount_then(TreeOnTrial& trial, std::string first, std::string then, Build build) {
    auto text = kuv::create_signal(trial.owner, std::move(first));
    const NodeId node = trial.mount(build([text] { return text.get(); }));
    text.set(std::move(then));
    kuv::drain_effects();
    return node;
}

const std::vector<TextCase>& text_cases() {
    static const std::vector<TextCase> cases{
        {"a label shows its text", [](TreeOnTrial& trial) { return trial.mount(kuv::label("Inbox")); }, "Inbox"},
        {"a label follows its text",
         [](TreeOnTrial& trial) { return mount_then(trial, "Inbox", "Archive", [](kuv::Text text) { return kuv::label(text); }); },
         "Archive"},
        {"a markdown label shows its text without the marks",
         [](TreeOnTrial& trial) {
             return mount_then(trial, "**Due** today", "*Done*",
                               [](kuv::Text text) { return kuv::label(text).markdown(); });
         },
         "Done"},
        {"a button shows its title", [](TreeOnTrial& trial) { return trial.mount(kuv::button("Save")); }, "Save"},
        {"a button follows its title",
         [](TreeOnTrial& trial) { return mount_then(trial, "Save", "Save all", [](kuv::Text title) { return kuv::button(title); }); },
         "Save all"},
        {"a button with an icon shows its title beside it",
         [](TreeOnTrial& trial) {
             return mount_then(trial, "Add", "Add task", [](kuv::Text title) {
                 return kuv::button(title).icon(kuv::ButtonIcon{kuv::Symbol::Add});
             });
         },
         "Add task"},
        {"an icon-only button answers its title",
         [](TreeOnTrial& trial) {
             return trial.mount(kuv::button("Search").icon(kuv::ButtonIcon{kuv::Symbol::Search}).icon_only());
         },
         "Search"},
    };
    return cases;
}

TEST_F(InputReadout, EachLabelAndButtonShowsItsTextAlikeOnBothTrees) {
    for (const TextCase& shown : text_cases()) {
        SCOPED_TRACE(shown.name);
        std::vector<std::optional<std::string>> answers;
        for (const TreeKind kind : {TreeKind::Gtk, TreeKind::Headless}) {
            SCOPED_TRACE(kind == TreeKind::Gtk ? "gtk" : "headless");
            TreeOnTrial trial(kind);
            const NodeId node = shown.run(trial);
            answers.push_back(kuv::with_tree([&](kuv::Tree& tree) { return tree.node_text(node); }));
            EXPECT_EQ(answers.back(), shown.expected);
        }
        EXPECT_EQ(answers.front(), answers.back()) << "the headless tree answers what GTK shows";
    }
}

// Places its one child at the size it holds, as a parent laying out a
// resizable canvas would.
class SizedChild final : public kuv::LayoutDelegate {
public:
    explicit SizedChild(std::shared_ptr<kuv::Size> size) : m_size(std::move(size)) {}
    kuv::Size measure(kuv::Subview&, kuv::Children, kuv::Proposal) const override { return *m_size; }
    void place(kuv::Subview& subviews, kuv::Children children, kuv::Rect) const override {
        if (!children.empty()) subviews.place(children.front(), {0, 0, m_size->width, m_size->height});
    }

private:
    std::shared_ptr<kuv::Size> m_size;
};

// The sizes a canvas drew for, in order; none before its first layout.
std::vector<std::optional<kuv::Size>> drawn_sizes(TreeKind kind) {
    TreeOnTrial trial(kind);
    auto size = std::make_shared<kuv::Size>(kuv::Size{120, 80});
    auto drawn = std::make_shared<std::vector<std::optional<kuv::Size>>>();
    const NodeId parent = kuv::with_tree([&](kuv::Tree& tree) {
        const NodeId created =
            tree.create_node("kuv.container", kuv::AnyValue{}, std::make_shared<SizedChild>(size), {}, false, false, trial.owner);
        tree.append_child(trial.root, created);
        return created;
    });
    kuv::with_owner(trial.owner, [&] {
        kuv::mount_piece(kuv::Canvas([drawn](const std::optional<kuv::Rect>& frame, std::vector<kuv::canvas::DrawCommand>&) {
                             drawn->push_back(frame ? std::optional(kuv::Size{frame->width, frame->height}) : std::nullopt);
                         }),
                         parent);
    });
    const auto lay_out_at = [&](kuv::Size given) {
        *size = given;
        kuv::with_tree([&](kuv::Tree& tree) {
            tree.mark_needs_layout(parent);
            tree.layout_if_needed();
        });
        kuv::flush_events();
        kuv::drain_effects();
    };
    lay_out_at({120, 80});
    lay_out_at({120.2, 80});  // within a quarter point: the same drawing
    lay_out_at({150, 90});
    return *drawn;
}

TEST_F(InputReadout, ACanvasDrawsForEachNewSizeItIsLaidOutAtOnBothTrees) {
    const std::vector<std::optional<kuv::Size>> expected{std::nullopt, kuv::Size{120, 80}, kuv::Size{150, 90}};
    EXPECT_EQ(drawn_sizes(TreeKind::Gtk), expected);
    EXPECT_EQ(drawn_sizes(TreeKind::Headless), expected);
}

// Which links each tree hands to the desktop, and what it says of the others.
struct LinkAnswers {
    std::vector<std::string> opened;
    std::vector<std::string> refusals;
};

LinkAnswers open_links(TreeKind kind, const std::vector<std::string>& links) {
    TreeOnTrial trial(kind);
    LinkAnswers answers;
    std::vector<std::string> launched;
    const auto previous = kuv::gtk::detail::replace_uri_launcher([&](const std::string& uri) { launched.push_back(uri); });
    {
        const kuv::log::Capture warnings;
        for (const std::string& link : links) kuv::with_tree([&](kuv::Tree& tree) { tree.open_url(link); });
        answers.refusals = warnings.messages("kuv_toolkit_gtk::shell");
    }
    kuv::gtk::detail::replace_uri_launcher(previous);
    answers.opened = kind == TreeKind::Gtk ? launched : kuv::with_tree([](kuv::Tree& tree) {
        return dynamic_cast<kuv::testing::HeadlessTree&>(tree).record().opened_urls;
    });
    return answers;
}

TEST_F(InputReadout, OnlyWebAndMailLinksAreOpenedOnBothTrees) {
    const std::vector<std::string> links{"https://example.org/about", "HTTP://example.org", "mailto:help@example.org",
                                         "file:///etc/passwd", "javascript:alert(1)", "#settings/about", "no scheme"};
    const std::vector<std::string> openable{"https://example.org/about", "HTTP://example.org", "mailto:help@example.org"};
    const LinkAnswers gtk = open_links(TreeKind::Gtk, links);
    EXPECT_EQ(gtk.opened, openable);
    EXPECT_EQ(gtk.refusals, (std::vector<std::string>{
                                "gtk: a link was not opened: its scheme \"file\" is not http, https or mailto",
                                "gtk: a link was not opened: its scheme \"javascript\" is not http, https or mailto",
                                "gtk: a link was not opened: its scheme \"\" is not http, https or mailto",
                                "gtk: a link was not opened: its scheme \"\" is not http, https or mailto"}));
    EXPECT_EQ(open_links(TreeKind::Headless, links).opened, openable);
}

} // namespace
