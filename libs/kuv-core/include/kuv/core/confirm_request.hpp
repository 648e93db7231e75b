// The confirmation a piece asks before an action (remove an account, discard
// changes): its title, its two button labels in the active locale, and the
// message and destructive mark the piece sets before presenting it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kuv {

struct ConfirmRequest {
    std::string title;
    std::string confirm_label;
    std::string cancel_label;
    std::optional<std::string> message;
    bool destructive = false;
    friend bool operator==(const ConfirmRequest&, const ConfirmRequest&) = default;
};

// Reads the title once, without making the caller's effect depend on what
// the title reads.
ConfirmRequest confirm_request(const std::function<std::string()>& title);

} // namespace kuv
