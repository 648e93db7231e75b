/*
 * Switches on the scripting support that the environment asks for, and turns port and seconds
 * texts into checked numbers. Recording and action logging come first and need neither port nor
 * token; the lifecycle follower is added once if either is on. The server then gets its own
 * detached thread, but only with a port that parses and a token that is not empty.
 */
#include "settings.hpp"

#include "../record/recorder.hpp"

#include <kuv/script/engine.hpp>

#include <kuv/base/env.hpp>
#include <kuv/base/panic.hpp>
#include <kuv/base/utf8.hpp>
#include <kuv/core/lifecycle.hpp>

#include <charconv>
#include <cmath>
#include <system_error>
#include <thread>

namespace kuv::script {
namespace detail {

std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so the next product is at most 65535 * 10 + 9 and a long run
        // of digits cannot wrap. 65535 passes, 65536 ends here.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<double> parse_seconds(std::string_view text) {
    // from_chars takes a minus but no plus, so a plus is removed first. In "+-5" it stays, which
    // makes the parse fail.
    if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> usable_seconds(std::optional<double> seconds) {
    constexpr double longest = 24 * 60 * 60;
    if (!seconds || !std::isfinite(*seconds) || *seconds <= 0) return std::nullopt;
    return std::min(*seconds, longest);
}

}  // namespace detail

void start() {
    const auto record_path = env::get("KUV_RECORD");
    const bool records = record_path && !record_path->empty();
    const bool logs_actions = env::get_text("KUV_LOG_ACTIONS") == "1";
    if (records) record::start(*record_path);
    if (logs_actions) record::start_action_log();
    if (records || logs_actions) add_framework_work(&record::follow_lifecycle);
    const auto port_text = env::get("KUVSCRIPT_PORT");
    const auto token = env::get("KUVSCRIPT_TOKEN");
    if (!port_text || !token || !utf8::is_valid(*port_text) || !utf8::is_valid(*token)) return;
    // An empty token would let any local process drive the program.
    if (token->empty()) return;
    const auto port = detail::parse_port(*port_text);
    if (!port) return;
    try {
        std::thread([port = *port, token = *token] { serve(port, token); }).detach();
    } catch (const std::system_error&) {
        throw Panic("failed to spawn thread");
    }
}

}  // namespace kuv::script
