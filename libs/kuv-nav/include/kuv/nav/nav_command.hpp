// The commands navigation pieces send to their "kuv.nav" node through
// `tree::apply_modifier`; the renderer interprets them by the container the
// node shows (side-by-side panes, a navigation view, a page stack or tabs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kuv {

namespace nav_command {
// A page was pushed in a push mode; announces its title.
struct PagePushed {
    std::string title;
    bool declared = false;
    friend bool operator==(const PagePushed&, const PagePushed&) = default;
};
// Pops the navigation view's top page.
struct Pop {
    friend bool operator==(const Pop&, const Pop&) = default;
};
struct SetTitle {
    std::optional<std::string> title;
    friend bool operator==(const SetTitle&, const SetTitle&) = default;
};
// The top page may not be popped while locked.
struct LockBack {
    bool locked = false;
    friend bool operator==(const LockBack&, const LockBack&) = default;
};
// Announces the sidebar's new presentation mode.
struct SetPresentation {
    std::uint8_t mode = 0;
    friend bool operator==(const SetPresentation&, const SetPresentation&) = default;
};
// Shows one page of a switching presentation (the page stack's child "p{index + 1}").
struct SelectPage {
    std::uint64_t index = 0;
    friend bool operator==(const SelectPage&, const SelectPage&) = default;
};
struct OrderPages {
    std::vector<std::uint64_t> order;
    friend bool operator==(const OrderPages&, const OrderPages&) = default;
};
// Shows or hides the content-list pane of the three-column layout.
struct ShowContentList {
    bool shown = false;
    friend bool operator==(const ShowContentList&, const ShowContentList&) = default;
};
// The content list covers the row list as a page.
struct Cover {
    bool shown = false;
    friend bool operator==(const Cover&, const Cover&) = default;
};
} // namespace nav_command

using NavCommand = std::variant<nav_command::PagePushed, nav_command::Pop, nav_command::LockBack,
                                nav_command::SetPresentation, nav_command::SelectPage, nav_command::OrderPages,
                                nav_command::ShowContentList, nav_command::Cover, nav_command::SetTitle>;

} // namespace kuv
