// Any source text: parsing must not crash, and every message and attribute
// that parsed must format, whatever it references.
#include <kuv/localization/functions.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kuv;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    auto [resource, errors] = fluent::parse(source);
    // The patterns are copied out first because the resource is moved into the bundle before
    // formatting starts.
    std::vector<fluent::Pattern> patterns;
    for (const auto& message : resource.messages) {
        if (message.value) patterns.push_back(*message.value);
        for (const auto& attribute : message.attributes) patterns.push_back(attribute.value);
    }
    fluent::Bundle bundle("en");
    localization::equip_bundle(bundle);
    bundle.add_resource(std::move(resource));
    // References to n, s and d find a number, a text and a readable date; other names take the
    // path for unknown variables.
    fluent::Args args{{"n", fluent::Number{3, {}}}, {"s", std::string("text")}, {"d", std::string("2024-03-05")}};
    std::vector<std::string> format_errors;
    // Only the absence of a crash matters, so the text and the errors go unread.
    for (const auto& pattern : patterns) (void)bundle.format_pattern(pattern, &args, format_errors);
    return 0;
}
