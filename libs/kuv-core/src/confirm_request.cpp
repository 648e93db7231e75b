/*
 * Builds a confirm request whose title is read without subscribing the caller to it, and whose
 * button labels are looked up by key.
 */
#include <kuv/core/confirm_request.hpp>
#include <kuv/localization/lookup.hpp>
#include <kuv/reactive/tracking.hpp>

namespace kuv {

ConfirmRequest confirm_request(const std::function<std::string()>& title) {
    ConfirmRequest request;
    request.title = untracked([&] { return title(); });
    request.confirm_label = localization::localize("kuv_ok");
    request.cancel_label = localization::localize("kuv_cancel");
    return request;
}

} // namespace kuv
