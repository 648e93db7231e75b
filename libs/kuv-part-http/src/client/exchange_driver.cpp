// What an exchange does with a response head before the caller sees it:
// store its cookies, follow a redirect, answer an authentication challenge.
#include "client/exchange.hpp"
#include "client/redirect.hpp"

#include <kuv/part-http/url.hpp>

namespace kuv::http {

namespace {

// Other 3xx codes, such as 300 and 304, are not followed and reach the caller as final responses.
bool is_redirect_status(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Does nothing if the client's cookie choice is not a jar or the jar is null.
void store_cookies(const Client& client, const Url& url, const Headers& headers) {
    const auto* jar = std::get_if<cookie_choice::Jar>(&client.cookies());
    if (jar && jar->jar) jar->jar->store({url.scheme, url.host, url.path}, headers);
}

// The target of a redirect the client follows; none leaves the 3xx response final.
std::optional<Url> redirect_target(const Client& client, const event::Head& head, const Url& from) {
    // Following needs a transport that reports redirects as well as a client policy of Follow.
    if (!client.capabilities().has(TransportCapabilities::reports_redirects) || !is_redirect_status(head.status) ||
        client.redirect_policy().kind != RedirectPolicy::Kind::Follow)
        return std::nullopt;
    const auto location = header_value(head.headers, "location");
    if (!location) return std::nullopt;
    // The location may be relative, so it is resolved against the URL that sent it; a target that
    // is neither http nor https leaves the response final.
    auto to = from.resolve(*location);
    if (!to || (to->scheme != "https" && to->scheme != "http")) return std::nullopt;
    if (!is_allowed_redirect(from, *to)) return std::nullopt;
    return to;
}

}  // namespace

// Cookies are stored first, so those set by a redirect or challenge response are kept too. A
// redirect is considered before a challenge, and what neither one claims is delivered.
void Exchange::handle_head(event::Head head, ExchangeActions& actions) {
    auto url = Url::parse(head.url);
    // Falls back to the request's own URL when the reported one does not parse. If both fail, the
    // head is delivered without cookies, redirects or authentication.
    if (!url) url = Url::parse(request.url);
    if (url) {
        store_cookies(*client, *url, head.headers);
        if (auto to = redirect_target(*client, head, *url)) {
            // Compared before counting: a limit of 2 allows two redirects and fails on the third,
            // and a limit of 0 fails on the first.
            if (redirects >= client->redirect_policy().limit) return record_failure(error::TooManyRedirects{}, actions);
            auto next = redirect_request(request, head.status, *url, *to);
            if (const auto& callback = client->redirect_callback()) {
                RedirectQuery query{url->serialize(), to->serialize(), std::string(method_name(next.method)), head.status, redirects};
                // The counter is not raised here, since the callback has yet to decide. The head
                // is kept in the decision and the query was built beforehand, because the head is
                // moved from.
                return ask(callback, std::move(query), RedirectDecision{std::move(head), std::move(next)}, actions);
            }
            ++redirects;
            return restart(std::move(next), actions);
        }
        if (answer_challenge(head, *url, actions)) return;
    }
    commit_credential(head.status);
    deliver_head(std::move(head), actions);
}

}  // namespace kuv::http
