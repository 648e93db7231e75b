/*
 * Answers questions about a parsed resource from its property lists. Both methods look a property
 * up through first_successful, so values reported under a failed status are ignored.
 */
#include <kuv/webdav/multistatus.hpp>

#include <kuv/base/utf8.hpp>

#include <algorithm>

namespace kuv::webdav {
namespace {

// The first property of that DAV: name in a propstat with a 2xx status.
const Property* first_successful(const Resource& resource, std::string_view local) {
    for (const auto& propstat : resource.properties) {
        // A property listed under 404, for example, is named there but has no usable value.
        if (propstat.status < 200 || propstat.status > 299) continue;
        for (const auto& property : propstat.properties)
            if (property.name.namespace_uri == dav_namespace && property.name.local == local) return &property;
    }
    return nullptr;
}

}  // namespace

bool Resource::is_collection() const {
    const Property* type = first_successful(*this, "resourcetype");
    // A missing resourcetype and one without a collection child both mean no collection.
    if (type == nullptr) return false;
    return std::any_of(type->children.begin(), type->children.end(), [](const PropertyName& child) {
        return child.namespace_uri == dav_namespace && child.local == "collection";
    });
}

// The result is a string view, so the resource must outlive it.
std::optional<std::string_view> Resource::etag() const {
    const Property* etag = first_successful(*this, "getetag");
    if (etag == nullptr) return std::nullopt;
    return utf8::trim(etag->text);
}

}  // namespace kuv::webdav
