/*
 * Chainable setters for a Request: each works on an rvalue, changes it in place and returns it
 * moved, so a call chain hands one object along. The authentication setters go through header,
 * which appends and does not replace an earlier header of that name.
 */
#include <kuv/part-http/request.hpp>

#include <kuv/base/base64.hpp>
#include <kuv/part-http/validators.hpp>

namespace kuv::http {

Request Request::header(std::string name, std::string value) && {
    headers.emplace_back(std::move(name), std::move(value));
    return std::move(*this);
}

Request Request::basic_auth(std::string_view user, std::string_view password) && {
    std::string credentials;
    credentials.reserve(user.size() + 1 + password.size());
    credentials.append(user).append(":").append(password);
    // User "a" with password "b" is joined to "a:b" and sent as "Basic YTpi".
    return std::move(*this).header("Authorization", "Basic " + base64::encode(credentials));
}

Request Request::bearer_auth(std::string_view token) && {
    return std::move(*this).header("Authorization", "Bearer " + std::string(token));
}

Request Request::bytes_body(Bytes bytes) && {
    body = body::Shared{std::make_shared<const Bytes>(std::move(bytes))};
    return std::move(*this);
}

Request Request::file_body(std::filesystem::path path) && {
    body = body::File{std::move(path)};
    return std::move(*this);
}

Request Request::progress_callback(ProgressCallback callback) && {
    progress = std::make_shared<const ProgressCallback>(std::move(callback));
    return std::move(*this);
}

Request Request::conditional(const Validators& validators) && {
    // For other methods the request is returned unchanged, as these validators serve to revalidate
    // a cached GET or HEAD.
    if (method != Method::Get && method != Method::Head) return std::move(*this);
    // Old conditions are removed first, even if no new value follows, so the request never mixes
    // two sets of validators.
    remove_headers(headers, "If-None-Match");
    remove_headers(headers, "If-Modified-Since");
    const auto append = [this](std::string_view name, const std::optional<std::string>& value) {
        if (!value) return;
        if (const auto usable = usable_header_value(*value)) headers.emplace_back(name, *usable);
    };
    append("If-None-Match", validators.etag);
    append("If-Modified-Since", validators.last_modified);
    return std::move(*this);
}

}  // namespace kuv::http
