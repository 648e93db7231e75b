// Any line gets a request or a positioned message, never a crash; an
// accepted step reads back unchanged from its written form.
#include <kuv/script-protocol/format.hpp>
#include <kuv/script-protocol/request.hpp>

#include <kuv/base/utf8.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kuv::script;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    auto request = Request::from_json(line);
    if (!request) {
        if (request.error().find(" at line ") == std::string::npos) std::abort();
        return 0;
    }
    // An accepted line is JSON. Ignored members are read for their syntax
    // only, so their texts need be neither UTF-8 nor free of lone surrogates.
    const bool checked_everywhere = kuv::utf8::is_valid(line) && line.find("\\ud") == std::string_view::npos &&
                                    line.find("\\uD") == std::string_view::npos;
    if (checked_everywhere && !Json::accept(line)) std::abort();
    Json value = request->step.to_value();
    auto from_value = Step::from_value(value);
    if (!from_value || !(*from_value == request->step)) std::abort();
    auto reread = Request::from_json(R"({"token":"t","step":)" + to_json_text(value) + "}");
    if (!reread || !(reread->step == request->step)) std::abort();
    (void)format::write_document(std::span(&request->step, 1));
    (void)request->step.element_ids();
    return 0;
}
