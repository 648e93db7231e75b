// Behaviour wrappers: they mount the inner piece and act on its node (the
// tap gesture and its handler, the enabled state, opacity). Handlers run
// only while the owner current at mount is alive, inside that owner.
#pragma once

#include <kuv/core/event.hpp>
#include <kuv/core/piece.hpp>
#include <kuv/pieces/sources.hpp>
#include <kuv/reactive/signal.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kuv {

// The open popup of a menu ("menu", a submenu's key), none when closed.
using PopupSignal = Signal<std::optional<std::string>>;
using OpenLink = std::function<void(const std::string& target)>;

std::unique_ptr<Wrapper> on_tap(std::function<void()> handler);
// Enables the tap on the node and hands the callback every event the node
// gets (taps and all others); it decides what to do with each.
std::unique_ptr<Wrapper> on_tap(std::function<void(const Value&)> callback);
// With `on`, the node's own widget is styled as a destructive action. The
// node is marked as changed after creation either way.
std::unique_ptr<Wrapper> destructive(bool on = true);
std::unique_ptr<Wrapper> enabled(Flag enabled);
std::unique_ptr<Wrapper> opacity(Reactive<double> opacity);

// Menu rows: a tap closes the popup; an enabled row then runs its action.
std::unique_ptr<Wrapper> dismiss_on_tap(PopupSignal popup);
std::unique_ptr<Wrapper> menu_action_on_tap(PopupSignal popup, std::uint64_t action);

// A tap opens the program's own link target (see `open_link`).
std::unique_ptr<Wrapper> link(std::string target, std::optional<OpenLink> custom_open = std::nullopt);

// Where a link target comes from. Text the program shows may be stored or
// downloaded, so its links open only http, https and mailto and never reach
// in-app routes; the program's own targets may also be routes ("#" first).
enum class LinkOrigin : std::uint8_t { Program, RenderedText };

// A custom opener takes every target; else "#route" applies the route (the
// program's targets only) and an http, https or mailto target is opened by
// the system. Anything else is dropped.
void open_link(const std::string& target, LinkOrigin origin, const std::optional<OpenLink>& custom_open);

} // namespace kuv
