// The navigation commands a headless tree recorded for a node, as short
// texts: "Pop", "Pushed:<title>", "Title:<title>", "Select:<index>",
// "Order:<indices>", "Cover:<0|1>", "Lock:<0|1>".
#pragma once

#include <kuv/spec/navigation_props.hpp>
#include <kuv/tree/testing/headless_tree.hpp>

#include <string>
#include <variant>
#include <vector>

namespace kuv::testing {

inline std::string describe(const NavCommand& command) {
    if (std::holds_alternative<nav_command::Pop>(command)) return "Pop";
    if (const auto* pushed = std::get_if<nav_command::PagePushed>(&command)) return "Pushed:" + pushed->title;
    if (const auto* title = std::get_if<nav_command::SetTitle>(&command)) return "Title:" + title->title.value_or("-");
    if (const auto* page = std::get_if<nav_command::SelectPage>(&command)) return "Select:" + std::to_string(page->index);
    if (const auto* order = std::get_if<nav_command::OrderPages>(&command)) {
        std::string text = "Order:";
        for (const auto index : order->order) text += std::to_string(index);
        return text;
    }
    if (const auto* cover = std::get_if<nav_command::Cover>(&command)) return std::string("Cover:") + (cover->shown ? "1" : "0");
    if (const auto* lock = std::get_if<nav_command::LockBack>(&command)) return std::string("Lock:") + (lock->locked ? "1" : "0");
    return "other";
}

// Takes the record's modifiers: the commands sent to `node`, in order.
inline std::vector<std::string> take_nav_commands(HeadlessTree::Record& record, NodeId node) {
    std::vector<std::string> out;
    for (const auto& [target, modifier] : record.modifiers) {
        if (const auto* command = modifier.get<NavCommand>(); command && target == node) out.push_back(describe(*command));
    }
    record.modifiers.clear();
    return out;
}

} // namespace kuv::testing
